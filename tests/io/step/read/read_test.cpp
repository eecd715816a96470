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
#include "support/numbers.h"
#include "support/ops/profile_fixture.h"
#include "topo/walk.h"

namespace norve::io::step::reader {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using platform::Vec3;
using testing::role;
using testing::roles_of;

template <class T, class E>
T ok(std::expected<T, E> r) {
    if constexpr (requires { r.error().message(); }) {
        if (!r) throw std::runtime_error(r.error().message());
    } else if (!r) {
        throw std::runtime_error("an unexpected error");
    }
    return std::move(*r);
}

topo::Body box(topo::Model& model, Vec3 min = {0, 0, 0}, Vec3 max = {1, 2, 3}) {
    math::Meter meter;
    return ok(ops::primitive_box(model, min, max, meter)).body;
}

std::string written(const topo::Model& model, const std::vector<topo::Body>& bodies) {
    return ok(io::step::write(model, bodies));
}

// `text` with the first `from` replaced by `to`, which must be there.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + std::string(from) + " in the text");
    return text.replace(at, from.size(), to);
}

// `text` with `data` added at the end of its DATA section.
std::string with_entities(const std::string& text, std::string_view data) {
    return replaced(text, "ENDSEC;\nEND-ISO-10303-21;", std::string(data) + "\nENDSEC;\nEND-ISO-10303-21;");
}

// The STEP text of one 1 x 2 x 3 box, whose MANIFOLD_SOLID_BREP is #22.
std::string box_text() {
    topo::Model model;
    return written(model, {box(model)});
}

Read read_ok(topo::Model& model, std::string_view text, LengthUnit unit = LengthUnit::Millimetre) {
    math::Meter meter;
    return ok(read(model, text, unit, meter));
}

std::string outcome_text(const ReadSolid& solid) { return solid.outcome ? "ok" : solid.outcome.error().message(); }

struct Counts {
    std::size_t shells = 0, faces = 0, edges = 0, vertices = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
};

Counts counts(const topo::Model& model, topo::Body body) {
    const topo::Walk w = ok(topo::walk(model, body));
    return {w.shells.size(), w.faces.size(), w.edges.size(), w.vertices.size()};
}

double volume(const topo::Model& model, topo::Body body) {
    math::Meter meter;
    return ok(ops::measure::mass_properties(model, body, meter)).volume;
}

Vec3 centroid(const topo::Model& model, topo::Body body) {
    math::Meter meter;
    return ok(ops::measure::mass_properties(model, body, meter)).centroid;
}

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
// Roots and the outcome rules.

// The read of `text` into a fresh model, which keeps only the bodies read.
struct Outcome {
    Read read;
    std::size_t bodies = 0;
};

Outcome read_fresh(const std::string& text) {
    topo::Model model;
    Outcome out{read_ok(model, text), 0};
    out.bodies = topo::bodies(model).size();
    return out;
}

