#include "geom/region/interior_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "geom/region/side_index.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;

Polygon2 polygon(std::vector<Vec2> points) { return Polygon2(std::move(points), {}, 0.0); }

const Polygon2 kSquare = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
const Polygon2 kOuter = polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
const Polygon2 kHole = polygon({{1, 1}, {1, 3}, {3, 3}, {3, 1}});

TEST(InteriorPoint, KeepsClearOfTheSides) {
    struct Case {
        const char* name;
        std::vector<Polygon2> polygons;
        double tol;
        std::optional<Vec2> point;
    };
    const Case cases[] = {
        {"unit square at 0.1", {kSquare}, 0.1, Vec2{0.5, 0.5}},
        {"unit square just under 0.5", {kSquare}, 0.4999, Vec2{0.5, 0.5}},
        {"unit square at 0.5: exactly 0.5 from the sides", {kSquare}, 0.5, std::nullopt},
        {"unit square above 0.5", {kSquare}, 0.75, std::nullopt},
        {"clockwise square", {polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}})}, 0.1, Vec2{0.5, 0.5}},
        // Middle line y = 2 first: gaps (0, 1) and (3, 4) tie in width, the lower x wins.
        {"ring: the middle line", {kOuter, kHole}, 0.1, Vec2{0.5, 2}},
        // Every line's best gap is exactly 0.5 from a side.
        {"ring too narrow", {kOuter, kHole}, 0.5, std::nullopt},
        {"no polygons", {}, 0.1, std::nullopt},
        {"only degenerate sides", {polygon({{1, 1}, {1, 1}})}, 0.1, std::nullopt},
        // Vertex heights 0, 1, 3 (middle 1.5): the line y = 2 comes before y = 0.5, although
        // the region is wider on the lower line.
        {"L shape", {polygon({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}})}, 0.1, Vec2{0.5, 2}},
        {"L shape, both arms too narrow", {polygon({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}})}, 0.5,
         std::nullopt},
        {"L shape, lower arm wide enough", {polygon({{0, 0}, {4, 0}, {4, 1.2}, {1, 1.2}, {1, 3}, {0, 3}})}, 0.55,
         Vec2{2, 0.6}},
        // Full scans when a side is not finite: the NaN side is never farther than tol.
        {"NaN point", {kSquare, polygon({{5, 5}, {kNaN, 6}, {6, 6}})}, 0.1, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Vec2> got = interior_point(c.polygons, c.tol);
        ASSERT_EQ(got.has_value(), c.point.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(*got, *c.point) << c.name;
        }
    }
}

std::vector<Segment2> sides_of(const std::vector<Polygon2>& polygons) {
    std::vector<Segment2> out;
    for (const Polygon2& p : polygons)
        for (const Segment2 s : p.segments()) out.push_back(s);
    return out;
}

TEST(SpanMiddle, WidestWindingGapClearOfTheSides) {
    const std::vector<Polygon2> ring{kOuter, kHole};
    const std::vector<Segment2> sides = sides_of(ring);
    struct Case {
        const char* name;
        double y, tol;
        std::optional<Vec2> point;
    };
    const Case cases[] = {
        {"through the hole", 2, 0.1, Vec2{0.5, 2}},
        {"below the hole", 0.5, 0.1, Vec2{2, 0.5}},
        {"below the hole, too close", 0.5, 0.5, std::nullopt},
        {"above everything", 5, 0.1, std::nullopt},
        // The widest gap, under the hole's bottom side, winds 0 there.
        {"on the hole's bottom", 1, 0.1, Vec2{0.5, 1}},
    };
    for (const Case& c : cases) {
        const std::optional<Vec2> got = span_middle(ring, sides, c.y, c.tol);
        ASSERT_EQ(got.has_value(), c.point.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(*got, *c.point) << c.name;
        }
    }
}

// Over many sides (several bands) the answer is a point of the region clear of every side, and
// the full scan of its line finds the same point.
TEST(InteriorPoint, ManySidesAgreeWithTheFullScan) {
    std::vector<Vec2> gear, hole;
    for (int k = 0; k < 96; ++k) {
        const double a = k * std::numbers::pi / 48, r = k % 4 < 2 ? 3.0 : 2.5;
        gear.push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (int k = 0; k < 30; ++k) {
        const double a = -k * std::numbers::pi / 15;
        hole.push_back({1.5 * std::cos(a) + 0.2, 1.5 * std::sin(a)});
    }
    const std::vector<Polygon2> polygons{polygon(gear), polygon(hole)};
    const std::vector<Segment2> sides = sides_of(polygons);
    for (const double tol : {0.01, 0.2, 0.4}) {
        const std::optional<Vec2> p = interior_point(polygons, tol);
        ASSERT_TRUE(p) << tol;
        EXPECT_NE(polygons[0].winding_number(*p) + polygons[1].winding_number(*p), 0) << tol;
        for (const Segment2& s : sides) EXPECT_GT(side_distance(*p, s), tol) << tol;
        EXPECT_EQ(span_middle(polygons, sides, p->y, tol), p) << tol;
    }
    EXPECT_FALSE(interior_point(polygons, 1.0));
}

}  // namespace
}  // namespace norve::geom::region
