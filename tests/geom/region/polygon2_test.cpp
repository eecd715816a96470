// A polygon's points, sides, perimeter, area, winding and boundary test, and the box of points.
// Where sides meet is in polygon2_crossings_test.cpp, the runs of sides in polygon2_runs_test.cpp.
#include "geom/region/polygon2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>
#include <vector>

#include "support/geom/polygon_sides.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using namespace norve::geom::testing;
using norve::testing::numbers::kNaN;

// `in` goes to from_points and `out` is compared point by point, in order, so a case fixes which
// copy of a repeat survives as well as how many points do.
struct FromPointsCase {
    const char* name;
    std::vector<Vec2> in;
    std::vector<Vec2> out;
};

TEST(Polygon2, FromPointsDropsRepeatsAndTheClosingPoint) {
    const std::vector<FromPointsCase> cases{
        {"repeat and closing point", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}}},
        {"empty", {}, {}},
        {"single point", {{2, 3}}, {{2, 3}}},
        {"equal points", {{2, 3}, {2, 3}, {2, 3}}, {{2, 3}}},
        {"only non-consecutive repeats kept", {{0, 0}, {1, 0}, {0, 0}, {1, 1}}, {{0, 0}, {1, 0}, {0, 0}, {1, 1}}},
        {"closing run dropped once", {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}}},
    };
    // Beyond the points, each case checks that a polygon made from plain points has no piece ends
    // and a sag of exactly 0.
    for (const FromPointsCase& c : cases) {
        const Polygon2 p = Polygon2::from_points(c.in);
        EXPECT_EQ(p.points(), c.out) << c.name;
        EXPECT_TRUE(p.piece_ends().empty()) << c.name;
        EXPECT_EQ(p.sag(), 0.0) << c.name;
    }
}

// NaN is unequal to itself, so neither the second point nor the last counts as a repeat, though
// they are written like the first. All four points stay, and a bad input remains visible to later
// code.
TEST(Polygon2, FromPointsKeepsEveryNaNPoint) {
    const Polygon2 p = Polygon2::from_points(std::vector<Vec2>{{kNaN, 0}, {kNaN, 0}, {1, 1}, {kNaN, 0}});
    ASSERT_EQ(p.points().size(), 4u);
    EXPECT_TRUE(std::isnan(p.points()[1].x));
    EXPECT_TRUE(std::isnan(p.points()[3].x));
}

// The view computes each point when it is read, so from_points_of gets no stored array of points.
// The unit square scaled by 2 and 3 must come out as a 2 by 3 rectangle of area 6.
TEST(Polygon2, FromPointsOfAMappedView) {
    const auto scaled = kSquare | std::views::transform([](Vec2 v) { return Vec2{2 * v.x, 3 * v.y}; });
    const Polygon2 p = Polygon2::from_points_of(scaled);
    EXPECT_EQ(p.points(), (std::vector<Vec2>{{0, 0}, {2, 0}, {2, 3}, {0, 3}}));
    EXPECT_EQ(p.signed_area(), 6.0);
}

TEST(Polygon2, SegmentsSkipDegenerateSidesButNotNaNSides) {
    // Built directly so that the repeats survive.
    const Polygon2 p({{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}}, {}, 0.0);
    // Five points close into five sides. The first, (0, 0) to (0, 0), and the closing one, also
    // (0, 0) to (0, 0), have equal ends and are skipped, which leaves three.
    EXPECT_EQ(sides_of(p), (std::vector<Segment2>{{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 0}}}));
    const Polygon2 nan_side({{kNaN, 0}, {kNaN, 0}}, {}, 0.0);
    // Two NaN points give two sides, there and back, because their ends never compare equal.
    EXPECT_EQ(sides_of(nan_side).size(), 2u);
    // One point has no side at all. With NaN this needs a rule of its own, since the test for
    // equal ends would let the side from the point to itself through.
    const Polygon2 single({{kNaN, 0}}, {}, 0.0);
    EXPECT_TRUE(sides_of(single).empty());
}

