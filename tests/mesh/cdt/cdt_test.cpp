#include "mesh/cdt/cdt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/ieee.h"
#include "support/mesh/cdt_inputs.h"
#include "support/numbers.h"

namespace norve::mesh::cdt {
namespace NORVE_TEST_NAMESPACE {

using testing::loop;
using testing::Region;
using Triangles = std::vector<std::array<std::size_t, 3>>;

using norve::testing::numbers::kNaN;
using norve::platform::kInf;

std::expected<Triangulation2, CdtError> run(const Region& region) {
    math::Meter meter;
    return triangulate_metered(region.polygons, region.interior, meter);
}

Region square_with_inner(bool inner_counter_clockwise) {
    std::vector<Vec2> inner{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    if (!inner_counter_clockwise) inner = testing::reversed(inner);
    return Region{{loop({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), loop(inner)}, {}, 1};
}

TEST(BitReversal, SpreadsConsecutiveIndices) {
    struct Case {
        std::size_t n;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {0, {}},
        {1, {0}},
        {2, {0, 1}},
        {3, {0, 2, 1}},
        {5, {0, 4, 2, 1, 3}},
        {8, {0, 4, 2, 6, 1, 5, 3, 7}},
        {11, {0, 8, 4, 2, 10, 6, 1, 9, 5, 3, 7}},
    };
    for (const auto& c : cases) EXPECT_EQ(bit_reversal(c.n), c.order) << "n = " << c.n;
}

TEST(BitReversal, ListsEveryIndexOnce) {
    for (const std::size_t n : {100u, 1000u, 1025u}) {
        auto order = bit_reversal(n);
        std::sort(order.begin(), order.end());
        std::vector<std::size_t> all(n);
        for (std::size_t i = 0; i < n; ++i) all[i] = i;
        EXPECT_EQ(order, all) << "n = " << n;
    }
}

TEST(Triangulate, NoInputGivesNoTriangles) {
    const auto result = run(Region{});
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_TRUE(result->triangles.empty());
    EXPECT_TRUE(result->points.empty());
    EXPECT_EQ(result->starts, (std::vector<std::size_t>{0}));
}

TEST(Triangulate, InteriorPointsAloneGiveNoTriangles) {
    const auto result = run(Region{{}, {{0, 0}, {1, 0}, {0, 1}}, 0});
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_TRUE(result->triangles.empty());
    EXPECT_EQ(result->points.size(), 3u);
    EXPECT_EQ(result->starts, (std::vector<std::size_t>{0}));
}

TEST(Triangulate, ATriangleInEitherDirection) {
    struct Case {
        std::vector<Vec2> points;
        Triangles expected;
    };
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}},
        // Clockwise: winding -1 inside, still non-zero; listed counter-clockwise.
        {{{0, 0}, {0, 1}, {1, 0}}, {{0, 2, 1}}},
        {{{5, 5}, {-3, 2}, {7, -1}}, {{0, 1, 2}}},
    };
    for (const auto& c : cases) {
        const auto result = run(Region{{loop(c.points)}, {}, 0});
        ASSERT_TRUE(result.has_value()) << result.error().message();
        EXPECT_EQ(result->triangles, c.expected);
        EXPECT_EQ(result->starts, (std::vector<std::size_t>{0, 3}));
        EXPECT_EQ(result->points, c.points);
    }
}

TEST(Triangulate, CocircularSquareGivesTwoTrianglesOnOneDiagonal) {
    const Region square{{loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}})}, {}, 0};
    const auto result = run(square);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    auto sorted = result->triangles;
    std::sort(sorted.begin(), sorted.end());
    const Triangles one{{0, 1, 2}, {0, 2, 3}}, other{{0, 1, 3}, {1, 2, 3}};
    EXPECT_TRUE(sorted == one || sorted == other);
    EXPECT_DOUBLE_EQ(testing::expect_cdt(square, *result), 1.0);
    // The in-circle zero never flips, so the order of insertion alone decides, on every run.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run(square)->triangles, result->triangles);
}

TEST(Triangulate, ConvexPolygonGivesItsUniqueDelaunayTriangles) {
    // Each Delaunay triangle's circle has the other two points strictly outside, so the
    // triangulation is unique (though 0, 1, 2, 4 are cocircular).
    const Region pentagon{{loop({{0, 0}, {4, 0}, {5, 3}, {2, 5}, {-1, 3}})}, {}, 0};
    const auto result = run(pentagon);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    auto sorted = result->triangles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Triangles{{0, 1, 3}, {0, 3, 4}, {1, 2, 3}}));
    testing::expect_cdt(pentagon, *result);
}

