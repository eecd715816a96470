/*
 * Checks the feet of perpendiculars from a point to each kind of surface. Isolated feet come back
 * sorted by (u, v); where a whole curve or surface is equally far away, one representative goes
 * into `continua` instead. Most tests give the point in the local coordinates of a tilted frame,
 * compare the (u, v) values with known ones, and then let `expect_feet` confirm position, distance
 * and perpendicularity from the surface's own evaluation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "support/expect_near.h"
#include "geom/surface.h"
#include "math/periodic.h"
#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using testing::expect_near;

using norve::testing::numbers::kPi;
// The first member acts as a length: the cylinder test below places points on either side of half
// of it, 5e-8 from the axis.
const math::Tolerance kTol{1e-7, 1e-12};

// Shifted and tilted, with unit directions (0.36 + 0.64 = 1), so a result left in local
// coordinates would miss the surface.
const math::Frame kFrame = testing::frame({1, -2, 3}, {0, 0.6, 0.8}, {1, 0, 0});

std::vector<Vec2> uvs(const std::vector<SurfaceProjection>& feet) {
    std::vector<Vec2> out;
    for (const auto& f : feet) out.push_back(f.uv);
    return out;
}

// Compares by position, so `expected` must be written in (u, v) order. The fatal size check guards
// the indexing below it, but it returns only from this helper and the calling test runs on.
void expect_uvs(const std::vector<SurfaceProjection>& feet, const std::vector<Vec2>& expected, double tol,
                const char* what) {
    ASSERT_EQ(feet.size(), expected.size()) << what << " " << ::testing::PrintToString(uvs(feet).size());
    for (std::size_t i = 0; i < expected.size(); ++i) expect_near(feet[i].uv, expected[i], tol, what);
}

// Every foot is the surface's point at its (u, v), at its distance from p, and the offset from it
// to p is normal to the surface (or the foot is a singular point).
void expect_feet(const Surface& surface, Vec3 p, const Feet<SurfaceProjection>& feet, const char* what) {
    for (const auto* list : {&feet.isolated, &feet.continua})
        for (const auto& f : *list) {
            const SurfaceEval e = surface.eval(f.uv.x, f.uv.y);
            expect_near(f.point, e.point, 1e-12, what);
            EXPECT_NEAR(f.distance, (p - f.point).norm(), 1e-12) << what;
            const Vec3 offset = p - f.point;
            // At a sphere's pole du vanishes and gives no direction to test against. Elsewhere,
            // dividing by its norm turns the product into the length of the offset along the
            // tangent.
            if (e.du.norm() > 1e-9) {
                EXPECT_NEAR(offset.dot(e.du) / e.du.norm(), 0.0, 1e-9) << what;
            }
            if (e.dv.norm() > 1e-9) {
                EXPECT_NEAR(offset.dot(e.dv) / e.dv.norm(), 0.0, 1e-9) << what;
            }
        }
}

// Takes the point in the local coordinates of `kFrame`. The result is dereferenced unchecked, so
// this is only for surfaces solved without spending ticks.
Feet<SurfaceProjection> feet_of(const Surface& surface, Vec3 local) {
    math::Meter meter(0);  // closed forms cost no tick
    return *surface.feet(kFrame.to_world(local), meter, kTol);
}

TEST(SurfaceFeet, RefusesUnusableTolerances) {
    const Surface plane = Plane{kFrame};
    // One bad member is enough: a zero first member, a negative second one, or an infinite first
    // one. The error hands back the tolerance as given.
    const math::Tolerance bad[] = {{0.0, 1e-12}, {1e-7, -1.0}, {platform::kInf, 1.0}};
    for (const auto& tol : bad) {
        math::Meter meter;
        const auto result = plane.feet({0, 0, 0}, meter, tol);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), GeomError(GeomError::InvalidTolerance{tol}));
    }
}

// The foot drops local z, so (u, v) = (0.5, −4) and the distance is |−3| = 3, positive on either
// side of the plane.
TEST(SurfaceFeet, PlaneHasOneFootAtTheLocalCoordinates) {
    const Surface plane = Plane{kFrame};
    const auto feet = feet_of(plane, {0.5, -4, -3});
    expect_uvs(feet.isolated, {{0.5, -4}}, 1e-14, "plane");
    EXPECT_NEAR(feet.isolated[0].distance, 3.0, 1e-14);
    EXPECT_TRUE(feet.continua.empty());
    expect_feet(plane, kFrame.to_world({0.5, -4, -3}), feet, "plane");
}

TEST(SurfaceFeet, CylinderAxisAndOffAxis) {
    const Surface cylinder = Cylinder{kFrame, 2.0};
    // A point on the axis is equally far from a whole circle, which is reported once, with u set
    // to 0 and v at the point's height.
    const auto axis = feet_of(cylinder, {0.3e-7, 0, 5});  // within half the tolerance
    EXPECT_TRUE(axis.isolated.empty());
    expect_uvs(axis.continua, {{0, 5}}, 1e-14, "axis");
    // At 6e-8 the point is past the 5e-8 limit and has two isolated feet again. It lies at angle
    // 3π/2, but the opposite foot at π/2 sorts first.
    const auto off = feet_of(cylinder, {0, -0.6e-7, 5});
    EXPECT_TRUE(off.continua.empty());
    // The angle of a point so near the axis carries the rounding of the frame change.
    expect_uvs(off.isolated, {{kPi / 2, 5}, {3 * kPi / 2, 5}}, 1e-6, "just off the axis");
    // Radius 3 against a cylinder of radius 2: the near foot is 3 − 2 = 1 away, the one across the
    // axis 3 + 2 = 5.
    const auto out = feet_of(cylinder, {3 * std::cos(2.0), 3 * std::sin(2.0), -1});
    expect_uvs(out.isolated, {{2.0, -1}, {2.0 + kPi, -1}}, 1e-14, "outside");
    EXPECT_NEAR(out.isolated[0].distance, 1.0, 1e-14);
    EXPECT_NEAR(out.isolated[1].distance, 5.0, 1e-14);
    expect_feet(cylinder, kFrame.to_world({3 * std::cos(2.0), 3 * std::sin(2.0), -1}), out, "outside");
}

TEST(SurfaceFeet, SphereCentreAxisAndGeneralPoint) {
    const Surface sphere = Sphere{kFrame, 2.0};
    const auto centre = feet_of(sphere, {0, 0, 0});
    EXPECT_TRUE(centre.isolated.empty());
    expect_uvs(centre.continua, {{0, 0}}, 0.0, "centre");
    // The poles get u = 0 because every longitude meets there. The order follows v and not
    // distance, so the far pole at 5 + 2 = 7 precedes the near one at 5 − 2 = 3.
    const auto axis = feet_of(sphere, {0, 0, 5});
    EXPECT_TRUE(axis.continua.empty());
    expect_uvs(axis.isolated, {{0, -kPi / 2}, {0, kPi / 2}}, 1e-15, "axis");
    EXPECT_NEAR(axis.isolated[0].distance, 7.0, 1e-14);
    EXPECT_NEAR(axis.isolated[1].distance, 3.0, 1e-14);
    const Vec3 local{3 * std::cos(0.5) * std::cos(4.0), 3 * std::cos(0.5) * std::sin(4.0), 3 * std::sin(0.5)};
    // The second foot is the antipode: half a turn in u and the opposite latitude. Since 4 − π ≈
    // 0.86 is below 4, it comes first.
    const auto general = feet_of(sphere, local);
    expect_uvs(general.isolated, {{4.0 - kPi, -0.5}, {4.0, 0.5}}, 1e-14, "general");
    expect_feet(sphere, kFrame.to_world(local), general, "general");
}

TEST(SphereUv, AxisThresholdAndLatitude) {
    struct Case {
        Vec3 local;
        Vec2 uv;
    };
    // 2^-46 is about 1.42e-14, so the offset of 1.5e-14 lies just outside and keeps its own
    // longitude π/2. The latitude still comes from the actual offset, not snapped to the pole. The
    // last row shows longitudes running from 0 up to 2π: −y gives 3π/2, not −π/2.
    const Case cases[] = {
        {{0, 0, 1}, {0, kPi / 2}},
        {{1e-14, 0, -1}, {0, std::atan2(-1.0, 1e-14)}},  // within 2^-46 of the axis
        {{0, 1.5e-14, 1}, {kPi / 2, std::atan2(1.0, 1.5e-14)}},
        {{0, -1, 0}, {3 * kPi / 2, 0}},
    };
    for (const Case& c : cases) expect_near(sphere_uv(c.local), c.uv, 1e-15, "sphere_uv");
}

TEST(SurfaceFeet, ConeAxisAndBothNappes) {
    const double half = 0.4;
    const Surface cone = Cone{kFrame, 1.5, half};
    const auto axis = feet_of(cone, {0, 0, 2});
    // Two entries on the axis at one distance: the finish keeps one.
    EXPECT_TRUE(axis.isolated.empty());
    ASSERT_EQ(axis.continua.size(), 1u);
    EXPECT_EQ(axis.continua[0].uv.x, 0.0);
    expect_feet(cone, kFrame.to_world({0, 0, 2}), axis, "axis");
    const Vec3 points[] = {{3, 1, 2}, {0.2, -0.1, -8}, {-1, 4, 30}};
    for (Vec3 local : points) {
        const auto feet = feet_of(cone, local);
        ASSERT_EQ(feet.isolated.size(), 2u);
        EXPECT_TRUE(feet.continua.empty());
        const double theta = math::wrap_angle(std::atan2(local.y, local.x));
        EXPECT_TRUE(feet.isolated[0].uv.x < feet.isolated[1].uv.x);
        // The plane through the axis and the point cuts the cone in two lines, at θ and θ + π,
        // with one foot on each. The smaller u is therefore θ mod π: for (0.2, −0.1), θ ≈ 5.82
        // gives 2.68.
        EXPECT_NEAR(std::min(feet.isolated[0].uv.x, feet.isolated[1].uv.x), std::fmod(theta, kPi), 1e-14);
        expect_feet(cone, kFrame.to_world(local), feet, "cone");
    }
}

TEST(SurfaceFeet, TorusAxisCentreCircleAndGeneralPoints) {
    const Surface torus = Torus{kFrame, 3.0, 1.0};
    const auto axis = feet_of(torus, {0, 0, 2});
    EXPECT_TRUE(axis.isolated.empty());
    // From the axis, the nearest and the farthest points of the tube each form a full circle. The
    // centre circle is √(3² + 2²) ≈ 3.606 away, so the tube radius 1 gives 2.606 and 4.606.
    ASSERT_EQ(axis.continua.size(), 2u);
    EXPECT_NEAR(axis.continua[0].distance, std::hypot(3.0, 2.0) - 1.0, 1e-14);
    EXPECT_NEAR(axis.continua[1].distance, std::hypot(3.0, 2.0) + 1.0, 1e-14);
    EXPECT_EQ(axis.continua[0].uv.x, 0.0);

    const double phi = 2.5;
    // On the centre circle the tube's cross-section around the point is equally far everywhere,
    // hence one continuum at v = 0. The cross-section on the far side still has two isolated feet.
    const auto circle = feet_of(torus, {3 * std::cos(phi), 3 * std::sin(phi), 0});
    expect_uvs(circle.continua, {{phi, 0}}, 1e-14, "centre circle");
    expect_uvs(circle.isolated, {{phi + kPi, 0}, {phi + kPi, kPi}}, 1e-14, "centre circle, far side");

    const Vec3 local{4, 1, 0.5};
    const auto general = feet_of(torus, local);
    EXPECT_TRUE(general.continua.empty());
    // The plane through the axis and the point cuts the tube in two circles, and each has a near
    // and a far foot.
    ASSERT_EQ(general.isolated.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        const Vec2 a = general.isolated[i - 1].uv, b = general.isolated[i].uv;
        // Two feet on the same circle share exactly the same u, so v decides their order.
        EXPECT_TRUE(a.x < b.x || (a.x == b.x && a.y < b.y));
    }
    expect_feet(torus, kFrame.to_world(local), general, "torus");
}

TEST(SurfaceFeet, EllipticCylinderFeetKeepTheHeight) {
    const Surface cylinder = EllipticCylinder{kFrame, 3.0, 1.0};
    // Unlike the closed forms above, this search spends ticks, so it needs a meter with a budget.
    math::Meter meter;
    const Vec3 p = kFrame.to_world({0, 0, 4});
    const auto feet = *cylinder.feet(p, meter, kTol);
    // From the centre line the feet are the four ends of the ellipse's axes, all at the point's
    // own height 4.
    expect_uvs(feet.isolated, {{0, 4}, {kPi / 2, 4}, {kPi, 4}, {3 * kPi / 2, 4}}, 1e-12, "centre line");
    expect_feet(cylinder, p, feet, "centre line");
    const Vec3 q = kFrame.to_world({4, 2, -7});
    const auto off = *cylinder.feet(q, meter, kTol);
    ASSERT_FALSE(off.isolated.empty());
    // Compared exactly, and with the height taken back from q, because the trip through world
    // coordinates may not return −7 to the last bit.
    for (const auto& f : off.isolated) EXPECT_EQ(f.uv.y, kFrame.to_local(q).z);
    expect_feet(cylinder, q, off, "off");
    // A budget of one tick runs out during the search, and the call must then return the
    // interruption instead of the feet found so far.
    math::Meter stopped(1);
    EXPECT_EQ(cylinder.feet(q, stopped, kTol).error(), GeomError(math::Interrupted{1, math::StopCause::Budget}));
}

TEST(SurfaceFeet, NurbsSurfaceFeetAreItsCriticalPoints) {
    // The paraboloid z = x² + y² over [−1, 1]² as one biquadratic patch.
    const double x[] = {-1, 0, 1}, sq[] = {1, -1, 1};
    // The coefficients {1, −1, 1} are x² on [−1, 1] in Bernstein form: halfway they give (1 − 2 +
    // 1) / 4 = 0. With x = 2u − 1 the vertex sits at u = v = 0.5.
    std::vector<Vec3> points;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) points.push_back({x[i], x[j], sq[i] + sq[j]});
    const Surface paraboloid = *nurbs::NurbsSurface::make(
        {2, 2}, {std::vector<double>{0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}}, points, std::vector<double>(9, 1.0));
    math::Meter meter;
    const Vec3 p{0, 0, -1};
    // Seen from one unit below the vertex, distance grows steadily outwards, so the vertex is the
    // only critical point. Nothing on the patch's edges is expected in the list.
    const auto feet = *paraboloid.feet(p, meter, kTol);
    expect_uvs(feet.isolated, {{0.5, 0.5}}, 1e-9, "below the vertex");
    EXPECT_NEAR(feet.isolated[0].distance, 1.0, 1e-9);
    expect_feet(paraboloid, p, feet, "paraboloid");
}

}  // namespace
}  // namespace norve::geom
