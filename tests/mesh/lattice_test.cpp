// tests/mesh/lattice_test.cpp
#include "mesh/lattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/ieee.h"

namespace norve::mesh {
namespace NORVE_TEST_NAMESPACE {

using geom::ParamBox;
using geom::region::Polygon2;
using platform::Vec2;

using norve::platform::kInf;
const topo::FaceId kFace{3, 0};

Polygon2 rectangle(double u0, double v0, double u1, double v1, bool clockwise = false) {
    std::vector<Vec2> p{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    if (clockwise) std::reverse(p.begin(), p.end());
    return Polygon2::from_points(p);
}

TEST(InteriorGrid, FillsTheBoxInsideItsBorderLines) {
    const std::vector<Polygon2> square{rectangle(0, 0, 10, 10)};
    const auto points = interior_grid(kFace, square, ParamBox{{0, 10}, {0, 10}}, 1, 1);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 81u);
    // u outer, v inner.
    EXPECT_EQ(points->front(), (Vec2{1, 1}));
    EXPECT_EQ((*points)[1], (Vec2{1, 2}));
    EXPECT_EQ((*points)[9], (Vec2{2, 1}));
    EXPECT_EQ(points->back(), (Vec2{9, 9}));
}

TEST(InteriorGrid, LeavesOutPointsOnSidesAndInHoles) {
    // Sides at u = 5 and along the hole's border pass through lattice points; the hole (2, 2)-(4, 4)
    // has winding 0 inside.
    const std::vector<Polygon2> loops{rectangle(0, 0, 5, 10), rectangle(2, 2, 4, 4, true)};
    const auto points = interior_grid(kFace, loops, ParamBox{{0, 10}, {0, 10}}, 1, 1);
    ASSERT_TRUE(points);
    // Columns u = 1 … 4 inside the outer loop, 9 points each, less the hole's closed 3 × 3.
    EXPECT_EQ(points->size(), 4u * 9u - 9u);
    for (const Vec2 p : *points) {
        EXPECT_LT(p.x, 5.0);
        EXPECT_FALSE(p.x >= 2 && p.x <= 4 && p.y >= 2 && p.y <= 4) << p.x << " " << p.y;
    }
}

TEST(InteriorGrid, DegenerateInputsGiveNoPoints) {
    // An infinite quotient (1e300 / 1e-10) is a degenerate input too, not a huge lattice.
    const std::vector<Polygon2> square{rectangle(0, 0, 10, 10)};
    struct Case { ParamBox box; double du, dv; };
    const Case cases[] = {
        {{{0, 10}, {0, 10}}, 0, 1},       {{{0, 10}, {0, 10}}, 1, 0},
        {{{0, 10}, {0, 10}}, NAN, 1},     {{{0, 10}, {0, 10}}, -1, 1},
        {{{0, 10}, {0, 10}}, kInf, 1},    {{{0, 10}, {0, 10}}, 1, kInf},
        {{{10, 0}, {0, 10}}, 1, 1},       {{{0, 0}, {0, 10}}, 1, 1},
        {{{-kInf, kInf}, {0, 10}}, 1, 1}, {{{0, 10}, {0, NAN}}, 1, 1},
        {{{0, 10}, {0, 10}}, 1e-320, 1},  {{{0, 1e300}, {0, 10}}, 1e-10, 1},
    };
    for (const Case& c : cases) {
        const auto points = interior_grid(kFace, square, c.box, c.du, c.dv);
        ASSERT_TRUE(points) << c.du << " " << c.dv;
        EXPECT_TRUE(points->empty()) << c.du << " " << c.dv;
    }
    const auto none = interior_grid(kFace, {}, ParamBox{{0, 10}, {0, 10}}, 1, 1);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(InteriorGrid, RefusesALatticeAboveTwoToTheTwenty) {
    struct Case { ParamBox box; double du, dv; std::uint64_t size; };
    const Case cases[] = {
        {{{0, 1048577}, {0, 1}}, 1, kInf, 1048577},
        {{{0, 1}, {0, 1048577}}, 2, 1, 1048577},
        {{{0, 1025}, {0, 1024}}, 1, 1, 1049600},
        {{{0, 1e30}, {0, 1e30}}, 1e-10, 1e-10, std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : cases) {
        const auto points = interior_grid(kFace, {}, c.box, c.du, c.dv);
        ASSERT_FALSE(points) << c.size;
        const auto* grid = points.error().get_if<MeshError::GridTooLarge>();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->points, c.size);
        EXPECT_EQ(points.error().message(), "f3's interior lattice would need " + std::to_string(c.size) + " points");
    }
    EXPECT_TRUE(interior_grid(kFace, {}, ParamBox{{0, 1048576}, {0, 1}}, 1, kInf));
    EXPECT_TRUE(interior_grid(kFace, {}, ParamBox{{0, 1024}, {0, 1024}}, 1, 1));
}

TEST(SaturatingCount, CutsAndSaturates) {
    struct Case { double x; std::uint64_t n; };
    const Case cases[] = {
        {0.0, 0}, {-3.0, 0}, {NAN, 0}, {2.9, 2}, {0x1p63, std::uint64_t{1} << 63},
        {0x1p64, std::numeric_limits<std::uint64_t>::max()}, {kInf, std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(saturating_count(c.x), c.n) << c.x;
}

geom::Surface cone(double radius, double half_angle) {
    return geom::Surface(geom::Cone{math::Frame::world(), radius, half_angle});
}

// The ring's u count at distance rho from the axis: the cone's chord step there.
std::uint64_t ring_count(double rho, double chord, double half_angle) {
    return static_cast<std::uint64_t>(
        std::ceil(2 * std::numbers::pi / std::sqrt(8 * chord / (std::cos(half_angle) * rho))));
}

TEST(ConeRings, HalveTowardTheApexDownToTheNearerRadius) {
    // sin(π/6) = 0.5: radii 0.5 at v = −1 and 4 at v = 6; rings at radius 2 (v = 2) and 1 (v = 0).
    const double alpha = std::numbers::pi / 6, chord = 1e-2;
    const ParamBox box{{0, 2 * std::numbers::pi}, {-1, 6}};
    const std::vector<Polygon2> loop{rectangle(0, -1, 2 * std::numbers::pi, 6)};
    const auto points = cone_rings(kFace, cone(1, alpha), loop, chord, box, 0);
    ASSERT_TRUE(points);
    const std::uint64_t first = ring_count(2, chord, alpha), second = ring_count(1, chord, alpha);
    ASSERT_EQ(points->size(), first - 1 + second - 1);
    for (std::size_t i = 0; i < points->size(); ++i) {
        const double v = i < first - 1 ? 2.0 : 0.0;
        EXPECT_NEAR((*points)[i].y, v, 1e-12) << i;
        const double k = static_cast<double>(i < first - 1 ? i + 1 : i - (first - 1) + 1);
        const double t = static_cast<double>(i < first - 1 ? first : second);
        EXPECT_EQ((*points)[i].x, (k / t) * box.u.hi + (1 - k / t) * box.u.lo) << i;
    }
}

TEST(ConeRings, OnlyConesWithFiniteBoxes) {
    const ParamBox box{{0, 2 * std::numbers::pi}, {-1, 6}};
    const std::vector<Polygon2> loop{rectangle(0, -1, 2 * std::numbers::pi, 6)};
    const geom::Surface cylinder(geom::Cylinder{math::Frame::world(), 1});
    EXPECT_TRUE(cone_rings(kFace, cylinder, loop, 1e-2, box, 0)->empty());
    EXPECT_TRUE(cone_rings(kFace, cone(1, 0.5), loop, 1e-2, ParamBox{{0, 1}, {-1, kInf}}, 0)->empty());
    // A box reaching down to one radius of the other's half makes no ring (h > d_min fails).
    EXPECT_TRUE(cone_rings(kFace, cone(1, std::numbers::pi / 6), loop, 1e-2, ParamBox{{0, 6}, {0, 2}}, 0)->empty());
    // Without polygons nothing is generated, but the count is still judged.
    EXPECT_TRUE(cone_rings(kFace, cone(1, std::numbers::pi / 6), {}, 1e-2, box, 0)->empty());
}

TEST(ConeRings, CountTheFacesPointsAgainstTheCap) {
    const double alpha = std::numbers::pi / 6, chord = 1e-2;
    const ParamBox box{{0, 2 * std::numbers::pi}, {-1, 6}};
    const std::uint64_t first = ring_count(2, chord, alpha);
    const auto refused = cone_rings(kFace, cone(1, alpha), {}, chord, box, kMaxInteriorPoints);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().get_if<MeshError::GridTooLarge>()->points, kMaxInteriorPoints + first - 1);
    EXPECT_TRUE(cone_rings(kFace, cone(1, alpha), {}, chord, box, kMaxInteriorPoints - (first - 1) -
                                                                         (ring_count(1, chord, alpha) - 1)));
}

TEST(UvScale, PlanesKeepTheirMeanSpeeds) {
    const geom::Surface plane(geom::Plane{math::Frame::world()});
    EXPECT_EQ(uv_scale(plane, ParamBox{{0, 3}, {-1, 1}}, kInf, kInf), std::make_pair(1.0, 1.0));
    // An infinite box gives non-finite speeds: unit scale.
    EXPECT_EQ(uv_scale(plane, ParamBox{{-kInf, kInf}, {-kInf, kInf}}, kInf, kInf), std::make_pair(1.0, 1.0));
}

TEST(UvScale, SqueezesACylindersStraightDirectionToAnEighthOfAStep) {
    const geom::Surface cylinder(geom::Cylinder{math::Frame::world(), 2});
    const double step_u = 0.1;
    const auto [su, sv] = uv_scale(cylinder, ParamBox{{0, 2 * std::numbers::pi}, {0, 5}}, step_u, kInf);
    // Mean speeds 2 and 1 make (1, 0.5); then 5·s_v becomes step_u·s_u / 8.
    EXPECT_EQ(su, 1.0);
    EXPECT_DOUBLE_EQ(5 * sv, step_u * su / 8);
    // A box already lower than an eighth of a step stays as the speeds make it.
    const auto [tu, tv] = uv_scale(cylinder, ParamBox{{0, 2 * std::numbers::pi}, {0, 0.01}}, step_u, kInf);
    EXPECT_EQ(tu, 1.0);
    EXPECT_EQ(tv, 0.5);
}

TEST(UvScale, ANaNSpeedAroundMakesUnitScale) {
    // Around an unbounded cylinder the mean speed is NaN: unit scale, not squeezed along the axis.
    const geom::Surface cylinder(geom::Cylinder{math::Frame::world(), 2});
    EXPECT_EQ(uv_scale(cylinder, ParamBox{{-kInf, kInf}, {0, 5}}, 0.1, kInf), std::make_pair(1.0, 1.0));
}

TEST(UvScale, SpheresTakeOnlyTheMeanSpeeds) {
    const geom::Surface sphere(geom::Sphere{math::Frame::world(), 3});
    const auto [su, sv] = uv_scale(sphere, ParamBox{{0, 2 * std::numbers::pi}, {-1, 1}}, 0.1, 0.1);
    // |S_u| = 3 cos v, |S_v| = 3 at v = −1, −0.5, 0, 0.5, 1.
    EXPECT_NEAR(su, (2 * std::cos(1.0) + 2 * std::cos(0.5) + 1) / 5, 1e-15);
    EXPECT_EQ(sv, 1.0);
}

}  // namespace
}  // namespace norve::mesh
