/*
 * Pins the edge behaviour of Aabb: closed intersection, union, inflation by a margin and distance
 * between boxes. Most checks run a table against the unit cube or one fixed box, with NaN and
 * infinite coordinates among the rows. Intersection and distance are asked from both sides, since
 * neither may depend on which box is the receiver.
 */
#include "math/boxes/aabb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using norve::platform::kInf;

const Aabb kUnit{{0, 0, 0}, {1, 1, 1}};

TEST(Aabb, IntersectsIsClosedAndRefusesNaN) {
    struct Case { Aabb b; bool meets; };
    const Case cases[] = {
        {{{1, 0, 0}, {2, 1, 1}}, true},            // touching
        {{{1.5, 0, 0}, {2, 1, 1}}, false},
        {{{0.2, 0.2, 0.2}, {0.3, 0.3, 0.3}}, true},  // inside
        {{{0, 0, -2}, {1, 1, -0.5}}, false},
        {{{0, 1, 0}, {0, 1, 0}}, true},             // a point on a corner edge
        {{{kNaN, 0, 0}, {1, 1, 1}}, false},
        {{{0, 0, 0}, {1, 1, kNaN}}, false},
        {{{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kUnit.intersects(c.b), c.meets) << c.b.min.x << " " << c.b.max.z;
        EXPECT_EQ(c.b.intersects(kUnit), c.meets);
    }
}

TEST(Aabb, UnitedIgnoresNaN) {
    const Aabb other{{-1, 0.5, kNaN}, {0.5, 3, kNaN}};
    // The NaN z of the other box leaves the unit cube's 0 and 1 in place, while x and y take the
    // wider bound of the two.
    EXPECT_EQ(kUnit.united(other), (Aabb{{-1, 0, 0}, {1, 3, 1}}));
    const Aabb nan_x{{kNaN, 2, 2}, {3, 3, 3}};
    EXPECT_EQ(kUnit.united(nan_x).min.x, 0.0);
    EXPECT_EQ(nan_x.united(kUnit).min.x, 0.0);
    // With NaN on both sides there is no number to fall back on, so the result stays NaN.
    EXPECT_TRUE(std::isnan(nan_x.united(nan_x).min.x));
}

TEST(Aabb, InflatedNeverShrinksPastTheCentre) {
    struct Case { double margin, lo, hi; };
    // The x range 0 to 4 has its centre at 2. A margin of -3 would cross the ends over to 3 and 1;
    // both stop at 2 instead.
    const Case cases[] = {{1, -1, 5}, {0, 0, 4}, {-1, 1, 3}, {-2, 2, 2}, {-3, 2, 2}, {-kInf, 2, 2}};
    const Aabb box{{0, 0, -4}, {4, 4, 0}};
    for (const auto& c : cases) {
        const Aabb out = box.inflated(c.margin);
        EXPECT_EQ(out.min.x, c.lo) << c.margin;
        EXPECT_EQ(out.max.x, c.hi) << c.margin;
        // The z range is the x range moved down by 4, so the same expected values serve.
        EXPECT_EQ(out.min.z, c.lo - 4) << c.margin;
        EXPECT_EQ(out.max.z, c.hi - 4) << c.margin;
    }
    const Aabb grown = box.inflated(kNaN);  // a NaN margin leaves the centre
    EXPECT_EQ(grown.min.x, 2.0);
    EXPECT_EQ(grown.max.x, 2.0);
}

TEST(Aabb, DistanceBetweenBoxes) {
    struct Case { Aabb b; double distance; };
    // Distance joins the gaps on the separate axes: the box from (3, 3, 3) is 2 away on each,
    // giving sqrt(4 + 4 + 4).
    const Case cases[] = {
        {{{1, 0, 0}, {2, 1, 1}}, 0.0},
        {{{0.5, 0.5, 0.5}, {3, 3, 3}}, 0.0},
        {{{1.5, 0, 0}, {2, 1, 1}}, 0.5},
        {{{-3, 0, 0}, {-1, 1, 1}}, 1.0},
        {{{2, 2, 0}, {3, 3, 1}}, std::sqrt(2.0)},
        {{{3, 3, 3}, {4, 4, 4}}, std::sqrt(12.0)},
        {{{0, 0, kNaN}, {1, 1, kNaN}}, 0.0},       // a NaN gap counts as 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kUnit.distance(c.b), c.distance) << c.b.min.x;
        EXPECT_EQ(c.b.distance(kUnit), c.distance) << c.b.min.x;
    }
}

}  // namespace
}  // namespace norve::math
