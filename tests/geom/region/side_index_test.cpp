#include "geom/region/side_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "math/control.h"
#include "platform/ieee.h"
#include "support/geom/band_lists.h"
#include "support/platform/failing_new.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using norve::platform::kInf;

Polygon2 polygon(std::vector<Vec2> points) { return Polygon2(std::move(points), {}, 0.0); }

const Polygon2 kSquare = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
// Nine sides over 0 ≤ y ≤ 2: the bottom split in four, the right side in two.
const Polygon2 kNineSides = polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {2, 2}, {0, 2}});

using Bands = std::vector<std::vector<std::size_t>>;

TEST(SideIndex, BandsKeepAboutEightSidesEach) {
    std::vector<Vec2> octagon, flat;
    for (int k = 0; k < 8; ++k) octagon.push_back({std::cos(k * std::numbers::pi / 4), std::sin(k * std::numbers::pi / 4)});
    for (int k = 0; k < 9; ++k) flat.push_back({static_cast<double>(k), 3.0});
    std::vector<Vec2> thin;  // nine sides 1e-6 high at y = 1e6: thinner than 2^-32 of 1e6 per band
    for (const Vec2 p : kNineSides.points()) thin.push_back({p.x, 1e6 + p.y * 5e-7});
    struct Case {
        const char* name;
        std::vector<Polygon2> polygons;
        Bands bands;
        double y_min, band_height;
    };
    const Case cases[] = {
        {"no polygons", {}, {{}}, kInf, 0.0},
        {"unit square: one band", {kSquare}, {{0, 1, 2, 3}}, 0.0, 0.0},
        {"eight sides: one band", {polygon(octagon)}, {{0, 1, 2, 3, 4, 5, 6, 7}}, -std::sin(std::numbers::pi / 2), 0.0},
        {"nine sides at one height: one band", {polygon(flat)}, {{0, 1, 2, 3, 4, 5, 6, 7, 8}}, 3.0, 0.0},
        {"nine sides spread over y: two bands", {kNineSides}, {{0, 1, 2, 3, 4, 8}, {4, 5, 6, 7, 8}}, 0.0, 1.0},
        {"bands thinner than 2^-32 of the coordinates are not made", {polygon(thin)},
         {{0, 1, 2, 3, 4, 5, 6, 7, 8}}, 1e6, 0.0},
        {"degenerate sides are left out", {polygon({{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})},
         {{0, 1, 2, 3}}, 0.0, 0.0},
        {"sides of several polygons, polygon after polygon", {kSquare, kNineSides},
         {{0, 1, 3, 4, 5, 6, 7, 8, 12}, {1, 2, 3, 8, 9, 10, 11, 12}}, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        const SideIndex index = SideIndex::make(c.polygons);
        EXPECT_EQ(testing::band_lists(index), c.bands) << c.name;
        EXPECT_EQ(index.y_min(), c.y_min) << c.name;
        EXPECT_EQ(index.band_height(), c.band_height) << c.name;
    }
}

TEST(SideIndex, ClassifiesTheUnitSquare) {
    const SideIndex index = SideIndex::make(std::vector{kSquare});
    const double tol = 1e-3;
    struct Case {
        Vec2 p;
        double tol;
        RegionSide side;
    };
    const Case cases[] = {
        {{0.5, 0.5}, tol, RegionSide::Inside},
        {{2, 2}, tol, RegionSide::Outside},
        {{1 + tol / 2, 0.5}, tol, RegionSide::Boundary},
        {{1 - tol / 2, 0.5}, tol, RegionSide::Boundary},
        {{1 + 2 * tol, 0.5}, tol, RegionSide::Outside},
        {{1 - 2 * tol, 0.5}, tol, RegionSide::Inside},
        {{1 + tol, 1 + tol}, tol, RegionSide::Outside},  // √2·tol from the corner
        {{0, 0}, 0.0, RegionSide::Boundary},             // a corner with no band
        {{0.5, 0}, 0.0, RegionSide::Boundary},
        {{0.5, 0.5}, 0.5, RegionSide::Boundary},  // exactly 0.5 from every side
        {{0.5, 0.5}, std::nan(""), RegionSide::Inside},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.side(c.p, c.tol), c.side) << c.p.x << ", " << c.p.y << " at " << c.tol;
}

TEST(SideIndex, NonZeroWindingIsInsideEitherWay) {
    const Polygon2 clockwise = polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    EXPECT_EQ(SideIndex::make(std::vector{clockwise}).side({0.5, 0.5}, 1e-3), RegionSide::Inside);
    // A square with a clockwise hole: the hole is outside, the ring inside.
    const Polygon2 outer = polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    const Polygon2 hole = polygon({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
    const SideIndex ring = SideIndex::make(std::vector{outer, hole});
    EXPECT_EQ(ring.side({2, 2}, 1e-3), RegionSide::Outside);
    EXPECT_EQ(ring.side({0.5, 2}, 1e-3), RegionSide::Inside);
    EXPECT_EQ(ring.side({1, 2}, 1e-3), RegionSide::Boundary);
    EXPECT_EQ(SideIndex::make({}).side({0, 0}, 1.0), RegionSide::Outside);
    const SideIndex standard;
    EXPECT_EQ(standard.side({0, 0}, 1.0), RegionSide::Outside);
    EXPECT_EQ(testing::band_lists(standard), testing::band_lists(SideIndex::make({})));
    EXPECT_EQ(standard.y_min(), kInf);
}

// Where p lies by a scan of every side of every polygon: what the index must answer.
RegionSide scanned_side(const std::vector<Polygon2>& polygons, Vec2 p, double tol) {
    bool near = false;
    std::int64_t winding = 0;
    for (const Polygon2& polygon : polygons) {
        winding += polygon.winding_number(p);
        for (const Segment2 s : polygon.segments()) near = near || tol >= side_distance(p, s);
    }
    return near ? RegionSide::Boundary : (winding != 0 ? RegionSide::Inside : RegionSide::Outside);
}

// The band index answers exactly what a scan of every side answers.
TEST(SideIndex, AgreesWithAScanOfEverySide) {
    std::vector<Vec2> star;
    for (int k = 0; k < 40; ++k) {
        const double a = k * std::numbers::pi / 20, r = k % 2 == 0 ? 3.0 : 1.0;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    const std::vector<Polygon2> polygons{polygon(star), polygon({{-0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}})};
    const SideIndex index = SideIndex::make(polygons);
    ASSERT_EQ(index.band_count(), 6u);
    const double tol = 0.05;
    int insides = 0, boundaries = 0;
    for (int i = -70; i <= 70; ++i) {
        for (int j = -70; j <= 70; ++j) {
            const Vec2 p{i * 0.045, j * 0.045};
            const RegionSide expected = scanned_side(polygons, p, tol);
            ASSERT_EQ(index.side(p, tol), expected) << p.x << ", " << p.y;
            insides += expected == RegionSide::Inside;
            boundaries += expected == RegionSide::Boundary;
        }
    }
    EXPECT_GT(insides, 1000);
    EXPECT_GT(boundaries, 1000);
}

// A comb whose teeth each run the whole height would put every side in every band: the index
// keeps one band instead and still answers what a scan of every side answers.
TEST(SideIndex, SidesReachingMostBandsKeepOneBand) {
    std::vector<Vec2> comb;
    for (int i = 0; i < 2001; ++i) comb.push_back({i * 1e-3, i % 2 == 0 ? 0.0 : 1.0});
    comb.push_back({2.0, 2.0});
    comb.push_back({0.0, 2.0});
    const Polygon2 teeth = polygon(comb);
    const SideIndex index = SideIndex::make(std::span(&teeth, 1));
    EXPECT_EQ(index.band_count(), 1u);
    EXPECT_EQ(index.band_height(), 0.0);
    const double tol = 1e-4;
    for (const Vec2 p : {Vec2{0.0005, 0.5}, Vec2{1.0, 1.5}, Vec2{2.5, 1.0}, Vec2{1.0, -0.5}, Vec2{0.001, 1.0},
                         Vec2{0.0015, 0.9999}}) {
        bool near = false;
        for (const Segment2 s : teeth.segments()) near = near || tol >= side_distance(p, s);
        const RegionSide expected = near ? RegionSide::Boundary
                                         : (teeth.winding_number(p) != 0 ? RegionSide::Inside : RegionSide::Outside);
        EXPECT_EQ(index.side(p, tol), expected) << p.x << ", " << p.y;
    }
    EXPECT_EQ(index.side({1.0, 1.5}, tol), RegionSide::Inside);
    EXPECT_EQ(index.side({2.5, 1.0}, tol), RegionSide::Outside);
}

TEST(SideIndex, SideDistance) {
    struct Case {
        Vec2 p;
        Segment2 s;
        double d;
    };
    const Case cases[] = {
        {{0.5, 2}, {{0, 0}, {1, 0}}, 2.0},   // over the middle
        {{-3, 4}, {{0, 0}, {1, 0}}, 5.0},    // past the start
        {{4, 4}, {{0, 0}, {1, 0}}, 5.0},     // past the end
        {{3, 4}, {{0, 0}, {0, 0}}, 5.0},     // a point side
        {{0.25, 0}, {{0, 0}, {1, 0}}, 0.0},  // on it
    };
    for (const Case& c : cases) EXPECT_EQ(side_distance(c.p, c.s), c.d) << c.p.x << ", " << c.p.y;
}

// A square with an n x n grid of round holes of 512 sides each, a face's domain in small.
std::vector<Polygon2> holed_square(int n) {
    const double side = 2.0 * n + 2.0;
    std::vector<Polygon2> polygons{polygon({{0, 0}, {side, 0}, {side, side}, {0, side}})};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            std::vector<Vec2> hole;
            for (int k = 0; k < 512; ++k) {
                const double a = -k * std::numbers::pi / 256;
                hole.push_back({2.0 + 2 * i + 0.5 * std::cos(a), 2.0 + 2 * j + 0.5 * std::sin(a)});
            }
            polygons.push_back(polygon(std::move(hole)));
        }
    return polygons;
}

// Bands are filed in a fixed few blocks, however many there are: one block a band cost a face
// with hundreds of holes (hundreds of thousands of bands) more than the filing itself.
TEST(SideIndex, FilesItsBandsInAFixedFewBlocksWhateverTheirNumber) {
#if !NORVE_COUNTING_NEW
    GTEST_SKIP() << "the address sanitizer keeps its own operator new";
#else
    for (const int n : {1, 4, 12}) {
        const std::vector<Polygon2> polygons = holed_square(n);
        const long before = norve::testing::failing_new::allocations_made;
        const SideIndex index = SideIndex::make(polygons);
        const long made = norve::testing::failing_new::allocations_made - before;
        ASSERT_EQ(index.sides().size(), 4u + 512u * n * n) << n;
        ASSERT_GT(index.band_height(), 0.0) << n;  // about a band per eight sides
        // The sides, the bands' starts (and the one empty band it starts from), their entries.
        EXPECT_LE(made, 4) << n << " x " << n << " holes";
    }
#endif
}

// A face of many finely chorded holes, where two sides cross every height of a hole, keeps a
// band per eight sides however far its sides climb, and the index answers what a scan of every
// side answers, on the rims and between them.
TEST(SideIndex, ManyFinelyChordedHolesKeepABandPerEightSides) {
    const std::vector<Polygon2> polygons = holed_square(16);
    const SideIndex index = SideIndex::make(polygons);
    const std::size_t n = index.sides().size();
    ASSERT_EQ(n, 4u + 512u * 256u);
    EXPECT_EQ(index.band_count(), n / 8 + 1);
    EXPECT_EQ(index.band_height(), 34.0 / static_cast<double>(n / 8 + 1));
    const double tol = 1e-3;
    std::vector<Vec2> points;
    for (int i = 0; i < 23; ++i)
        for (int j = 0; j < 7; ++j) points.push_back({0.3 + 1.47 * i, 0.2 + 4.9 * j});
    for (int k = 0; k < 40; ++k) {
        const double a = 0.37 * k, r = 0.5 + (k % 3 - 1) * 0.7 * tol;
        points.push_back({2.0 + 2 * (k % 16) + r * std::cos(a), 2.0 + 2 * (k / 3) + r * std::sin(a)});
    }
    int sides[3] = {0, 0, 0};
    for (const Vec2 p : points) {
        const RegionSide expected = scanned_side(polygons, p, tol);
        ASSERT_EQ(index.side(p, tol), expected) << p.x << ", " << p.y;
        ++sides[static_cast<int>(expected)];
    }
    EXPECT_GT(sides[static_cast<int>(RegionSide::Inside)], 20);
    EXPECT_GT(sides[static_cast<int>(RegionSide::Outside)], 5);
    EXPECT_GT(sides[static_cast<int>(RegionSide::Boundary)], 20);
}

// A square with a 10 x 10 grid of round holes, 51,204 sides: a metered build asks the poll every
// few thousand sides it files, gives the index the unmetered build gives, charges no step, and
// ends at whichever ask stops it with that interruption.
TEST(SideIndex, AMeteredBuildAsksThePollAsItFilesTheSides) {
    const std::vector<Polygon2> polygons = holed_square(10);
    const SideIndex want = SideIndex::make(polygons);
    std::uint64_t asked = 0, stop_from = 0;
    auto poll = [&] { return stop_from != 0 && ++asked >= stop_from; };
    math::Meter counting(std::nullopt, math::Poll(poll));
    const auto made = SideIndex::make(polygons, counting);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->sides(), want.sides());
    EXPECT_EQ(testing::band_lists(*made), testing::band_lists(want));
    EXPECT_EQ(made->band_height(), want.band_height());
    EXPECT_EQ(counting.count(), 0u);
    // Filing the sides, counting the bands' entries and filling them: three passes over the sides.
    stop_from = std::numeric_limits<std::uint64_t>::max();
    math::Meter all_asks(std::nullopt, math::Poll(poll));
    ASSERT_TRUE(SideIndex::make(polygons, all_asks));
    const std::uint64_t all = asked;
    EXPECT_GE(all, 3u * 51204u / 4096u);
    for (std::uint64_t k = 1; k <= all; ++k) {
        asked = 0;
        stop_from = k;
        math::Meter meter(std::nullopt, math::Poll(poll));
        const auto stopped = SideIndex::make(polygons, meter);
        ASSERT_FALSE(stopped) << "stopped at ask " << k;
        EXPECT_EQ(stopped.error(), (math::Interrupted{0, math::StopCause::Poll})) << "stopped at ask " << k;
        EXPECT_EQ(asked, k) << "asked again after the stop at ask " << k;
    }
}

}  // namespace
}  // namespace norve::geom::region
