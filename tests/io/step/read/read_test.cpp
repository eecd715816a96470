// tests/io/step/read/read_test.cpp
#include "io/step/read/read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "io/step/read/parser.h"
#include "io/step/write/write.h"
#include "math/axis.h"
#include "math/reflection.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/mirror.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/construct/transform.h"
#include "ops/measure/mass_properties.h"
#include "ops/sweep/extrude.h"
#include "ops/sweep/revolve.h"
#include "support/io/step_builds.h"
#include "support/io/step_reads.h"
#include "support/numbers.h"
#include "support/ops/profile_fixture.h"
#include "topo/walk.h"

namespace norve::io::step::reader {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using platform::Vec3;
using testing::box;
using testing::box_text;
using testing::counts;
using testing::ok;
using testing::outcome_text;
using testing::read_ok;
using testing::replaced;
using testing::role;
using testing::roles_of;
using testing::volume;
using testing::written;

// ---------------------------------------------------------------------------------------------
// Round trips: what the writer writes reads back as the same solids.

struct Written {
    const char* name;
    std::function<std::vector<topo::Body>(topo::Model&)> make;
};

std::vector<topo::Body> revolved(topo::Model& model, double angle) {
    math::Meter meter;
    const auto profile = norve::testing::profile(norve::testing::polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}}));
    return {ok(ops::sweep::revolve(model, profile, ok(math::Axis::make({0, 0, 0}, {0, 1, 0})), angle, meter)).body};
}

const Written kWritten[] = {
    {"box", [](topo::Model& m) { return std::vector{box(m)}; }},
    {"cylinder",
     [](topo::Model& m) {
         math::Meter meter;
         const math::Axis axis = ok(math::Axis::make({1, -2, 0.5}, {1, 1, 2}));
         return std::vector{ok(ops::primitive_cylinder(m, axis, 1.5, 4.0, meter)).body};
     }},
    {"mirrored box",
     [](topo::Model& m) {
         math::Meter meter;
         return std::vector{ok(ops::mirror(m, box(m), ok(math::Reflection::make({5, 0, 0}, {1, 1, 0})), meter)).body};
     }},
    {"moved box",
     [](topo::Model& m) {
         math::Meter meter;
         const math::Isometry motion({std::sin(0.35), 0, 0, std::cos(0.35)}, {10, 0, -3});
         return std::vector{ok(ops::transform(m, box(m), motion, meter)).body};
     }},
    {"extrusion with holes",
     [](topo::Model& m) {
         math::Meter meter;
         return std::vector{
             ok(ops::sweep::extrude(m, norve::testing::disc_with_four_holes(), {0, 0, 1}, 2.0, meter)).body};
     }},
    {"extruded polygon with a slot",
     [](topo::Model& m) {
         math::Meter meter;
         const auto profile =
             norve::testing::profile(norve::testing::rectangle(8, 6), {norve::testing::rectangle(1, 2, {2, 2})});
         return std::vector{ok(ops::sweep::extrude(m, profile, {0, 0, 1}, 3.0, meter)).body};
     }},
    {"revolution", [](topo::Model& m) { return revolved(m, 2 * kPi); }},
    {"half revolution", [](topo::Model& m) { return revolved(m, kPi); }},
    {"box and cylinder",
     [](topo::Model& m) {
         math::Meter meter;
         const math::Axis axis = ok(math::Axis::make({5, 5, 5}, {0, 0, 1}));
         return std::vector{box(m), ok(ops::primitive_cylinder(m, axis, 1.0, 2.0, meter)).body};
     }},
    {"fuse of a box and a cylinder",
     [](topo::Model& m) {
         math::Meter meter;
         const topo::Body post = ok(ops::primitive_cylinder(m, ok(math::Axis::make({0.5, 1, 2}, {0, 0, 1})), 0.4, 3.0, meter)).body;
         return std::vector{ok(ops::boolean::fuse(m, box(m), post, meter)).body};
     }},
    {"box with a blind hole cut",
     [](topo::Model& m) {
         math::Meter meter;
         const topo::Body drill = ok(ops::primitive_cylinder(m, ok(math::Axis::make({0.5, 1, 1}, {0, 0, 1})), 0.3, 5.0, meter)).body;
         return std::vector{ok(ops::boolean::cut(m, box(m), drill, meter)).body};
     }},
    {"plate with a row of holes",
     [](topo::Model& m) {
         math::Meter meter;
         const topo::Body plate = box(m, {0, 0, 0}, {10, 4, 1});
         std::vector<topo::Body> holes;
         for (double x : {2.0, 5.0, 8.0})
             holes.push_back(ok(ops::primitive_cylinder(m, ok(math::Axis::make({x, 2, -1}, {0, 0, 1})), 0.5, 3.0, meter)).body);
         return std::vector{ok(ops::boolean::cut_many(m, plate, holes, meter)).body};
     }},
};