TEST(Triangulate, HolesStayEmptyAndIslandsCount) {
    struct Case {
        bool inner_counter_clockwise;
        std::size_t triangles;
        double area;
    };
    // Clockwise inner square: an annulus of 8 triangles. Counter-clockwise: winding 2 inside,
    // so its two triangles join the result.
    const Case cases[] = {{false, 8, 12.0}, {true, 10, 16.0}};
    for (const auto& c : cases) {
        const Region region = square_with_inner(c.inner_counter_clockwise);
        const auto result = run(region);
        ASSERT_TRUE(result.has_value()) << result.error().message();
        EXPECT_EQ(result->triangles.size(), c.triangles);
        EXPECT_EQ(testing::expect_cdt(region, *result), c.area);
        EXPECT_EQ(result->starts, (std::vector<std::size_t>{0, 4, 8}));
        std::size_t inside_inner = 0;
        for (const auto& t : result->triangles) inside_inner += t[0] >= 4;
        EXPECT_EQ(inside_inner, c.inner_counter_clockwise ? 2u : 0u);
    }
}

TEST(Triangulate, RefusesBadInputWithItsName) {
    const auto square = [] { return loop({{0, 0}, {2, 0}, {2, 2}, {0, 2}}); };
    struct Case {
        const char* what;
        Region region;
        std::string message;
    };
    const Case cases[] = {
        {"two equal points", {{loop({{0, 0}, {0, 0}, {1, 1}})}, {}, 0},
         "polygon 0 has 2 distinct points, fewer than three"},
        {"one point", {{square(), loop({{5, 5}})}, {}, 0}, "polygon 1 has 1 distinct points, fewer than three"},
        {"no points", {{loop({})}, {}, 0}, "polygon 0 has 0 distinct points, fewer than three"},
        // 0.0 and -0.0 are distinct points, which then meet where they are inserted.
        {"signed zeros", {{loop({{0, 0}, {-0.0, 0}, {1, 1}})}, {}, 0},
         "polygon 0 point 0 and polygon 0 point 1 are the same point"},
        {"finiteness before the count", {{loop({{0, 0}, {0, 0}, {kNaN, 0}})}, {}, 0},
         "polygon 0 point 2 is not finite"},
        {"polygons in order", {{loop({{0, 0}, {0, 0}, {1, 1}}), loop({{0, 0}, {1, 0}, {kInf, 1}})}, {}, 0},
         "polygon 0 has 2 distinct points, fewer than three"},
        {"a later polygon", {{square(), loop({{3, 3}, {4, 3}, {kNaN, kNaN}})}, {}, 0},
         "polygon 1 point 2 is not finite"},
        {"an interior point", {{square()}, {{1, 1}, {1, -kInf}}, 0}, "interior point 1 is not finite"},
        {"overflowing bounding triangle", {{loop({{1e308, 0}, {-1e308, 0}, {0, 1}})}, {}, 0},
         "polygon 0 point 0 is not finite"},
        {"overflowing, interior only", {{}, {{0, 1e308}, {0, -1e308}}, 0}, "interior point 0 is not finite"},
        {"interior point on segment 2", {{square()}, {{1, 2}}, 0}, "interior point 0 lies on polygon 0 segment 2"},
        {"interior point on a corner", {{square()}, {{0.5, 0.5}, {0, 2}}, 0},
         "polygon 0 point 3 and interior point 1 are the same point"},
        {"interior points at one place", {{square()}, {{1, 1}, {1, 1}}, 0},
         "interior point 0 and interior point 1 are the same point"},
        {"loop point on a segment", {{loop({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), loop({{2, 0}, {3, 1}, {2, 1}})}, {}, 0},
         "polygon 1 point 0 lies on polygon 0 segment 0"},
        {"crossing loops", {{square(), loop({{1, 1}, {3, 1}, {3, 1.5}})}, {}, 0},
         "polygon 1 segment 0 crosses polygon 0 segment 1"},
    };
    for (const auto& c : cases) {
        const auto result = run(c.region);
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error().message(), c.message) << c.what;
    }
}

TEST(Triangulate, SharedPointIsNamedInInsertionOrder) {
    // Points 0..2 and 3..5 are inserted in the order 0, 4, 2, 1, 5, 3.
    struct Case {
        std::vector<Vec2> second;
        CdtError expected;
    };
    const Case cases[] = {
        {{{1, 0}, {2, 1}, {2, -1}}, CdtError::SamePoint{VertexRef::Polygon{0, 1}, VertexRef::Polygon{1, 0}}},
        {{{2, 1}, {1, 0}, {2, -1}}, CdtError::SamePoint{VertexRef::Polygon{1, 1}, VertexRef::Polygon{0, 1}}},
    };
    for (const auto& c : cases) {
        const auto result = run(Region{{loop({{0, 0}, {1, 0}, {0, 1}}), loop(c.second)}, {}, 0});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.expected) << result.error().message();
    }
}

