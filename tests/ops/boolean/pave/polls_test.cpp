// tests/ops/boolean/pave/polls_test.cpp: the paving's uncharged polls over a plate of many holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ops/boolean/pave/meetings.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/pairs.h"
#include "ops/construct/primitive_box.h"
#include "ops/sweep/extrude.h"
#include "support/ops/expect_ok.h"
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

}  // namespace
}  // namespace norve::ops::boolean::pave
