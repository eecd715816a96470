// The meeting sides of a large loop and the small loops inside its box, against every pair.
#include "geom/region/polygon2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "math/periodic.h"
#include "support/geom/polygon_sides.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using norve::geom::testing::every_pair;
using norve::geom::testing::ring;

// The square [0, 4]² with `per_side` points along each side: collinear vertices, so not convex.
std::vector<Vec2> dotted_square(int per_side) {
    std::vector<Vec2> points;
    const double step = 4.0 / per_side;
    for (int i = 0; i < per_side; ++i) points.push_back({i * step, 0});
    for (int i = 0; i < per_side; ++i) points.push_back({4, i * step});
    for (int i = 0; i < per_side; ++i) points.push_back({4 - i * step, 4});
    for (int i = 0; i < per_side; ++i) points.push_back({0, 4 - i * step});
    return points;
}

// Small loops in and about a rim's box: random triangles and quadrilaterals of three sizes,
// loops with a vertex on one of the rim's points, loops along the rim's sides and box, loops of
// no area (collinear points, repeated points, a single point), and a fine ring of more points
// than the rim within its box.
std::vector<std::vector<Vec2>> small_loops(const std::vector<Vec2>& rim, Vec2 lo, Vec2 hi, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto unit = [&] { return static_cast<double>(random()) / 4294967296.0; };
    std::vector<std::vector<Vec2>> loops;
    for (const double size : {1e-3, 0.05, 0.4})
        for (int k = 0; k < 60; ++k) {
            const Vec2 c{lo.x + (hi.x - lo.x) * unit(), lo.y + (hi.y - lo.y) * unit()};
            const int n = 3 + k % 2;
            const double turn = k % 3 == 0 ? -1 : 1, start = math::kTwoPi * unit();
            std::vector<Vec2> loop;
            for (int i = 0; i < n; ++i) {
                const double a = start + turn * math::kTwoPi * i / n;
                loop.push_back({c.x + size * std::cos(a), c.y + size * std::sin(a)});
            }
            loops.push_back(loop);
        }
    // A vertex on a rim point, the loop pointing in, out or along the rim.
    for (std::size_t i = 0; i < rim.size(); i += rim.size() / 13 + 1) {
        const Vec2 p = rim[i], q = rim[(i + 1) % rim.size()];
        const Vec2 centre{0.5 * lo.x + 0.5 * hi.x, 0.5 * lo.y + 0.5 * hi.y};
        const Vec2 in{0.1 * (centre.x - p.x), 0.1 * (centre.y - p.y)};
        loops.push_back({p, {p.x + in.x + 0.05, p.y + in.y}, {p.x + in.x, p.y + in.y + 0.05}});
        loops.push_back({p, {p.x - in.x, p.y - in.y + 0.05}, {p.x - in.x + 0.05, p.y - in.y}});
        loops.push_back({p, q, {p.x + in.x, p.y + in.y}});
        // Collinear points on a chord from the rim point inwards: a loop of no area.
        loops.push_back({p, {p.x + in.x, p.y + in.y}, {p.x + 2 * in.x, p.y + 2 * in.y}});
        // The rim point repeated, a degenerate side.
        loops.push_back({p, p, {p.x + in.x, p.y + in.y}, {p.x + in.x + 0.01, p.y + in.y}});
    }
    // Along the box's sides: a box edge shared, and a loop with a side on the box's left edge.
    loops.push_back({{lo.x, lo.y}, {lo.x + 0.5, lo.y}, {lo.x + 0.5, lo.y + 0.5}, {lo.x, lo.y + 0.5}});
    const double mid_y = 0.5 * lo.y + 0.5 * hi.y;
    loops.push_back({{lo.x, mid_y}, {lo.x + 0.2, mid_y}, {lo.x, mid_y + 0.3}});
    loops.push_back({{hi.x - 0.3, hi.y - 0.3}, {hi.x, hi.y - 0.3}, {hi.x, hi.y}, {hi.x - 0.3, hi.y}});
    loops.push_back({{lo.x, lo.y}, {hi.x, hi.y}});
    loops.push_back({{0.5 * lo.x + 0.5 * hi.x, 0.5 * lo.y + 0.5 * hi.y}});
    loops.push_back(ring({0.5 * lo.x + 0.5 * hi.x, 0.5 * lo.y + 0.5 * hi.y}, 0.25 * (hi.x - lo.x), 300, 1));
    loops.push_back(ring({0.5 * lo.x + 0.5 * hi.x, 0.5 * lo.y + 0.5 * hi.y}, 0.5 * (hi.x - lo.x), 300, -1));
    return loops;
}

TEST(SweptSides, SmallLoopsInALargeLoopsBoxMeetItWhereEveryPairOfSidesSays) {
    struct Rim {
        const char* name;
        std::vector<Vec2> points;
    };
    const Rim rims[] = {
        {"ring of many runs", ring({0, 0}, 1, 200, 1)},
        {"clockwise ring", ring({3, -2}, 2, 97, -1)},
        {"dotted square", dotted_square(40)},
        {"square of four points", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
    };
    std::uint32_t seed = 7;
    std::size_t meeting = 0, apart = 0;
    for (const Rim& rim : rims) {
        const Polygon2 large(rim.points, {}, 0.0);
        const SweptSides swept_large(large);
        for (const std::vector<Vec2>& points : small_loops(rim.points, swept_large.lo(), swept_large.hi(), seed++)) {
            const Polygon2 small(points, {}, 0.0);
            const SweptSides swept_small(small);
            const std::vector<SidePair> expected = every_pair(large, small);
            std::vector<SidePair> flipped = every_pair(small, large);
            const std::string name = std::string(rim.name) + " with a loop at " + std::to_string(points[0].x) + ", " +
                                     std::to_string(points[0].y) + " of " + std::to_string(points.size());
            EXPECT_EQ(swept_large.intersections(swept_small), expected) << name;
            EXPECT_EQ(swept_small.intersections(swept_large), flipped) << name;
            EXPECT_EQ(swept_large.meets(swept_small), !expected.empty()) << name;
            EXPECT_EQ(swept_small.meets(swept_large), !expected.empty()) << name;
            (expected.empty() ? apart : meeting) += 1;
        }
    }
    // Both answers come up often.
    EXPECT_GT(meeting, 100u);
    EXPECT_GT(apart, 100u);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::geom::region
