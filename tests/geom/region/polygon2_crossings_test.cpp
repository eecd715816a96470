// Where a polygon's sides meet: two segments, two polygons and a polygon with itself, by the sweep
// of each query and by `SweptSides`, against every pair of sides tried one by one.
#include "geom/region/polygon2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "support/geom/polygon_sides.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using namespace norve::geom::testing;
using norve::testing::numbers::kNaN;

// Segments are closed: sharing a single point, even an end point, counts as meeting.
struct SegmentCase {
    const char* name;
    Vec2 a0, a1, b0, b1;
    bool meet;
};

TEST(SegmentsIntersect, Table) {
    // The test has no tolerance: a T whose foot stops at the smallest double above 0 does not meet
    // the bar. Segments whose lines would cross at (1.5, 1.5) beyond their ends do not meet
    // either, and a NaN end meets nothing.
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
        // The answer must not depend on which segment comes first or on which way each one runs.
        EXPECT_EQ(segments_intersect(c.a0, c.a1, c.b0, c.b1), c.meet) << c.name;
        EXPECT_EQ(segments_intersect(c.b0, c.b1, c.a0, c.a1), c.meet) << c.name << " (swapped)";
        EXPECT_EQ(segments_intersect(c.a1, c.a0, c.b1, c.b0), c.meet) << c.name << " (reversed)";
    }
}

