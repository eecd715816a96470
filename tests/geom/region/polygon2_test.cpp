#include "geom/region/polygon2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ranges>
#include <vector>
#include "math/periodic.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;

const std::vector<Vec2> kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<Vec2> kSquareCw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};

std::vector<Segment2> sides_of(const Polygon2& p) {
    std::vector<Segment2> out;
    for (const Segment2 s : p.segments()) out.push_back(s);
    return out;
}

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
    for (const FromPointsCase& c : cases) {
        const Polygon2 p = Polygon2::from_points(c.in);
        EXPECT_EQ(p.points(), c.out) << c.name;
        EXPECT_TRUE(p.piece_ends().empty()) << c.name;
        EXPECT_EQ(p.sag(), 0.0) << c.name;
    }
}

TEST(Polygon2, FromPointsKeepsEveryNaNPoint) {
    const Polygon2 p = Polygon2::from_points(std::vector<Vec2>{{kNaN, 0}, {kNaN, 0}, {1, 1}, {kNaN, 0}});
    ASSERT_EQ(p.points().size(), 4u);
    EXPECT_TRUE(std::isnan(p.points()[1].x));
    EXPECT_TRUE(std::isnan(p.points()[3].x));
}

TEST(Polygon2, FromPointsOfAMappedView) {
    const auto scaled = kSquare | std::views::transform([](Vec2 v) { return Vec2{2 * v.x, 3 * v.y}; });
    const Polygon2 p = Polygon2::from_points_of(scaled);
    EXPECT_EQ(p.points(), (std::vector<Vec2>{{0, 0}, {2, 0}, {2, 3}, {0, 3}}));
    EXPECT_EQ(p.signed_area(), 6.0);
}

TEST(Polygon2, SegmentsSkipDegenerateSidesButNotNaNSides) {
    // Built directly so that the repeats survive.
    const Polygon2 p({{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}}, {}, 0.0);
    EXPECT_EQ(sides_of(p), (std::vector<Segment2>{{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 0}}}));
    const Polygon2 nan_side({{kNaN, 0}, {kNaN, 0}}, {}, 0.0);
    EXPECT_EQ(sides_of(nan_side).size(), 2u);
    const Polygon2 single({{kNaN, 0}}, {}, 0.0);
    EXPECT_TRUE(sides_of(single).empty());
}

TEST(Polygon2, PerimeterOfNoSidesIsNegativeZero) {
    const Polygon2 point = Polygon2::from_points(std::vector<Vec2>{{1, 1}, {1, 1}});
    double perimeter = -0.0;
    for (const Segment2 s : point.segments()) perimeter += (s.end - s.start).norm();
    EXPECT_TRUE(std::signbit(perimeter));
    const Polygon2 square = Polygon2::from_points(kSquare);
    perimeter = -0.0;
    for (const Segment2 s : square.segments()) perimeter += (s.end - s.start).norm();
    EXPECT_EQ(perimeter, 4.0);
}

struct AreaCase {
    const char* name;
    std::vector<Vec2> points;
    double area;
    Vec2 probe;
    std::int32_t winding;
};

TEST(Polygon2, SignedAreaAndWinding) {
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
        EXPECT_EQ(p.area_about_first_point(), c.area) << c.name;
        EXPECT_EQ(p.winding_number(c.probe), c.winding) << c.name;
    }
}

