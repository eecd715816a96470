// A polygon's sides in runs (`SideRuns`): the winding number and the sides meeting a box, as
// every side gives them, over long polygons with repeats, NaN points and turns wound many times.
#include "geom/region/polygon2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "support/geom/polygon_sides.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using namespace norve::geom::testing;
using norve::testing::numbers::kNaN;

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


}  // namespace
}  // namespace norve::geom::region