TEST(StepRead, WrittenBodiesReadBackWithTheirVolumesAndCounts) {
    for (const Written& w : kWritten) {
        SCOPED_TRACE(w.name);
        topo::Model source;
        const std::vector<topo::Body> bodies = w.make(source);
        const std::string text = written(source, bodies);
        topo::Model model;
        const Read r = read_ok(model, text);
        ASSERT_EQ(r.solids.size(), bodies.size());
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            ASSERT_TRUE(r.solids[i].outcome) << outcome_text(r.solids[i]);
            const topo::Body read_body = r.solids[i].outcome->body;
            EXPECT_EQ(counts(model, read_body), counts(source, bodies[i]));
            EXPECT_NEAR(volume(model, read_body), volume(source, bodies[i]), 1e-9 * volume(source, bodies[i]));
            EXPECT_EQ(r.solids[i].instance, 0u);
        }
        EXPECT_EQ(topo::bodies(model).size(), bodies.size());
    }
}

TEST(StepRead, ABoxReadsBackAsOneSolidWithItsProvenanceProductAndUncertainty) {
    const std::string text = box_text();
    topo::Model model;
    const Read r = read_ok(model, text);
    ASSERT_EQ(r.solids.size(), 1u);
    const ReadSolid& s = r.solids[0];
    EXPECT_EQ(s.file_id, 22u);
    EXPECT_EQ(s.instance, 0u);
    ASSERT_TRUE(s.outcome) << outcome_text(s);
    EXPECT_EQ(s.uncertainty, std::optional<double>(1e-7));

    // Every shell, face, edge and vertex names the file entity of its own kind it was read from.
    const part21::Exchange exchange = ok(part21::parse(text));
    const topo::Walk w = ok(topo::walk(model, s.outcome->body));
    const auto named = [&](topo::Shape shape, std::string_view entity) {
        const std::set<std::string> roles = roles_of(s.outcome->provenance, shape);
        ASSERT_EQ(roles.size(), 1u) << shape.text();
        const std::string& r = *roles.begin();
        const std::uint64_t number = std::stoull(r.substr(6, r.find('/') - 6));
        EXPECT_EQ(r, role(number, 0));
        EXPECT_NE(exchange.instances.at(number).record(entity), nullptr) << r;
    };
    EXPECT_EQ(roles_of(s.outcome->provenance, topo::Shape(s.outcome->body)), (std::set{role(22, 0)}));
    for (const topo::Shell& x : w.shells) named(topo::Shape(x), "CLOSED_SHELL");
    for (const topo::Face& x : w.faces) named(topo::Shape(x), "ADVANCED_FACE");
    for (const topo::Edge& x : w.edges) named(topo::Shape(x), "EDGE_CURVE");
    for (const topo::Vertex& x : w.vertices) named(topo::Shape(x), "VERTEX_POINT");

    ASSERT_EQ(r.products.roots.size(), 1u);
    const products::Occurrence& root = r.products.roots[0];
    EXPECT_EQ(root.name, "norve");
    EXPECT_EQ(root.product, std::optional<std::uint64_t>(7));
    EXPECT_EQ(root.solids, (std::vector<std::size_t>{0}));
    EXPECT_TRUE(root.children.empty());
    ASSERT_TRUE(root.placement);
    EXPECT_EQ(*root.placement, math::Isometry::identity());
    EXPECT_TRUE(r.products.face_colours.empty());
}