TEST(Triangulate, CollinearLoopIsRefusedAtEveryScale) {
    // The closing segment passes through point 1: at ordinary scale, where the products of
    // coordinate differences underflow, and far from the origin with a zero extent in x.
    struct Case {
        std::vector<Vec2> points;
    };
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {2, 0}}},
        {{{0, 0}, {1e-170, 0}, {2e-170, 0}}},
        {{{0, 0}, {0, -1e-170}, {0, -2e-170}}},
        {{{1e300, 0}, {1e300, 1}, {1e300, 2}}},
    };
    for (const auto& c : cases) {
        const auto result = run(Region{{loop(c.points)}, {}, 0});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), "polygon 0 point 1 lies on polygon 0 segment 2")
            << c.points[1].x << " " << c.points[1].y;
    }
}

TEST(Triangulate, PointsFarFromTheOriginWithNoExtent) {
    // cx ± 6 rounds back to cx at 1e300; the bounding triangle grows until it holds the points.
    const auto result = run(Region{{}, {{1e300, 0}, {1e300, 0.5}}, 0});
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_TRUE(result->triangles.empty());

    const Region far{{loop({{1e300, 0}, {1e300 + 1e285, 0.5}, {1e300, 1}})}, {{1e300 + 3e284, 0.5}}, 0};
    const auto triangle = run(far);
    ASSERT_TRUE(triangle.has_value()) << triangle.error().message();
    EXPECT_EQ(triangle->triangles.size(), 3u);
    testing::expect_cdt(far, *triangle);
}

TEST(Triangulate, BoxCentreOverflowIsNotFinite) {
    // Close together but near the largest double: lo + hi overflows, so the bounding triangle's
    // centre is not finite and the first input point is named.
    const double big = 1.7e308, next = std::nextafter(big, kInf);
    const Region triangle{{loop({{big, 0}, {next, 0.5}, {big, 1}})}, {}, 0};
    const Region loose{{}, {{big, 0}, {big, 1}}, 0};
    const auto first = run(triangle), second = run(loose);
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error(), CdtError(CdtError::NonFinite{VertexRef::Polygon{0, 0}}));
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().message(), "interior point 0 is not finite");
}

TEST(Triangulate, MeterTicksBeforeEveryPointAndSegment) {
    // A triangle with one interior point: 3 point ticks, 3 segment ticks, 1 interior tick.
    const Region region{{loop({{0, 0}, {4, 0}, {0, 4}})}, {{1, 1}}, 0};
    struct Case {
        std::uint64_t budget;
        bool stops;
    };
    const Case cases[] = {{0, true}, {3, true}, {6, true}, {7, false}};
    for (const auto& c : cases) {
        math::Meter meter(c.budget);
        const auto result = triangulate_metered(region.polygons, region.interior, meter);
        EXPECT_EQ(result.has_value(), !c.stops) << "budget " << c.budget;
        if (c.stops) {
            EXPECT_EQ(result.error(), CdtError(math::Interrupted{c.budget, math::StopCause::Budget}));
            EXPECT_EQ(result.error().message(),
                      "interrupted: the budget of " + std::to_string(c.budget) + " steps is spent");
        }
        EXPECT_EQ(meter.count(), std::min<std::uint64_t>(c.budget, 7));
    }
}

// A strip whose lower side rises by 1e-200 a point: every in-circle test between its points
// needs big integers. That work ticks the meter beyond the tick of each step, so a budget bounds
// its time; the same strip with a flat side costs one tick a step.
TEST(Triangulate, WorkOfWidelySpreadPointsTicksTheMeter) {
    const auto strip = [](double rise) {
        std::vector<Vec2> points;
        const int n = 100;
        for (int k = 0; k <= n; ++k) points.push_back({6.0 * k / n, rise * k});
        for (int k = n; k >= 0; --k) points.push_back({6.0 * k / n, 5.0});
        return Region{{loop(points)}, {}, 0};
    };
    const Region flat = strip(0.0), spread = strip(1e-200);
    const std::uint64_t steps = 2 * flat.polygons[0].points().size();  // one per point and segment
    math::Meter plain;
    ASSERT_TRUE(triangulate_metered(flat.polygons, flat.interior, plain));
    EXPECT_EQ(plain.count(), steps);
    math::Meter heavy;
    const auto made = triangulate_metered(spread.polygons, spread.interior, heavy);
    ASSERT_TRUE(made);
    EXPECT_GT(heavy.count(), 4 * steps);
    // The charged ticks fall inside steps: a budget stops the run there.
    for (const std::uint64_t budget : {steps + 1, heavy.count() - 1}) {
        math::Meter meter(budget);
        const auto stopped = triangulate_metered(spread.polygons, spread.interior, meter);
        ASSERT_FALSE(stopped);
        EXPECT_EQ(stopped.error(), CdtError(math::Interrupted{budget, math::StopCause::Budget}));
    }
    math::Meter enough(heavy.count());
    const auto again = triangulate_metered(spread.polygons, spread.interior, enough);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *made);
}