TEST(Polygon2, PerimeterOfNoSidesIsNegativeZero) {
    const Polygon2 point = Polygon2::from_points(std::vector<Vec2>{{1, 1}, {1, 1}});
    // The sum starts at -0.0 because adding +0.0 to that gives +0.0. The sign bit therefore
    // survives only if the loop below runs no step, which a comparison with 0 could not tell.
    double perimeter = -0.0;
    for (const Segment2 s : point.segments()) perimeter += (s.end - s.start).norm();
    EXPECT_TRUE(std::signbit(perimeter));
    const Polygon2 square = Polygon2::from_points(kSquare);
    perimeter = -0.0;
    for (const Segment2 s : square.segments()) perimeter += (s.end - s.start).norm();
    EXPECT_EQ(perimeter, 4.0);
}

// `area` is signed, positive for a counter-clockwise loop, and `winding` is the count expected at
// `probe`.
struct AreaCase {
    const char* name;
    std::vector<Vec2> points;
    double area;
    Vec2 probe;
    std::int32_t winding;
};

TEST(Polygon2, SignedAreaAndWinding) {
    // The rhombus has vertices at the probe's own height. From (1, 0) a level ray leaves through a
    // vertex that two sides share; counting both would give 2 and neither 0, where 1 is right. The
    // square drawn twice shows that area and winding both count each turn, so both are 2.
    const std::vector<AreaCase> cases{
        {"square ccw", kSquare, 1.0, {0.5, 0.5}, 1},
        {"square cw", kSquareCw, -1.0, {0.5, 0.5}, -1},
        {"square ccw outside", kSquare, 1.0, {2, 0.5}, 0},
        {"ray through a vertex", {{0, 0}, {2, -1}, {4, 0}, {2, 1}}, 4.0, {1, 0}, 1},
        {"ray through a vertex outside", {{0, 0}, {2, -1}, {4, 0}, {2, 1}}, 4.0, {-1, 0}, 0},
        {"twice around", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2.0, {0.5, 0.5}, 2},
        {"no sides", {{3, 3}}, 0.0, {3, 3}, 0},
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 6.0, {1, 1}, 1},
    };
    for (const AreaCase& c : cases) {
        const Polygon2 p = Polygon2::from_points(c.points);
        EXPECT_EQ(p.signed_area(), c.area) << c.name;
        // Both area methods are compared without a tolerance; these small coordinates make each
        // product and sum exact.
        EXPECT_EQ(p.area_about_first_point(), c.area) << c.name;
        EXPECT_EQ(p.winding_number(c.probe), c.winding) << c.name;
    }
}

TEST(Polygon2, AreaAboutTheFirstPointHoldsFarFromTheOrigin) {
    // Each side's term about the origin is about the offset squared, so the terms cancel to the
    // rounding of numbers that large; about the first point they are the loop's own.
    for (const double at : {1e8, 1e10, 1e12, 1e15, -1e15}) {
        // The corners stay exact even at 1e15, where neighbouring doubles are 0.125 apart, so the
        // expected areas are exactly 1 and -1.
        std::vector<Vec2> square;
        for (const Vec2 q : kSquare) square.push_back({at + q.x, at + q.y});
        const Polygon2 ccw = Polygon2::from_points(square);
        // Reversing turns the loop clockwise and also makes another corner the first point, the
        // one the area is taken about.
        std::reverse(square.begin(), square.end());
        const Polygon2 cw = Polygon2::from_points(square);
        EXPECT_EQ(ccw.area_about_first_point(), 1.0) << at;
        EXPECT_EQ(cw.area_about_first_point(), -1.0) << at;
    }
}

TEST(Polygon2, WindingIsExactNearAnEdge) {
    // A probe one ulp inside or outside the right side: no tolerance blurs it.
    const Polygon2 p = Polygon2::from_points(kSquare);
    EXPECT_EQ(p.winding_number({std::nextafter(1.0, 0.0), 0.5}), 1);
    EXPECT_EQ(p.winding_number({std::nextafter(1.0, 2.0), 0.5}), 0);
    // A NaN in either coordinate of the probe gives winding 0, the same answer as for a point
    // outside.
    EXPECT_EQ(p.winding_number({kNaN, 0.5}), 0);
    EXPECT_EQ(p.winding_number({0.5, kNaN}), 0);
}

// `on` means on a side, not inside: the square's centre (0.5, 0.5) expects false.
struct ContainsCase {
    Vec2 p;
    bool on;
};