TEST(StepRead, TheReadsUnitScalesLengthsAndTheUncertainty) {
    const std::string text = box_text();
    topo::Model model;
    const Read r = read_ok(model, text, LengthUnit::Metre);
    ASSERT_EQ(r.solids.size(), 1u);
    ASSERT_TRUE(r.solids[0].outcome) << outcome_text(r.solids[0]);
    EXPECT_NEAR(volume(model, r.solids[0].outcome->body), 6e-9, 1e-18);
    ASSERT_TRUE(r.solids[0].uncertainty);
    EXPECT_NEAR(*r.solids[0].uncertainty, 1e-10, 1e-22);
}

// ---------------------------------------------------------------------------------------------
// Whole-read failures.

TEST(StepRead, TextThatIsNotPart21IsRefusedWithTheParseError) {
    for (const std::string& text :
         {std::string(), std::string("ISO-10303-21;"), replaced(box_text(), "#23 = ", "#22 = ")}) {
        topo::Model model;
        const topo::Lengths before = model.lengths();
        math::Meter meter;
        const auto r = read(model, text, LengthUnit::Millimetre, meter);
        ASSERT_FALSE(r);
        const auto* e = r.error().get_if<ReadError::Part21>();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(r.error().message(), part21::parse(text).error().message());
        EXPECT_EQ(e->error.message(), r.error().message());
        EXPECT_EQ(model.lengths(), before);
        EXPECT_EQ(meter.count(), 0u);
    }
}

TEST(StepRead, EveryBudgetShortOfTheReadLeavesTheModelAsItWas) {
    topo::Model source;
    const std::string text = written(source, {box(source), box(source, {5, 5, 5}, {6, 6, 6})});
    // The steps a whole read takes.
    std::uint64_t steps = 0;
    {
        topo::Model model;
        math::Meter meter;
        ASSERT_TRUE(read(model, text, LengthUnit::Millimetre, meter));
        steps = meter.count();
    }
    ASSERT_GT(steps, 2u);
    topo::Model model;
    box(model);  // something already there, which must stay
    const topo::Lengths before = model.lengths();
    for (std::uint64_t budget = 0; budget < steps; ++budget) {
        SCOPED_TRACE(budget);
        math::Meter meter(budget);
        const auto r = read(model, text, LengthUnit::Millimetre, meter);
        ASSERT_FALSE(r);
        const auto* stop = r.error().get_if<ReadError::Interrupted>();
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(stop->record, (math::Interrupted{budget, math::StopCause::Budget}));
        EXPECT_EQ(r.error().message(), stop->record.message());
        EXPECT_EQ(model.lengths(), before);
    }
    math::Meter meter(steps);
    EXPECT_TRUE(read(model, text, LengthUnit::Millimetre, meter));
}