TEST(Triangulate, PollStopsTheTriangulation) {
    int calls = 0;
    auto poll = [&] { return ++calls == 5; };
    math::Meter meter(std::nullopt, poll);
    const Region region{{loop({{0, 0}, {4, 0}, {4, 4}, {0, 4}})}, {}, 0};
    const auto result = triangulate_metered(region.polygons, region.interior, meter);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "interrupted by the caller's poll after 4 steps");
}

// Lattices: every unit square has four cocircular corners and every side runs through
// collinear points, the worst case for exact predicates and for the walk.
TEST(TriangulateProperties, LatticesWithAndWithoutAHole) {
    struct Case {
        bool hole;
        int size;
        double offset;  // added to every coordinate (exactly)
    };
    const Case cases[] = {{false, 8, 0.0}, {true, 8, 0.0}, {true, 9, 1099511627776.0}, {false, 12, -4096.0}};
    for (const auto& c : cases) {
        Region region;
        auto outer = testing::lattice_square(0, c.size);
        std::vector<Vec2> inner;
        if (c.hole) inner = testing::reversed(testing::lattice_square(3, 5));
        for (int x = 1; x < c.size; ++x)
            for (int y = 1; y < c.size; ++y)
                if (!c.hole || x < 3 || x > 5 || y < 3 || y > 5) region.interior.push_back({double(x), double(y)});
        const auto shift = [&](std::vector<Vec2>& points) {
            for (Vec2& p : points) p = {p.x + c.offset, p.y + c.offset};
        };
        shift(outer), shift(inner), shift(region.interior);
        region.polygons.push_back(loop(outer));
        if (c.hole) region.polygons.push_back(loop(inner)), region.holes = 1;
        const auto result = run(region);
        ASSERT_TRUE(result.has_value()) << result.error().message();
        const double area = double(c.size * c.size) - (c.hole ? 4.0 : 0.0);
        EXPECT_EQ(result->triangles.size(), std::size_t(2 * area)) << "size " << c.size;
        EXPECT_EQ(testing::expect_cdt(region, *result), area);
    }
}

TEST(TriangulateProperties, RandomRegionsWithHoles) {
    for (std::uint64_t seed = 1; seed <= 25; ++seed) {
        const Region region = testing::random_region(seed, 20 + 13 * seed, 4 * seed);
        const auto result = run(region);
        ASSERT_TRUE(result.has_value()) << "seed " << seed << ": " << result.error().message();
        std::size_t boundary = 0;
        for (const auto& p : region.polygons) boundary += p.points().size();
        // Euler: n boundary points, m inner points and h holes make n + 2m + 2h − 2 triangles.
        EXPECT_EQ(result->triangles.size(), boundary + 2 * region.interior.size() + 2 * region.holes - 2)
            << "seed " << seed;
        const double area = testing::expect_cdt(region, *result);
        EXPECT_NEAR(area, testing::region_area(region), 1e-9 * std::fabs(testing::region_area(region)))
            << "seed " << seed;
        // The same input gives the same triangles in the same order.
        EXPECT_EQ(run(region).value(), *result) << "seed " << seed;
    }
}

TEST(TriangulateProperties, ScalingByAPowerOfTwoChangesNothing) {
    // Every predicate, the bounding triangle and so every allocation are scale-free under an
    // exact scaling that keeps the extent at least 2.
    for (std::uint64_t seed = 3; seed <= 6; ++seed) {
        const Region region = testing::random_region(seed, 60, 30);
        const auto base = run(region);
        ASSERT_TRUE(base.has_value()) << base.error().message();
        for (const int exponent : {1, 40, 600}) {
            Region scaled = region;
            const auto scale = [&](std::vector<Vec2> points) {
                for (Vec2& p : points) p = {std::ldexp(p.x, exponent), std::ldexp(p.y, exponent)};
                return points;
            };
            for (auto& p : scaled.polygons) p = loop(scale(p.points()));
            scaled.interior = scale(scaled.interior);
            const auto result = run(scaled);
            ASSERT_TRUE(result.has_value()) << result.error().message();
            EXPECT_EQ(result->triangles, base->triangles) << "seed " << seed << " 2^" << exponent;
        }
    }
}

