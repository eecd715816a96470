/*
 * Checks where surface_grid places the breaks for integrating over a surface. inner holds the
 * breaks in u for the inner integral, and lines holds the u and v lines at which boundary pieces
 * are split. The analytic kinds leave lines empty, while a NURBS surface takes both from its
 * knots, with inner equal to its u lines.
 */
#include "geom/region/integral/grid.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;

TEST(SurfaceGrid, AnalyticKindsBreakAtTurnsInU) {
    const Breaks quarters{2 * kPi, {0, kPi / 2, kPi, 3 * kPi / 2}};
    // The elliptic cylinder gets panels of π/8, four times as fine as the quarter turns. The list
    // stops at 15π/8, since 2π is 0 repeated by the period.
    std::vector<double> sixteenths;
    for (int k = 0; k < 16; ++k) sixteenths.push_back(k * kPi / 8);
    struct Case {
        const char* name;
        Surface surface;
        Breaks inner;
    };
    const Case cases[] = {
        {"plane", Plane{}, Breaks{}},
        {"cylinder", Cylinder{math::Frame::world(), 2}, quarters},
        {"elliptic cylinder", EllipticCylinder{math::Frame::world(), 3, 1}, Breaks{2 * kPi, sixteenths}},
        {"cone", Cone{math::Frame::world(), 1, 0.3}, quarters},
        {"sphere", Sphere{math::Frame::world(), 1}, quarters},
        {"torus", Torus{math::Frame::world(), 3, 1}, quarters},
    };
    for (const Case& c : cases) {
        const Grid g = surface_grid(c.surface);
        EXPECT_EQ(g.inner, c.inner) << c.name;
        // With both sets empty, the boundary pieces are not split at surface lines.
        EXPECT_TRUE(g.lines[0].empty()) << c.name;
        EXPECT_TRUE(g.lines[1].empty()) << c.name;
    }
    const Grid elliptic = surface_grid(EllipticCylinder{math::Frame::world(), 3, 1});
    EXPECT_EQ(elliptic.inner.values.size(), 16u);
    EXPECT_EQ(elliptic.inner.values[1], kPi / 8);
    EXPECT_EQ(elliptic.inner.values[15], 15 * kPi / 8);
}

// The first and last control rows of the ring coincide, so u closes and its period is the knot
// span, 3 − 0. Repeated knots count once, yet 0 and 3 both stay although they are one line on the
// closed surface.
TEST(SurfaceGrid, NurbsBreaksAtItsKnotsAndClosesWhereTheSurfaceDoes) {
    // A ring closed in u over clamped knots (closure 3), straight in v.
    const nurbs::NurbsSurface ring =
        nurbs::NurbsSurface::make(
            {1, 1}, {std::vector<double>{0, 0, 1, 2, 3, 3}, std::vector<double>{0, 0, 1, 1}},
            {{1, 0, 0}, {1, 0, 1}, {0, 1, 0}, {0, 1, 1}, {-1, 0, 0}, {-1, 0, 1}, {1, 0, 0}, {1, 0, 1}},
            std::vector<double>(8, 1))
            .value();
    const Grid g = surface_grid(ring);
    EXPECT_EQ(g.lines[0], (Breaks{3.0, {0, 1, 2, 3}}));
    EXPECT_EQ(g.lines[1], (Breaks{std::nullopt, {0, 1}}));
    EXPECT_EQ(g.inner, g.lines[0]);

    // The u ends lie apart, at x = 0 and x = 3, so there is no period. The knot at 0.5 is the one
    // interior break.
    const nurbs::NurbsSurface patch =
        nurbs::NurbsSurface::make({2, 1}, {std::vector<double>{0, 0, 0, 0.5, 1, 1, 1}, std::vector<double>{-1, -1, 2, 2}},
                                  {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 1}, {2, 1, 1}, {3, 0, 0}, {3, 1, 0}},
                                  std::vector<double>(8, 1))
            .value();
    const Grid open = surface_grid(patch);
    EXPECT_EQ(open.lines[0], (Breaks{std::nullopt, {0, 0.5, 1}}));
    EXPECT_EQ(open.lines[1], (Breaks{std::nullopt, {-1, 2}}));
    EXPECT_EQ(open.inner, open.lines[0]);
}

}  // namespace
}  // namespace norve::geom::region
