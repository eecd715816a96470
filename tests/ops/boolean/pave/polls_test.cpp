// tests/ops/boolean/pave/polls_test.cpp: the paving's uncharged polls over a plate of many holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ops/boolean/boolean.h"
#include "ops/boolean/pave/build.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/pairs.h"
#include "ops/construct/primitive_box.h"
#include "ops/sweep/extrude.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"
#include "support/ops/profile_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ok;

// A plate [0, 2n + 2]² × [0, 2] whose n × n holes of radius 0.5 were drawn in its sketch, and a
// box over one corner of it reaching down into it.
struct HoledPlate {
    topo::Model model;
    std::vector<topo::Body> bodies;
    std::size_t holes = 0;

    explicit HoledPlate(int n) : holes(std::size_t(n) * std::size_t(n)) {
        const double side = 2.0 * n + 2.0;
        std::vector<geom::region::ProfileLoop> circles;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) circles.push_back(norve::testing::circle({2.0 + 2 * i, 2.0 + 2 * j}, 0.5));
        const auto sketch = norve::testing::profile(norve::testing::rectangle(side, side), std::move(circles));
        math::Meter meter;
        bodies.push_back(ok(sweep::extrude(model, sketch, {0, 0, 1}, 2, meter)).body);
        bodies.push_back(ok(primitive_box(model, {-1, -1, 1}, {side / 2, side / 2, 3}, meter)).body);
    }
};

// A poll that answers stop from its `stop_from`-th call on (never when 0), counting its calls.
struct CountingPoll {
    std::uint64_t asked = 0, stop_from = 0;
    bool operator()() { return ++asked >= stop_from && stop_from != 0; }
};

// The plate's top and bottom faces hold every hole's loop: gathering the records chords them loop
// by loop, asking the poll before each (no step charged), and a stop at any ask ends it there.
TEST(PavePolls, GatheringAsksThePollAsItChordsEachLoop) {
    const HoledPlate plate(2);
    CountingPoll counting;
    math::Meter never(std::nullopt, math::Poll(counting));
    ok(gather(plate.model, plate.bodies, never));
    EXPECT_EQ(never.count(), 0u);
    const std::uint64_t all = counting.asked;
    EXPECT_GE(all, 2 * plate.holes);
    for (std::uint64_t k = 1; k <= all; ++k) {
        CountingPoll stopping{0, k};
        math::Meter meter(std::nullopt, math::Poll(stopping));
        const auto made = gather(plate.model, plate.bodies, meter);
        ASSERT_FALSE(made) << "stopped at ask " << k;
        EXPECT_EQ(made.error().message(), "interrupted by the caller's poll after 0 steps") << "stopped at ask " << k;
        EXPECT_EQ(stopping.asked, k) << "asked again after the stop at ask " << k;
    }
}

// The box's edges meet the plate's top face, whose side index (thousands of sides: each hole is
// chorded at the face's tolerance) is built under the poll before the hits on it are placed. A
// stop there ends the search for hits and leaves the index unbuilt, for a later search to build.
TEST(PavePolls, FindingHitsBuildsAFacesSideIndexUnderThePoll) {
    const HoledPlate plate(3);
    math::Meter unmetered;
    const Paired paired = ok(intersect_pairs(ok(gather(plate.model, plate.bodies)), unmetered));
    const auto& plate_faces = paired.faces[0];
    std::size_t most_sides = 0;
    for (const FaceInfo& f : plate_faces) {
        std::size_t sides = 0;
        for (const auto& polygon : f.domain.polygons()) sides += polygon.points().size();
        most_sides = std::max(most_sides, sides);
    }
    ASSERT_GE(most_sides, 4u * 4096u) << "the holes are chorded finely enough to need asks";

    CountingPoll counting;
    math::Meter whole(std::nullopt, math::Poll(counting));
    {
        const Paired fresh = ok(intersect_pairs(ok(gather(plate.model, plate.bodies)), unmetered));
        ok(find_hits(fresh, whole));
    }
    // Each tick asks the poll too; the asks beyond the steps are the uncharged ones.
    const std::uint64_t uncharged = counting.asked - whole.count();
    EXPECT_GE(uncharged, most_sides / 4096);
    for (std::uint64_t k = counting.asked - uncharged / 2; k <= counting.asked; k += 1 + uncharged / 8) {
        const Paired fresh = ok(intersect_pairs(ok(gather(plate.model, plate.bodies)), unmetered));
        CountingPoll stopping{0, k};
        math::Meter meter(std::nullopt, math::Poll(stopping));
        const auto found = find_hits(fresh, meter);
        ASSERT_FALSE(found) << "stopped at ask " << k;
        EXPECT_NE(found.error().message().find("interrupted by the caller's poll"), std::string::npos)
            << found.error().message();
        EXPECT_EQ(stopping.asked, k) << "asked again after the stop at ask " << k;
    }
}

// Unit boxes in a row, each overlapping the next by half: the fixture of a fuse of many operands.
struct BoxRow {
    topo::Model model;
    std::vector<topo::Body> bodies;