TEST(Polygon2, IntersectionsOfSquaresSharingACorner) {
    const Polygon2 a = Polygon2::from_points(kSquare);
    const Polygon2 b = Polygon2::from_points(std::vector<Vec2>{{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    // Side i runs from point i to the next. The shared corner (1, 1) ends sides 1 and 2 of a and
    // sides 0 and 3 of b, so a single point gives four pairs. Pairs are ordered by the caller's
    // side first, which is why the swapped query below is sorted anew and not merely mirrored.
    EXPECT_EQ(a.intersections(b), (std::vector<SidePair>{{1, 0}, {1, 3}, {2, 0}, {2, 3}}));
    EXPECT_EQ(b.intersections(a), (std::vector<SidePair>{{0, 1}, {0, 2}, {3, 1}, {3, 2}}));
    EXPECT_TRUE(a.meets(b));
    EXPECT_TRUE(b.meets(a));
}

TEST(Polygon2, IntersectionsNumberTheFilteredSides) {
    // A repeated vertex makes a degenerate side 1; the side numbers still run 0, 1, 2, 3.
    const Polygon2 a({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, {}, 0.0);
    const Polygon2 b = Polygon2::from_points(std::vector<Vec2>{{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    // The same pairs as for the plain square. Counting the zero-length side would have moved the
    // right and top sides to 2 and 3.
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

// The expected pairs have the lower side first and are in ascending order, because the test
// compares whole vectors.
struct SelfCase {
    const char* name;
    std::vector<Vec2> points;
    std::vector<SidePair> pairs;
};

TEST(Polygon2, SelfIntersections) {
    // Neighbouring sides share a vertex and are never paired, even where they overlap. In the
    // spike, side 1 runs back over side 0 unreported, while side 2 starts at (1, 0) on side 0 and
    // gives {0, 2}. A vertex on a far side gives two pairs, one for each side that ends there: (2,
    // 0) ends sides 2 and 3 and lies on side 0.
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
    // Ten turns over 65536 points put 6553.6 on each turn, so the second turn's vertices fall
    // between those of the first and its sides cross them.
    const int n = 65536;
    for (int i = 0; i < n; ++i) {
        const double a = 10.0 * math::kTwoPi * i / n;
        pts.push_back({std::cos(a), std::sin(a)});
    }
    const Polygon2 wound = Polygon2::from_points(pts);
    EXPECT_TRUE(wound.meets_itself());
    const Polygon2 far = Polygon2::from_points(std::vector<Vec2>{{5, 5}, {6, 5}, {6, 6}});
    EXPECT_FALSE(wound.meets(far));
    // The triangle starts at the centre and reaches x = 2, so its sides must pass through the rim.
    EXPECT_TRUE(wound.meets(Polygon2::from_points(std::vector<Vec2>{{0, 0}, {2, 0}, {2, 0.5}})));
}

TEST(Polygon2, SweepAgreesWithAllPairsOnAZigzag) {
    // A long thin zigzag folded back over itself: the sweep must find exactly what the all-pairs
    // test finds.
    std::vector<Vec2> pts;
    // The way out swings between 0 and 1 and the way back between 0.25 and 0.75 over the same
    // stretch, so the two rows cross again and again.
    for (int i = 0; i < 200; ++i) pts.push_back({i * 0.5, (i % 2) ? 1.0 : 0.0});
    for (int i = 199; i >= 0; --i) pts.push_back({i * 0.5 + 0.25, (i % 3) ? 0.75 : 0.25});
    const Polygon2 p = Polygon2::from_points(pts);
    const std::vector<Segment2> s = sides_of(p);
    const std::size_t m = s.size();
    std::vector<SidePair> expected;
    // Starting at i + 2 leaves out the next side, and the condition leaves out the first and last
    // sides, which are neighbours around the end. The loops also yield the pairs in the order the
    // sweep has to return them.
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = i + 2; j < m; ++j)
            if (!(i == 0 && j == m - 1) && segments_intersect(s[i].start, s[i].end, s[j].start, s[j].end))
                expected.push_back({i, j});
    // Without a meeting pair the comparison below would prove nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(p.self_intersections(), expected);
}

struct SweptCase {
    const char* name;
    std::vector<Vec2> points;
    // The expected answer of SweptSides::convex. Either direction of travel qualifies and a
    // repeated point does no harm, but a collinear vertex, more than one turn, a coordinate that
    // is not finite or a lone point makes it false.
    bool convex;
};

// Convex rings and squares either way round, loops wound more than once, a pentagram (every turn
// one way, twice around), a bow tie, a collinear vertex, rings beside, inside and crossing each
// other, touching at a corner, small squares within the rings' boxes that cross or touch their
// rims, and polygons with a coordinate that is not finite.
const std::vector<SweptCase>& swept_cases() {
    // Built once and shared by reference, so the tests that use the table see the same polygons in
    // the same order.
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
        // Runs over the whole table, so each polygon is also tried against itself and each pair in
        // both orders.
        for (const SweptCase& d : cases) {
            const Polygon2 q = Polygon2::from_points(d.points);
            const std::vector<SidePair> expected = every_pair(p, q);
            EXPECT_EQ(swept.intersections(SweptSides(q)), expected) << c.name << " with " << d.name;
            EXPECT_EQ(swept.meets(SweptSides(q)), !expected.empty()) << c.name << " with " << d.name;
            // The polygon's own query has to agree with the swept one, since callers may use
            // either.
            EXPECT_EQ(p.meets(q), !expected.empty()) << c.name << " with " << d.name;
        }
    }
}

TEST(SweptSides, UnpartedPairsHoldEveryPairThatMeets) {
    std::vector<SweptSides> swept;
    std::vector<Polygon2> polygons;
    for (const SweptCase& c : swept_cases()) {
        polygons.push_back(Polygon2::from_points(c.points));
        // A later push_back may move the polygons elsewhere, so this test relies on swept sides
        // that do not need the polygon object to stay at its address.
        swept.emplace_back(polygons.back());
    }
    const std::vector<SidePair> pairs = unparted_pairs(swept);
    // Every pair whose boxes meet, or with a polygon not bounded, and no other; some that meet.
    std::vector<SidePair> expected;
    // Counts the pairs whose sides really meet; boxes can meet without that, as with the small
    // ring wholly inside the large one.
    std::size_t meeting = 0;
    for (std::size_t i = 0; i < swept.size(); ++i)
        for (std::size_t j = i + 1; j < swept.size(); ++j) {
            const SweptSides &a = swept[i], &b = swept[j];
            // The comparisons include equality, so boxes that just touch count as meeting.
            const bool boxes_meet = a.lo().x <= b.hi().x && b.lo().x <= a.hi().x && a.lo().y <= b.hi().y &&
                                    b.lo().y <= a.hi().y;
            // A polygon that is not bounded has no box to rule anything out, so it is paired with
            // every other one.
            if (!a.bounded() || !b.bounded() || boxes_meet) expected.push_back({i, j});
            if (!every_pair(polygons[i], polygons[j]).empty()) {
                ++meeting;
                // The search needs the pairs in ascending order, which the comparison with
                // expected after the loops checks as well.
                EXPECT_TRUE(std::binary_search(pairs.begin(), pairs.end(), SidePair{i, j})) << i << ", " << j;
            }
        }
    EXPECT_EQ(pairs, expected);
    // Guards against an empty check: several pairs must really meet, and fewer than all 190 pairs
    // of the 20 polygons may come back, so the boxes must have parted some.
    EXPECT_GT(meeting, 5u);
    EXPECT_LT(pairs.size(), swept.size() * (swept.size() - 1) / 2);
}
TEST(SweptSides, DegenerateSidesAreSkippedInEveryAnswer) {
    // The same rings with and without repeats: the answers number the same sides.
    const Polygon2 plain = as_given(ring({0, 0}, 2, 100, 1));
    // The repeats sit at the first and last points and on both sides of 32 and 64.
    const Polygon2 repeated = as_given(doubled(ring({0, 0}, 2, 100, 1), {0, 31, 32, 63, 64, 99}));
    const Polygon2 bow = as_given({{0, 0}, {2, 2}, {2, 2}, {2, 0}, {0, 2}, {0, 2}});
    const Polygon2 crossing = as_given(ring({3.5, 0}, 2, 100, -1));
    const SweptSides a(plain), b(repeated), c(crossing), d(bow);
    EXPECT_EQ(b.size(), a.size());
    EXPECT_TRUE(a.convex());
    EXPECT_TRUE(b.convex());
    EXPECT_FALSE(d.convex());
    EXPECT_EQ(d.self_intersections(), every_self_pair(bow));
    // With the repeated points skipped, four sides remain and the crossing ones are 0 and 2;
    // counting the zero-length side after (2, 2) would have made it {0, 3}.
    EXPECT_EQ(d.self_intersections(), (std::vector<SidePair>{{0, 2}}));
    const std::vector<SidePair> expected = every_pair(plain, crossing);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(a.intersections(c), expected);
    // The ring with repeats is held to the answer worked out for the plain ring, so its side
    // numbers must match as well as its meetings.
    EXPECT_EQ(b.intersections(c), expected);
    // Here the repeats are in the argument, so the second number of each pair must skip them too.
    EXPECT_EQ(c.intersections(b), every_pair(crossing, repeated));
}

}  // namespace
}  // namespace norve::geom::region