TEST(Polygon2, AreaAboutTheFirstPointHoldsFarFromTheOrigin) {
    // Each side's term about the origin is about the offset squared, so the terms cancel to the
    // rounding of numbers that large; about the first point they are the loop's own.
    for (const double at : {1e8, 1e10, 1e12, 1e15, -1e15}) {
        std::vector<Vec2> square;
        for (const Vec2 q : kSquare) square.push_back({at + q.x, at + q.y});
        const Polygon2 ccw = Polygon2::from_points(square);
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
    EXPECT_EQ(p.winding_number({kNaN, 0.5}), 0);
    EXPECT_EQ(p.winding_number({0.5, kNaN}), 0);
}

struct ContainsCase {
    Vec2 p;
    bool on;
};

TEST(Polygon2, ContainsIsTheExactBoundaryTest) {
    const Polygon2 square = Polygon2::from_points(kSquare);
    const std::vector<ContainsCase> cases{
        {{1, 0.5}, true},   {{0.5, 0.5}, false}, {{2, 0}, false},  {{0, 0}, true},
        {{0.5, 1}, true},   {{-1, 0}, false},    {{0, 1.5}, false}, {{std::nextafter(1.0, 2.0), 0.5}, false},
        {{kNaN, 0.5}, false},
    };
    for (const ContainsCase& c : cases) EXPECT_EQ(square.contains(c.p), c.on) << c.p.x << ", " << c.p.y;
    // A diagonal side whose midpoint is not representable exactly on it.
    const Polygon2 tri = Polygon2::from_points(std::vector<Vec2>{{0, 0}, {3, 1}, {0, 1}});
    EXPECT_FALSE(tri.contains({1.0, 1.0 / 3.0}));
    EXPECT_TRUE(tri.contains({1.5, 0.5}));
}

TEST(Polygon2, WithoutSidesNothingIsAnswered) {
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

struct SegmentCase {
    const char* name;
    Vec2 a0, a1, b0, b1;
    bool meet;
};

TEST(SegmentsIntersect, Table) {
    const std::vector<SegmentCase> cases{
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false},
        {"touch at end points", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true},
        {"T-junction", {0, 0}, {2, 0}, {1, 0}, {1, 5}, true},
        {"T stops short", {0, 0}, {2, 0}, {1, std::nextafter(0.0, 1.0)}, {1, 5}, false},
        {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true},
        {"collinear contained", {0, 0}, {4, 0}, {1, 0}, {2, 0}, true},
        {"collinear disjoint", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false},
        {"collinear touching", {0, 0}, {1, 0}, {1, 0}, {3, 0}, true},
        {"would cross if longer", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false},
        {"NaN end", {kNaN, kNaN}, {2, 2}, {0, 2}, {2, 0}, false},
    };
    for (const SegmentCase& c : cases) {
        EXPECT_EQ(segments_intersect(c.a0, c.a1, c.b0, c.b1), c.meet) << c.name;
        EXPECT_EQ(segments_intersect(c.b0, c.b1, c.a0, c.a1), c.meet) << c.name << " (swapped)";
        EXPECT_EQ(segments_intersect(c.a1, c.a0, c.b1, c.b0), c.meet) << c.name << " (reversed)";
    }
}

TEST(Polygon2, IntersectionsOfSquaresSharingACorner) {
    const Polygon2 a = Polygon2::from_points(kSquare);
    const Polygon2 b = Polygon2::from_points(std::vector<Vec2>{{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    EXPECT_EQ(a.intersections(b), (std::vector<SidePair>{{1, 0}, {1, 3}, {2, 0}, {2, 3}}));
    EXPECT_EQ(b.intersections(a), (std::vector<SidePair>{{0, 1}, {0, 2}, {3, 1}, {3, 2}}));
    EXPECT_TRUE(a.meets(b));
    EXPECT_TRUE(b.meets(a));
}

TEST(Polygon2, IntersectionsNumberTheFilteredSides) {
    // A repeated vertex makes a degenerate side 1; the side numbers still run 0, 1, 2, 3.
    const Polygon2 a({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, {}, 0.0);
    const Polygon2 b = Polygon2::from_points(std::vector<Vec2>{{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    EXPECT_EQ(a.intersections(b), (std::vector<SidePair>{{1, 0}, {1, 3}, {2, 0}, {2, 3}}));
}

TEST(Polygon2, IntersectionsOfOverlappingSquares) {
    const Polygon2 a = Polygon2::from_points(kSquare);
    const Polygon2 b = Polygon2::from_points(std::vector<Vec2>{{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}});
    // a's right side crosses b's bottom, a's top crosses b's left.
    EXPECT_EQ(a.intersections(b), (std::vector<SidePair>{{1, 0}, {2, 3}}));
    const Polygon2 far = Polygon2::from_points(std::vector<Vec2>{{5, 5}, {6, 5}, {6, 6}});
    EXPECT_TRUE(a.intersections(far).empty());
    EXPECT_TRUE(a.meets(b));
    EXPECT_FALSE(a.meets(far));
    EXPECT_FALSE(far.meets(a));
}

struct SelfCase {
    const char* name;
    std::vector<Vec2> points;
    std::vector<SidePair> pairs;
};

TEST(Polygon2, SelfIntersections) {
    const std::vector<SelfCase> cases{
        {"convex square", kSquare, {}},
        {"figure eight", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {{0, 2}}},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, {}},
        {"spike back along a side", {{0, 0}, {2, 0}, {1, 0}, {1, 1}}, {{0, 2}}},
        {"adjacent overlap is never paired", {{0, 0}, {2, 0}, {1, 0}}, {}},
        {"simple hexagon", {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {3, 2}, {1, 1.5}}, {}},
        {"vertex touches a far side", {{0, 0}, {4, 0}, {4, 2}, {2, 0}, {0, 2}}, {{0, 2}, {0, 3}}},
        {"star", {{0, 0}, {2, 4}, {4, 0}, {-1, 2.5}, {5, 2.5}},
         {{0, 2}, {0, 3}, {1, 3}, {1, 4}, {2, 4}}},
    };
    for (const SelfCase& c : cases) {
        const Polygon2 p = Polygon2::from_points(c.points);
        EXPECT_EQ(p.self_intersections(), c.pairs) << c.name;
        EXPECT_EQ(p.meets_itself(), !c.pairs.empty()) << c.name;
    }
}

TEST(Polygon2, ALoopWoundManyTimesMeetsItselfAndNothingFar) {
    // A circle traced ten times over, as the domain of a face whose edge runs ten turns: nearly
    // every side meets many others, and the yes-or-no answers stop at the first meeting.
    std::vector<Vec2> pts;
    const int n = 65536;
    for (int i = 0; i < n; ++i) {
        const double a = 10.0 * math::kTwoPi * i / n;
        pts.push_back({std::cos(a), std::sin(a)});
    }
    const Polygon2 wound = Polygon2::from_points(pts);
    EXPECT_TRUE(wound.meets_itself());
    const Polygon2 far = Polygon2::from_points(std::vector<Vec2>{{5, 5}, {6, 5}, {6, 6}});
    EXPECT_FALSE(wound.meets(far));
    EXPECT_TRUE(wound.meets(Polygon2::from_points(std::vector<Vec2>{{0, 0}, {2, 0}, {2, 0.5}})));
}

TEST(Polygon2, SweepAgreesWithAllPairsOnAZigzag) {
    // A long thin zigzag folded back over itself: the sweep must find exactly what the all-pairs
    // test finds.
    std::vector<Vec2> pts;
    for (int i = 0; i < 200; ++i) pts.push_back({i * 0.5, (i % 2) ? 1.0 : 0.0});
    for (int i = 199; i >= 0; --i) pts.push_back({i * 0.5 + 0.25, (i % 3) ? 0.75 : 0.25});
    const Polygon2 p = Polygon2::from_points(pts);
    const std::vector<Segment2> s = sides_of(p);
    const std::size_t m = s.size();
    std::vector<SidePair> expected;
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = i + 2; j < m; ++j)
            if (!(i == 0 && j == m - 1) && segments_intersect(s[i].start, s[i].end, s[j].start, s[j].end))
                expected.push_back({i, j});
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(p.self_intersections(), expected);
}

// Every pair of sides tested, as the sweeps' reference: across two polygons, or the non-adjacent
// pairs of one.
std::vector<SidePair> every_pair(const Polygon2& a, const Polygon2& b) {
    const std::vector<Segment2> s = sides_of(a), t = sides_of(b);
    std::vector<SidePair> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t j = 0; j < t.size(); ++j)
            if (segments_intersect(s[i].start, s[i].end, t[j].start, t[j].end)) out.push_back({i, j});
    return out;
}

std::vector<SidePair> every_self_pair(const Polygon2& p) {
    const std::vector<Segment2> s = sides_of(p);
    const std::size_t m = s.size();
    std::vector<SidePair> out;
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = i + 2; j < m; ++j)
            if (!(i == 0 && j == m - 1) && segments_intersect(s[i].start, s[i].end, s[j].start, s[j].end))
                out.push_back({i, j});
    return out;
}

// n points on a circle about c, `turns` times around, clockwise when `turns` is negative.
std::vector<Vec2> ring(Vec2 c, double r, int n, int turns) {
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) {
        const double a = turns * math::kTwoPi * i / n;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

struct SweptCase {
    const char* name;
    std::vector<Vec2> points;
    bool convex;
};

// Convex rings and squares either way round, loops wound more than once, a pentagram (every turn
// one way, twice around), a bow tie, a collinear vertex, rings beside, inside and crossing each
// other, touching at a corner, small squares within the rings' boxes that cross or touch their
// rims, and polygons with a coordinate that is not finite.
const std::vector<SweptCase>& swept_cases() {
    static const std::vector<SweptCase> cases{
        {"ring", ring({0, 0}, 1, 40, 1), true},
        {"clockwise ring", ring({0, 0}, 1, 40, -1), true},
        {"ring wound three times", ring({0, 0}, 1, 61, 3), false},
        {"pentagram", {{0, 1}, {0.588, -0.809}, {-0.951, 0.309}, {0.951, 0.309}, {-0.588, -0.809}}, false},
        {"square", kSquare, true},
        {"clockwise square", kSquareCw, true},
        {"square with a repeated point", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"square with a collinear vertex", {{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}}, false},
        {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false},
        {"hole in the ring", ring({0.2, 0}, 0.3, 12, -1), true},
        {"ring crossing the ring", ring({1.5, 0}, 1, 40, 1), true},
        {"ring far away", ring({9, 9}, 1, 40, 1), true},
        {"square touching the far ring", {{10, 10}, {12, 10}, {12, 12}, {10, 12}}, true},
        {"a NaN corner", {{0, 0}, {1, 0}, {kNaN, 1}, {0, 1}}, false},
        {"an infinite corner", {{0, 0}, {std::numeric_limits<double>::infinity(), 0}, {1, 1}}, false},
        {"one point", {{3, 3}}, false},
        {"ring of many runs", ring({0, 0}, 1, 150, 1), true},
        {"clockwise ring of many runs crossing it", ring({1.9, 0.1}, 1, 150, -1), true},
        {"square across the rim within the rings' boxes", {{0.6, 0.6}, {0.8, 0.6}, {0.8, 0.8}, {0.6, 0.8}}, true},
        {"square on a rim vertex within the rings' boxes", {{0.5, -0.25}, {1, 0}, {0.5, 0.25}, {0.25, 0}}, true},
    };
    return cases;
}

TEST(SweptSides, AnswerWhatEveryPairOfSidesGives) {
    const std::vector<SweptCase>& cases = swept_cases();
    for (const SweptCase& c : cases) {
        const Polygon2 p = Polygon2::from_points(c.points);
        const SweptSides swept(p);
        EXPECT_EQ(swept.convex(), c.convex) << c.name;
        EXPECT_EQ(swept.self_intersections(), every_self_pair(p)) << c.name;
        EXPECT_EQ(swept.meets_itself(), !every_self_pair(p).empty()) << c.name;
        for (const SweptCase& d : cases) {
            const Polygon2 q = Polygon2::from_points(d.points);
            const std::vector<SidePair> expected = every_pair(p, q);
            EXPECT_EQ(swept.intersections(SweptSides(q)), expected) << c.name << " with " << d.name;
            EXPECT_EQ(swept.meets(SweptSides(q)), !expected.empty()) << c.name << " with " << d.name;
            EXPECT_EQ(p.meets(q), !expected.empty()) << c.name << " with " << d.name;
        }
    }
}

TEST(SweptSides, UnpartedPairsHoldEveryPairThatMeets) {
    std::vector<SweptSides> swept;
    std::vector<Polygon2> polygons;
    for (const SweptCase& c : swept_cases()) {
        polygons.push_back(Polygon2::from_points(c.points));
        swept.emplace_back(polygons.back());
    }
    const std::vector<SidePair> pairs = unparted_pairs(swept);
    // Every pair whose boxes meet, or with a polygon not bounded, and no other; some that meet.
    std::vector<SidePair> expected;
    std::size_t meeting = 0;
    for (std::size_t i = 0; i < swept.size(); ++i)
        for (std::size_t j = i + 1; j < swept.size(); ++j) {
            const SweptSides &a = swept[i], &b = swept[j];
            const bool boxes_meet = a.lo().x <= b.hi().x && b.lo().x <= a.hi().x && a.lo().y <= b.hi().y &&
                                    b.lo().y <= a.hi().y;
            if (!a.bounded() || !b.bounded() || boxes_meet) expected.push_back({i, j});
            if (!every_pair(polygons[i], polygons[j]).empty()) {
                ++meeting;
                EXPECT_TRUE(std::binary_search(pairs.begin(), pairs.end(), SidePair{i, j})) << i << ", " << j;
            }
        }
    EXPECT_EQ(pairs, expected);
    EXPECT_GT(meeting, 5u);
    EXPECT_LT(pairs.size(), swept.size() * (swept.size() - 1) / 2);
}

// A polygon kept exactly as given, repeats and all.
Polygon2 as_given(std::vector<Vec2> points) { return Polygon2(std::move(points), {}, 0.0); }

// `points` with the points at `at` doubled.
std::vector<Vec2> doubled(std::vector<Vec2> points, std::vector<std::size_t> at) {
    std::sort(at.rbegin(), at.rend());
    for (const std::size_t i : at) points.insert(points.begin() + static_cast<std::ptrdiff_t>(i), points[i]);
    return points;
}

// Long polygons whose runs the queries pass over or enter: repeats (degenerate sides) at and
// across run ends, a NaN point, a ring wound three times, a zigzag, and small ones of one run.
std::vector<std::pair<const char*, Polygon2>> run_cases() {
    std::vector<Vec2> with_nan = ring({0, 0}, 2, 100, 1);
    with_nan[45] = {kNaN, 0.5};
    std::vector<Vec2> zigzag;
    for (int i = 0; i <= 80; ++i) zigzag.push_back({0.05 * i, i % 2 == 0 ? 0.0 : 1.0});
    zigzag.push_back({4, -1});
    zigzag.push_back({0, -1});
    std::vector<std::pair<const char*, Polygon2>> cases;
    cases.emplace_back("ring", as_given(ring({0, 0}, 2, 100, 1)));
    cases.emplace_back("ring with repeats at run ends", as_given(doubled(ring({0, 0}, 2, 100, 1), {0, 31, 32, 63, 64, 99})));
    cases.emplace_back("ring closing on a repeat", as_given(doubled(ring({0, 0}, 2, 64, -1), {63})));
    cases.emplace_back("ring with a NaN point", as_given(with_nan));
    cases.emplace_back("ring wound three times", as_given(ring({0.5, 0}, 1.5, 151, 3)));
    cases.emplace_back("zigzag", as_given(zigzag));
    cases.emplace_back("square", as_given(kSquare));
    cases.emplace_back("two points", as_given({{0, 0}, {1, 1}}));
    cases.emplace_back("one point", as_given({{3, 3}}));
    return cases;
}

TEST(SideRuns, WindAndReachAsEverySideDoes) {
    for (const auto& [name, polygon] : run_cases()) {
        const SideRuns runs(polygon);
        // Probes at every vertex's height (where the half-open rule decides), between heights and
        // off the polygon, at several abscissae.
        std::vector<double> heights{-3, 0, 0.25, 3, kNaN};
        for (const Vec2 p : polygon.points()) heights.push_back(p.y);
        for (const double y : heights)
            for (const double x : {-2.5, -1.0, 0.0, 0.3, 1.0, 1.99, 2.5})
                EXPECT_EQ(runs.winding_number({x, y}), polygon.winding_number({x, y})) << name << " at " << x << ", " << y;

        struct Box {
            Vec2 lo, hi;
        };
        const std::vector<Segment2> sides = sides_of(polygon);
        for (const Box box : {Box{{-0.1, -0.1}, {0.1, 0.1}}, Box{{1.9, -0.2}, {2.5, 0.2}}, Box{{-5, -5}, {5, 5}},
                              Box{{0, 1}, {0, 1}}, Box{{2, 0}, {2, 0}}, Box{{0.5, -1}, {0.6, -0.9}}}) {
            // Each side met is reported with its number and its own ends (NaN ends compared by bits).
            std::vector<std::size_t> met, expected;
            runs.each_side_meeting(box.lo, box.hi, [&](std::size_t i, Segment2 s) {
                met.push_back(i);
                EXPECT_TRUE(i < sides.size() && std::memcmp(&s, &sides[i], sizeof s) == 0) << name << ": side " << i;
            });
            for (std::size_t i = 0; i < sides.size(); ++i) {
                const Segment2 s = sides[i];
                if (std::fmin(s.start.x, s.end.x) <= box.hi.x && box.lo.x <= std::fmax(s.start.x, s.end.x) &&
                    std::fmin(s.start.y, s.end.y) <= box.hi.y && box.lo.y <= std::fmax(s.start.y, s.end.y))
                    expected.push_back(i);
            }
            EXPECT_EQ(met, expected) << name << " in " << box.lo.x << ", " << box.lo.y;
        }
    }
}

TEST(SweptSides, DegenerateSidesAreSkippedInEveryAnswer) {
    // The same rings with and without repeats: the answers number the same sides.
    const Polygon2 plain = as_given(ring({0, 0}, 2, 100, 1));
    const Polygon2 repeated = as_given(doubled(ring({0, 0}, 2, 100, 1), {0, 31, 32, 63, 64, 99}));
    const Polygon2 bow = as_given({{0, 0}, {2, 2}, {2, 2}, {2, 0}, {0, 2}, {0, 2}});
    const Polygon2 crossing = as_given(ring({3.5, 0}, 2, 100, -1));
    const SweptSides a(plain), b(repeated), c(crossing), d(bow);
    EXPECT_EQ(b.size(), a.size());
    EXPECT_TRUE(a.convex());
    EXPECT_TRUE(b.convex());
    EXPECT_FALSE(d.convex());
    EXPECT_EQ(d.self_intersections(), every_self_pair(bow));
    EXPECT_EQ(d.self_intersections(), (std::vector<SidePair>{{0, 2}}));
    const std::vector<SidePair> expected = every_pair(plain, crossing);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(a.intersections(c), expected);
    EXPECT_EQ(b.intersections(c), expected);
    EXPECT_EQ(c.intersections(b), every_pair(crossing, repeated));
}

TEST(PointsBox, LeastAndGreatestOfTheNumbers) {
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        Vec2 lo, hi;
        bool finite;
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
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
    const PointsBox box = points_box(zeros);
    EXPECT_TRUE(std::signbit(box.lo.x) && std::signbit(box.hi.x));
    EXPECT_FALSE(std::signbit(box.lo.y) || std::signbit(box.hi.y));
}

}  // namespace
}  // namespace norve::geom::region