TEST(TriangulateProperties, DegenerateGridInputsFailOnlyAsInput) {
    // Small loops and points on a coarse grid: repeated points, points on segments, crossing
    // and collinear loops, at scales from 2^-1000 to 2^1000. Every refusal is an input error and
    // every triangulation passes the checks.
    std::size_t triangulated = 0;
    for (std::uint64_t seed = 0; seed < 1500; ++seed) {
        std::mt19937_64 rng(seed);
        const int grid = 2 + int(rng() % 12);
        const double scale = rng() % 4 == 0 ? std::ldexp(1.0, int(rng() % 2001) - 1000) : 1.0;
        std::uniform_int_distribution<int> coordinate(0, grid);
        const auto point = [&] { return Vec2{coordinate(rng) * scale, coordinate(rng) * scale}; };
        Region region;
        for (int k = int(rng() % 4); k > 0; --k) {
            std::vector<Vec2> points(3 + rng() % 6);
            for (Vec2& p : points) p = point();
            region.polygons.push_back(loop(points));
        }
        region.interior.resize(rng() % 6);
        for (Vec2& p : region.interior) p = point();
        const auto result = run(region);
        if (!result) {
            ASSERT_FALSE(result.error().is<CdtError::Internal>()) << "seed " << seed << ": " << result.error().message();
            continue;
        }
        ++triangulated;
        testing::expect_cdt(region, *result);
        ASSERT_FALSE(HasFailure()) << "seed " << seed;
    }
    EXPECT_GT(triangulated, 250u);
}

TEST(TriangulateProperties, AdversarialShapes) {
    std::vector<Region> regions;
    {
        // A comb: long thin teeth, whose segments cross many triangles when inserted.
        std::vector<Vec2> comb{{0, 0}, {41, 0}};
        for (int i = 20; i >= 0; --i) {
            comb.push_back({2.0 * i + 1, 40});
            comb.push_back({2.0 * i, 40});
            if (i > 0) comb.push_back({2.0 * i, 1}), comb.push_back({2.0 * i - 1, 1});
        }
        regions.push_back({{loop(comb)}, {}, 0});
    }
    {
        // A bottom side of points one ulp off the line, under a flat top.
        std::vector<Vec2> sliver;
        for (int i = 0; i <= 40; ++i) {
            const double y = (i % 2 == 0) ? 0.0 : std::nextafter(0.0, (i % 4 == 1) ? 1.0 : -1.0);
            sliver.push_back({double(i), y});
        }
        sliver.push_back({40, 1e-3});
        sliver.push_back({0, 1e-3});
        regions.push_back({{loop(sliver)}, {}, 0});
    }
    {
        // A regular 96-gon (nearly cocircular points) with its centre and a ring inside.
        std::vector<Vec2> ring;
        for (int i = 0; i < 96; ++i) ring.push_back({std::cos(i * M_PI / 48), std::sin(i * M_PI / 48)});
        Region r{{loop(ring)}, {{0, 0}}, 0};
        for (int i = 0; i < 24; ++i) r.interior.push_back({0.5 * std::cos(i * M_PI / 12), 0.5 * std::sin(i * M_PI / 12)});
        regions.push_back(r);
    }
    {
        // A square spiral corridor.
        const Vec2 axes[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        std::vector<Vec2> spiral;
        for (int i = 0; i < 24; ++i) spiral.push_back((2.0 + i) * axes[i % 4]);
        for (int i = 23; i >= 0; --i) spiral.push_back((1.0 + i) * axes[i % 4]);
        Region r{{loop(spiral)}, {}, 0};
        regions.push_back(r);
    }
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const auto result = run(regions[i]);
        ASSERT_TRUE(result.has_value()) << "shape " << i << ": " << result.error().message();
        const double area = testing::expect_cdt(regions[i], *result);
        const double expected = std::fabs(testing::region_area(regions[i]));
        EXPECT_NEAR(area, expected, 1e-9 * expected) << "shape " << i;
        EXPECT_EQ(run(regions[i]).value(), *result) << "shape " << i;
    }
}

}  // namespace
}  // namespace norve::mesh::cdt