TEST(Polygon2, ContainsIsTheExactBoundaryTest) {
    const Polygon2 square = Polygon2::from_points(kSquare);
    // The points (2, 0) and (0, 1.5) lie on the line of a side but beyond its ends, so being
    // collinear is not enough.
    const std::vector<ContainsCase> cases{
        {{1, 0.5}, true},   {{0.5, 0.5}, false}, {{2, 0}, false},  {{0, 0}, true},
        {{0.5, 1}, true},   {{-1, 0}, false},    {{0, 1.5}, false}, {{std::nextafter(1.0, 2.0), 0.5}, false},
        {{kNaN, 0.5}, false},
    };
    for (const ContainsCase& c : cases) EXPECT_EQ(square.contains(c.p), c.on) << c.p.x << ", " << c.p.y;
    // A diagonal side whose midpoint is not representable exactly on it.
    const Polygon2 tri = Polygon2::from_points(std::vector<Vec2>{{0, 0}, {3, 1}, {0, 1}});
    // The double nearest 1/3 is not 1/3, so this point is just off the side y = x/3. In doubles 3
    // * (1.0 / 3.0) rounds to 1, so a rounded cross product would wrongly call it on the side. The
    // next point, (1.5, 0.5), is exact.
    EXPECT_FALSE(tri.contains({1.0, 1.0 / 3.0}));
    EXPECT_TRUE(tri.contains({1.5, 0.5}));
}

TEST(Polygon2, WithoutSidesNothingIsAnswered) {
    // Three ways to have no sides: one point, repeats that collapse to one point, and a default
    // polygon. The queries on two polygons are asked in both orders, since either one may be the
    // empty one.
    for (const Polygon2& p : {Polygon2::from_points(std::vector<Vec2>{{1, 1}}),
                              Polygon2::from_points(std::vector<Vec2>{{1, 1}, {1, 1}, {1, 1}}), Polygon2{}}) {
        EXPECT_EQ(p.signed_area(), 0.0);
        EXPECT_EQ(p.area_about_first_point(), 0.0);
        EXPECT_EQ(p.winding_number({1, 1}), 0);
        EXPECT_FALSE(p.contains({1, 1}));
        EXPECT_TRUE(p.self_intersections().empty());
        EXPECT_FALSE(p.meets_itself());
        EXPECT_TRUE(p.intersections(Polygon2::from_points(kSquare)).empty());
        EXPECT_TRUE(Polygon2::from_points(kSquare).intersections(p).empty());
        EXPECT_FALSE(p.meets(Polygon2::from_points(kSquare)));
        EXPECT_FALSE(Polygon2::from_points(kSquare).meets(p));
    }
}

// `finite` is separate from the corners: an infinite coordinate widens the box and clears the
// flag, while a NaN clears the flag and leaves the box to the other numbers.
TEST(PointsBox, LeastAndGreatestOfTheNumbers) {
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        Vec2 lo, hi;
        bool finite;
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    // With no numbers the box is inverted, lo at +inf and hi at -inf, so the first number met
    // replaces both. In the NaN case x comes from 1 and -1 and y from 2 and 3, so one NaN
    // coordinate does not discard its partner.
    const std::vector<Case> cases{
        {"no points", {}, {inf, inf}, {-inf, -inf}, true},
        {"a square", kSquare, {0, 0}, {1, 1}, true},
        {"a NaN passed over", {{1, kNaN}, {kNaN, 2}, {-1, 3}}, {-1, 2}, {1, 3}, false},
        {"an infinite coordinate counts", {{0, 0}, {inf, 1}}, {0, 0}, {inf, 1}, false},
        {"only NaN", {{kNaN, kNaN}}, {inf, inf}, {-inf, -inf}, false},
    };
    for (const Case& c : cases) {
        const PointsBox box = points_box(c.points);
        EXPECT_EQ(box.lo, c.lo) << c.name;
        EXPECT_EQ(box.hi, c.hi) << c.name;
        EXPECT_EQ(box.finite, c.finite) << c.name;
    }
    // Of -0 and +0 the first stays.
    const std::vector<Vec2> zeros{{-0.0, 0.0}, {0.0, -0.0}};
    // -0 and +0 compare equal, so only the sign bits show which zero was kept: the first point's
    // -0 in x and its +0 in y.
    const PointsBox box = points_box(zeros);
    EXPECT_TRUE(std::signbit(box.lo.x) && std::signbit(box.hi.x));
    EXPECT_FALSE(std::signbit(box.lo.y) || std::signbit(box.hi.y));
}

}  // namespace
}  // namespace norve::geom::region