    explicit BoxRow(int n) {
        for (int i = 0; i < n; ++i)
            bodies.push_back(ops::testing::paving_box(model, {0.5 * i, 0, 0}, {0.5 * i + 1, 1, 1}));
    }
};

// A step's outcome without its value.
template <class T>
std::expected<void, OpError> done(const std::expected<T, OpError>& outcome) {
    if (!outcome) return std::unexpected(outcome.error());
    return {};
}

void succeeded(const std::expected<void, OpError>& outcome) {
    if (!outcome) throw std::runtime_error(outcome.error().message());
}

// The steps that run over every operand, pair and section curve of a fuse of many operands ask the
// poll beyond their ticks (uncharged): gathering once more per operand as it files its records,
// the pair search after each of its two orderings and as it files the pairs, the section cuts
// before each crossing curve, and the paving once per operand as it keeps the faces' domains.
// A stop at any ask ends the step as that interruption, asking no more.
TEST(PavePolls, EachStepOverManyOperandsAsksThePollBeyondItsTicks) {
    const BoxRow row(4);
    const std::size_t n = row.bodies.size();
    using Step = std::function<std::expected<void, OpError>(math::Meter&)>;
    const auto cuts = [&row](math::Meter& meter) -> std::expected<void, OpError> {
        ops::testing::PavingSteps steps = ops::testing::paved_edges(row.model, row.bodies);
        steps.meter = meter;
        const auto cut = steps.cut_sections();
        meter = steps.meter;
        return cut;
    };
    const auto paving = [&row](bool keep) {
        return [&row, keep](math::Meter& meter) -> std::expected<void, OpError> {
            PavedDomains domains;
            return done(build(row.model, row.bodies, meter, keep ? &domains : nullptr));
        };
    };
    const auto uncharged = [](const Step& step) {
        CountingPoll counting;
        math::Meter meter(std::nullopt, math::Poll(counting));
        succeeded(step(meter));
        return counting.asked - meter.count();
    };
    std::size_t crossing_curves = 0;
    for (const FacePair& p : ops::testing::paired(row.model, row.bodies).paired.pairs)
        if (const auto* curves = p.intersection.get_if<geom::SurfaceIntersection::Curves>())
            for (const geom::MeetCurve& c : curves->curves) crossing_curves += c.kind == geom::MeetKind::Crossing;
    ASSERT_GT(crossing_curves, n);
    const struct {
        const char* name;
        Step step;
        std::uint64_t least;
    } steps[] = {
        // Far faces, faces, edges and the filing of the records per operand; six loops a box.
        {"gather",
         [&row](math::Meter& m) -> std::expected<void, OpError> {
             return done(gather(row.model, row.bodies, m));
         },
         (4 + 6) * n},
        {"pairs",
         [&row](math::Meter& m) -> std::expected<void, OpError> {
             return done(intersect_pairs(ok(gather(row.model, row.bodies)), m));
         },
         3},
        {"section cuts", cuts, crossing_curves},
        {"paving keeping the domains", paving(true), uncharged(paving(false)) + n},
    };
    for (const auto& s : steps) {
        EXPECT_GE(uncharged(s.step), s.least) << s.name;
        CountingPoll counting;
        math::Meter whole(std::nullopt, math::Poll(counting));
        succeeded(s.step(whole));
        for (std::uint64_t k = 1; k <= counting.asked; ++k) {
            CountingPoll stopping{0, k};
            math::Meter meter(std::nullopt, math::Poll(stopping));
            const auto made = s.step(meter);
            ASSERT_FALSE(made) << s.name << ", stopped at ask " << k;
            EXPECT_NE(made.error().message().find("interrupted by the caller's poll"), std::string::npos)
                << s.name << ", stopped at ask " << k << ": " << made.error().message();
            EXPECT_EQ(stopping.asked, k) << s.name << " asked again after the stop at ask " << k;
        }
    }
}

// A stop at any ask of a fuse of many operands ends it as that interruption with the model as it
// was.
TEST(PavePolls, AFuseOfManyOperandsStoppedAtAnyAskLeavesTheModelAsItWas) {
    BoxRow row(4);
    CountingPoll counting;
    {
        topo::Model copy = row.model.clone();
        math::Meter meter(std::nullopt, math::Poll(counting));
        ok(fuse_many(copy, row.bodies, meter));
    }
    const topo::Lengths before = row.model.lengths();
    for (std::uint64_t k = 1; k <= counting.asked; ++k) {
        CountingPoll stopping{0, k};
        math::Meter meter(std::nullopt, math::Poll(stopping));
        const auto made = fuse_many(row.model, row.bodies, meter);
        ASSERT_FALSE(made) << "stopped at ask " << k;
        EXPECT_NE(made.error().message().find("interrupted by the caller's poll"), std::string::npos)
            << "stopped at ask " << k << ": " << made.error().message();
        EXPECT_EQ(stopping.asked, k) << "asked again after the stop at ask " << k;
        EXPECT_EQ(row.model.lengths(), before) << "stopped at ask " << k;
    }
}

}  // namespace
}  // namespace norve::ops::boolean::pave