TEST(StepRead, EveryAskOfThePollCanStopTheReadAndNoneCountsAStep) {
    // A box after 400 points no solid uses, so that the parse asks the poll a few times too.
    std::string points;
    for (int i = 0; i < 400; ++i) points += "#" + std::to_string(50000 + i) + " = CARTESIAN_POINT('',(1.,2.,3.));\n";
    const std::string text = replaced(box_text(), "ENDSEC;\nEND-ISO-10303-21;", points + "ENDSEC;\nEND-ISO-10303-21;");
    ASSERT_GT(text.size(), 3 * part21::Parser::kPollBytes);
    std::uint64_t steps = 0;
    {
        topo::Model model;
        math::Meter meter;
        ASSERT_TRUE(read(model, text, LengthUnit::Millimetre, meter));
        steps = meter.count();
    }
    std::size_t calls = 0;
    auto counting = [&calls] { return ++calls, false; };
    {
        topo::Model model;
        math::Meter meter(std::nullopt, math::Poll(counting));
        ASSERT_TRUE(read(model, text, LengthUnit::Millimetre, meter));
        EXPECT_EQ(meter.count(), steps);
    }
    // One ask per tick, and more: the parse's and the passes' over the file, which count nothing.
    ASSERT_GT(calls, steps + 3);
    topo::Model model;
    box(model);
    const topo::Lengths before = model.lengths();
    std::uint64_t last = 0;
    for (std::size_t stop_at = 1; stop_at <= calls; ++stop_at) {
        SCOPED_TRACE(stop_at);
        std::size_t asked = 0;
        auto stop = [&] { return ++asked == stop_at; };
        math::Meter meter(std::nullopt, math::Poll(stop));
        const auto r = read(model, text, LengthUnit::Millimetre, meter);
        ASSERT_FALSE(r);
        const auto* stopped = r.error().get_if<ReadError::Interrupted>();
        ASSERT_NE(stopped, nullptr);
        EXPECT_EQ(stopped->record.cause, math::StopCause::Poll);
        EXPECT_GE(stopped->record.steps, last);
        EXPECT_LE(stopped->record.steps, steps);
        last = stopped->record.steps;
        EXPECT_EQ(model.lengths(), before);
    }
}

TEST(StepRead, APollStopsTheReadAtItsFirstTick) {
    const std::string text = box_text();
    topo::Model model;
    const topo::Lengths before = model.lengths();
    auto stop = [] { return true; };
    math::Meter meter(std::nullopt, math::Poll(stop));
    const auto r = read(model, text, LengthUnit::Millimetre, meter);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "interrupted by the caller's poll after 0 steps");
    EXPECT_EQ(model.lengths(), before);
}

TEST(StepRead, ABudgetOfZeroStopsTheReadByTheBudgetWithoutAskingThePoll) {
    // A poll that always answers stop: the first ask stops the read, but a spent budget comes
    // first and asks nothing, the parse's asks included, as at any tick.
    struct Case {
        std::string text;
        std::optional<std::uint64_t> budget;
        std::optional<math::StopCause> cause;  // none: the text's parse error
        bool asked;
    };
    const std::string box = box_text();
    const std::string broken = box.substr(0, box.size() / 2);
    const Case cases[] = {
        {box, 0, math::StopCause::Budget, false},
        {box, 1, math::StopCause::Poll, true},
        {box, std::nullopt, math::StopCause::Poll, true},
        {broken, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.budget ? std::to_string(*c.budget) : "no budget") << ", "
                                          << c.text.size() << " bytes");
        topo::Model model;
        std::size_t calls = 0;
        auto stop = [&calls] { return ++calls, true; };
        math::Meter meter(c.budget, math::Poll(stop));
        const auto r = read(model, c.text, LengthUnit::Millimetre, meter);
        ASSERT_FALSE(r);
        if (c.cause) {
            const auto* stopped = r.error().get_if<ReadError::Interrupted>();
            ASSERT_NE(stopped, nullptr) << r.error().message();
            EXPECT_EQ(stopped->record, (math::Interrupted{0, *c.cause}));
        } else {
            const auto* e = r.error().get_if<ReadError::Part21>();
            ASSERT_NE(e, nullptr) << r.error().message();
            EXPECT_EQ(r.error().message(), part21::parse(c.text).error().message());
        }
        EXPECT_EQ(calls > 0, c.asked);
        EXPECT_EQ(model.lengths(), topo::Model().lengths());
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::step::reader