TEST(StepRead, UnsupportedRootsAreRefusedNamingTheirDescription) {
    const std::string text = box_text();
    struct Case {
        const char* name;
        std::string text;
        std::string what;
        std::optional<double> uncertainty = 1e-7;
    };
    const Case cases[] = {
        {"faceted", replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP("), "FACETED_BREP"},
        {"complex faceted",
         replaced(text, "#22 = MANIFOLD_SOLID_BREP('',#23)", "#22 = ( FACETED_BREP('',#23) SOLID_MODEL() )"),
         "(FACETED_BREP SOLID_MODEL)"},
        {"shell-based surface model", replaced(text, "MANIFOLD_SOLID_BREP(", "SHELL_BASED_SURFACE_MODEL("),
         "SHELL_BASED_SURFACE_MODEL"},
        {"tessellated solid", replaced(text, "MANIFOLD_SOLID_BREP(", "TESSELLATED_SOLID("), "TESSELLATED_SOLID"},
        {"only in constructive geometry",
         replaced(replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP("), "#20 = ADVANCED_BREP_SHAPE_REPRESENTATION(",
                  "#20 = CONSTRUCTIVE_GEOMETRY_REPRESENTATION("),
         "FACETED_BREP in a CONSTRUCTIVE_GEOMETRY_REPRESENTATION"},
        {"in constructive geometry and another representation",
         with_entities(
             replaced(replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP("),
                      "#20 = ADVANCED_BREP_SHAPE_REPRESENTATION(", "#20 = CONSTRUCTIVE_GEOMETRY_REPRESENTATION("),
             "#9000 = SHAPE_REPRESENTATION('',(#22),#14);"),
         "FACETED_BREP"},
        // The first rule wins over a missing context and over refused units.
        {"listed by no representation",
         replaced(replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP("), "(#16,#22),#14)", "(#16),#14)"),
         "FACETED_BREP", std::nullopt},
        {"in a context without a length unit",
         replaced(replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP("), "GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11,#12))",
                  "GLOBAL_UNIT_ASSIGNED_CONTEXT((#11,#12))"),
         "FACETED_BREP", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = read_fresh(c.text);
        ASSERT_FALSE(o.read.solids.empty());
        for (const ReadSolid& s : o.read.solids) {
            EXPECT_EQ(s.file_id, 22u);
            ASSERT_FALSE(s.outcome);
            EXPECT_EQ(s.outcome.error(), Refusal(Refusal::Unsupported{22, c.what}));
            // The context's units, when they read, are read before the refusal: their uncertainty stays.
            EXPECT_EQ(s.uncertainty, c.uncertainty);
        }
        EXPECT_EQ(o.bodies, 0u);
    }
}

TEST(StepRead, AComplexInstanceWithASolidPartialIsRead) {
    const std::string text = replaced(box_text(), "#22 = MANIFOLD_SOLID_BREP('',#23)",
                                      "#22 = ( MANIFOLD_SOLID_BREP('',#23) SOLID_MODEL() )");
    const Outcome o = read_fresh(text);
    ASSERT_EQ(o.read.solids.size(), 1u);
    EXPECT_TRUE(o.read.solids[0].outcome) << outcome_text(o.read.solids[0]);
    EXPECT_EQ(o.bodies, 1u);
}

TEST(StepRead, ASolidNoRepresentationListsHasNoUnits) {
    const std::string text = replaced(box_text(), "(#16,#22),#14)", "(#16),#14)");
    const Outcome o = read_fresh(text);
    ASSERT_EQ(o.read.solids.size(), 1u);
    const ReadSolid& s = o.read.solids[0];
    EXPECT_EQ(s.outcome.error(),
              Refusal(Refusal::Malformed{22, "no representation holds the solid, so it has no units"}));
    EXPECT_EQ(s.uncertainty, std::nullopt);
    EXPECT_EQ(o.bodies, 0u);
}

TEST(StepRead, AContextWithoutALengthUnitRefusesEverySolidInIt) {
    topo::Model source;
    const std::string text =
        replaced(written(source, {box(source), box(source, {5, 5, 5}, {6, 6, 6})}),
                 "GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11,#12))", "GLOBAL_UNIT_ASSIGNED_CONTEXT((#11,#12))");
    const Outcome o = read_fresh(text);
    ASSERT_EQ(o.read.solids.size(), 2u);
    for (const ReadSolid& s : o.read.solids) {
        EXPECT_EQ(s.outcome.error(), Refusal(Refusal::NoLengthUnit{14}));
        EXPECT_EQ(s.uncertainty, std::nullopt);
    }
    EXPECT_EQ(o.bodies, 0u);
}

// The box's representation #20 placed in an assembly #9000 (in the same context #14) by one
// relationship per frame origin in `at`, from the box's frame #16.
std::string placed_box(const std::string& text, const std::vector<Vec3>& at) {
    std::string data = "#9000 = SHAPE_REPRESENTATION('',(#16),#14);";
    for (std::size_t i = 0; i < at.size(); ++i) {
        const std::string n = std::to_string(9100 + 10 * i);
        const auto num = [&](int k) { return "#" + std::to_string(9100 + 10 * i + k); };
        data += num(1) + " = CARTESIAN_POINT('',(" + std::to_string(at[i].x) + "," + std::to_string(at[i].y) + "," +
                std::to_string(at[i].z) + "));";
        data += num(2) + " = AXIS2_PLACEMENT_3D(''," + num(1) + ",#18,#19);";
        data += num(3) + " = ITEM_DEFINED_TRANSFORMATION('','',#16," + num(2) + ");";
        data += "#" + n +
                " = (REPRESENTATION_RELATIONSHIP('','',#20,#9000)REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(" +
                num(3) + ")SHAPE_REPRESENTATION_RELATIONSHIP());";
    }
    return with_entities(text, data);
}

TEST(StepRead, ASolidPlacedThreeTimesReadsThreeBodies) {
    const std::string text = placed_box(box_text(), {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    topo::Model model;
    const Read r = read_ok(model, text);
    ASSERT_EQ(r.solids.size(), 3u);
    std::set<topo::BodyId> bodies;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const ReadSolid& s = r.solids[i];
        EXPECT_EQ(s.file_id, 22u);
        EXPECT_EQ(s.instance, i);
        ASSERT_TRUE(s.outcome) << outcome_text(s);
        bodies.insert(s.outcome->body.id);
        EXPECT_NEAR(volume(model, s.outcome->body), 6.0, 1e-9);
        // Each body's roles carry its own placement number.
        EXPECT_EQ(roles_of(s.outcome->provenance, topo::Shape(s.outcome->body)), (std::set{role(22, i)}));
        EXPECT_NEAR(centroid(model, s.outcome->body).x, 10.0 * (i + 1) + 0.5, 1e-9);
    }
    EXPECT_EQ(bodies.size(), 3u);
    ASSERT_EQ(r.products.roots.size(), 1u);
}

TEST(StepRead, RefusedUnitsWinOverARefusedPlacement) {
    // The relationship's transformation is of a kind the reader does not place by.
    std::string text =
        replaced(placed_box(box_text(), {{10, 0, 0}}), "#9103 = ITEM_DEFINED_TRANSFORMATION('','',#16,#9102)",
                 "#9103 = FUNCTIONALLY_DEFINED_TRANSFORMATION('','')");
    const Refusal placement =
        Refusal::Unsupported{9103, "FUNCTIONALLY_DEFINED_TRANSFORMATION as an assembly's placement"};
    {
        const Outcome o = read_fresh(text);
        ASSERT_EQ(o.read.solids.size(), 1u);
        EXPECT_EQ(o.read.solids[0].outcome.error(), placement);
        EXPECT_EQ(o.read.solids[0].uncertainty, std::optional<double>(1e-7));
        ASSERT_EQ(o.read.products.roots.size(), 1u);
        ASSERT_EQ(o.read.products.roots[0].children.size(), 1u);
        EXPECT_EQ(o.read.products.roots[0].children[0].placement, assembly::Transform(std::unexpected(placement)));
    }
    text = replaced(text, "GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11,#12))", "GLOBAL_UNIT_ASSIGNED_CONTEXT((#11,#12))");
    const Outcome o = read_fresh(text);
    ASSERT_EQ(o.read.solids.size(), 1u);
    EXPECT_EQ(o.read.solids[0].outcome.error(), Refusal(Refusal::NoLengthUnit{14}));
    EXPECT_EQ(o.read.solids[0].uncertainty, std::nullopt);
}

TEST(StepRead, RefusedSolidsNeverHideAGoodOne) {
    topo::Model source;
    std::string text =
        written(source, {box(source), box(source, {5, 5, 5}, {6, 6, 6}), box(source, {9, 9, 9}, {10, 11, 12})});
    // The first solid becomes faceted; the second's first vertex moves far off its edges, which
    // its build refuses only after it has added entities to the model.
    text = replaced(text, "MANIFOLD_SOLID_BREP(", "FACETED_BREP(");
    const std::size_t second = text.find("MANIFOLD_SOLID_BREP(");
    const std::size_t vertex = text.find("VERTEX_POINT('',#", second);
    const std::string point = "#" + text.substr(vertex + 17, text.find(')', vertex) - vertex - 17) + " = ";
    text = replaced(text, point + "CARTESIAN_POINT('',(5.,5.,5.))", point + "CARTESIAN_POINT('',(5.,5.,5.3))");
    topo::Model model;
    const Read r = read_ok(model, text);
    ASSERT_EQ(r.solids.size(), 3u);
    EXPECT_EQ(r.solids[0].outcome.error(), Refusal(Refusal::Unsupported{22, "FACETED_BREP"}));
    ASSERT_FALSE(r.solids[1].outcome);
    EXPECT_EQ(r.solids[1].outcome.error().kind(), RefusalKind::Gap) << r.solids[1].outcome.error().message();
    ASSERT_TRUE(r.solids[2].outcome) << outcome_text(r.solids[2]);
    EXPECT_LT(r.solids[0].file_id, r.solids[1].file_id);
    EXPECT_LT(r.solids[1].file_id, r.solids[2].file_id);
    EXPECT_EQ(topo::bodies(model), (std::vector<topo::Body>{r.solids[2].outcome->body}));
    EXPECT_NEAR(volume(model, r.solids[2].outcome->body), 6.0, 1e-9);
    // Nothing of the refused solids stays: the model holds exactly what reading the good solid
    // alone makes.
    topo::Model alone_source, alone;
    read_ok(alone, written(alone_source, {box(alone_source, {9, 9, 9}, {10, 11, 12})}));
    EXPECT_EQ(model.lengths(), alone.lengths());
}

// A file of the solid `solid`, written after `kWorld` (tests/support/io/step_geometry.h), in a
// millimetre context.
std::string file_of(const std::string& entities, int solid) {
    return "ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'2;1');FILE_NAME('','',(''),(''),'','','');"
           "FILE_SCHEMA(('X'));ENDSEC;DATA;" +
           std::string(testing::kWorld) + entities +
           "#900=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));#901=(GEOMETRIC_REPRESENTATION_CONTEXT(3)"
           "GLOBAL_UNIT_ASSIGNED_CONTEXT((#900))REPRESENTATION_CONTEXT('',''));"
           "#902=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#" +
           std::to_string(solid) + "),#901);ENDSEC;END-ISO-10303-21;";
}

TEST(StepRead, ASolidThatFailsTheFullCheckIsRefusedAndLeavesNothing) {
    // The box with every face and every bound written against its surface and its loop: each face
    // agrees with its neighbours, so the build's fast check passes the body, but the shell
    // encloses a negative volume, which the full check's B rows refuse.
    std::string text;
    std::istringstream lines(box_text());
    for (std::string line; std::getline(lines, line);) {
        if (line.find("ADVANCED_FACE(") != std::string::npos || line.find("FACE_OUTER_BOUND(") != std::string::npos)
            line = replaced(line, ",.T.);", ",.F.);");
        text += line + "\n";
    }
    topo::Model model;
    const Read r = read_ok(model, text);
    ASSERT_EQ(r.solids.size(), 1u);
    ASSERT_FALSE(r.solids[0].outcome);
    const auto* invalid = std::get_if<Refusal::Invalid>(&r.solids[0].outcome.error().variant());
    ASSERT_NE(invalid, nullptr) << outcome_text(r.solids[0]);
    std::vector<std::string_view> codes;
    for (const check::Violation& v : invalid->report.violations) codes.push_back(v.code());
    EXPECT_EQ(codes, (std::vector<std::string_view>{"B1", "B2"}));
    const std::string text_of = outcome_text(r.solids[0]);
    EXPECT_TRUE(text_of.starts_with("#22: the solid read fails the checker:\nB1 b0: no outer shell\n")) << text_of;
    EXPECT_EQ(model.lengths(), topo::Model().lengths());
}

TEST(StepRead, ADoubleConesFaceThroughItsApexIsOneBandOfBothCones) {
    // The hourglass, its seam straight through the apex or bent there: two cones of height 1 on
    // unit circles, 2 pi / 3 together, a body the full check passes.
    for (const std::optional<double> turn :
         {std::optional<double>{}, std::optional<double>{0.5}, std::optional<double>{-2.0}}) {
        SCOPED_TRACE(turn ? std::to_string(*turn) : "straight");
        topo::Model model;
        const Read r = read_ok(model, file_of(testing::hourglass_text(turn), 29));
        ASSERT_EQ(r.solids.size(), 1u);
        ASSERT_TRUE(r.solids[0].outcome) << outcome_text(r.solids[0]);
        const topo::Body body = r.solids[0].outcome->body;
        EXPECT_NEAR(volume(model, body), 2.0 * M_PI / 3.0, 1e-12);
        const Counts made = counts(model, body);
        EXPECT_EQ(made.faces, 3u);
        EXPECT_EQ(made.vertices, 3u);
        // The circles and the seam's two pieces, with a degenerate edge at each pass of a bent seam.
        EXPECT_EQ(made.edges, turn ? 6u : 4u);
    }
}

TEST(StepRead, AFileWithoutSolidsReadsNothing) {
    const std::string text = replaced(box_text(), "MANIFOLD_SOLID_BREP(", "SOLID_MODEL(");
    topo::Model model;
    const topo::Lengths before = model.lengths();
    const Read r = read_ok(model, text);
    EXPECT_TRUE(r.solids.empty());
    // The product stays, holding nothing.
    ASSERT_EQ(r.products.roots.size(), 1u);
    EXPECT_TRUE(r.products.roots[0].solids.empty());
    EXPECT_EQ(model.lengths(), before);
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
