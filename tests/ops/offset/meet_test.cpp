// tests/ops/offset/meet_test.cpp
#include "ops/offset/meet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "math/frame.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::offset {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::ok;

// Checks the search for a point common to several surfaces and the pieces it relies on. meet_near
// starts from a guess and moves it until the constraints agree, reporting both the point and
// whether it converged; a constraint pairs a surface with the face to name on failure. distance_at
// supplies a signed distance and its gradient for one surface, or nothing where no gradient
// exists. seam_plane gives a plane that holds a seam curve near a point, or nothing when there is
// none.
constexpr double kLinear = 1e-7, kAngular = 1e-12;
const topo::FaceId kFace{7, 0};

geom::Surface plane(Vec3 origin, Vec3 normal) { return geom::Plane{*math::Frame::from_z(origin, normal)}; }
geom::Surface sphere(Vec3 centre, double r) { return geom::Sphere{*math::Frame::from_z(centre, {0, 0, 1}), r}; }

// Gives the surfaces the face ids 0, 1, 2 and so on, so the constraints stay distinct. The order
// of the list is kept, which matters where a later row depends on an earlier one.
std::vector<Constraint> on(const std::vector<geom::Surface>& surfaces) {
    std::vector<Constraint> constraints;
    for (std::size_t i = 0; i < surfaces.size(); ++i) constraints.push_back({surfaces[i], topo::FaceId{std::uint32_t(i), 0}});
    return constraints;
}

// A failure to meet is not an error: the call still succeeds, with converged false and the point
// it reached.
TEST(MeetNear, SolvesForThePointWhereTheSurfacesMeet) {
    struct Case {
        std::string name;
        std::vector<geom::Surface> surfaces;
        Vec3 start, point;
        bool converged;
    };
    const Vec3 corner{1, 2, 3};
    const auto x = plane(corner, {1, 0, 0}), y = plane(corner, {0, 1, 0}), z = plane(corner, {0, 0, 1});
    // The plane that misses passes through (3, 2, 3), which leaves the corner 2 / sqrt(3), about
    // 1.155, away from it. The sphere case fixes x = y = 1, so z = sqrt(4 - 1 - 1). In the last
    // case the plane, listed first, pulls the point to z = 2, and the sphere is then left 1 away.
    const Case cases[] = {
        {"three perpendicular planes", {x, y, z}, {0, 0, 0}, corner, true},
        // Only three rows step; the fourth still counts in the residuals.
        {"a fourth plane through the corner", {x, y, z, plane(corner, {1, 1, 1})}, {0, 0, 0}, corner, true},
        {"a fourth plane that misses", {x, y, z, plane({3, 2, 3}, {1, 1, 1})}, {0, 0, 0}, corner, false},
        {"a sphere and two planes", {sphere({0, 0, 0}, 2), plane({1, 1, 0}, {1, 0, 0}), plane({1, 1, 0}, {0, 1, 0})},
         {1, 1, 1}, {1, 1, std::sqrt(2.0)}, true},
        // Tangent at the start: the sphere's row depends on the plane's and is dropped.
        {"a plane touching a sphere", {plane({0, 0, 1}, {0, 0, 1}), sphere({0, 0, 0}, 1)}, {0, 0, 1}, {0, 0, 1}, true},
        {"a plane parallel to a sphere's tangent", {plane({0, 0, 2}, {0, 0, 1}), sphere({0, 0, 0}, 1)}, {0, 0, 1},
         {0, 0, 2}, false},
    };
    for (const Case& c : cases) {
        const Meeting m = ok(meet_near(c.start, on(c.surfaces), kLinear, kAngular, kLinear));
        EXPECT_EQ(m.converged, c.converged) << c.name;
        // The point is compared even when the surfaces do not meet, so the place where the search
        // stops is part of what is tested.
        EXPECT_NEAR((m.point - c.point).norm(), 0.0, 1e-12) << c.name;
    }
}

// The last argument is 0.0 here, where the other calls pass kLinear, and the corner is compared
// with EXPECT_EQ, so rounding error has no allowance. The planes are in mixed order and one normal
// is negative, so neither may disturb the result.
TEST(MeetNear, ThreePerpendicularPlanesLandOnTheCornerExactly) {
    const Vec3 corner{0.1, -2.5, 3.75};
    const Meeting m = ok(meet_near({9, 9, 9}, on({plane(corner, {0, 0, 1}), plane(corner, {1, 0, 0}), plane(corner, {0, -1, 0})}),
                                   kLinear, kAngular, 0.0));
    EXPECT_TRUE(m.converged);
    EXPECT_EQ(m.point, corner);
}

// The start is the centre of the sphere, where no direction leads away from the surface and the
// distance has no gradient. The plane before it is harmless, so the error must name face 7, and it
// fills both sides with that face because no second one is involved.
TEST(MeetNear, AConstraintWithoutADistanceThereHasNoClosedFormNamingItsFace) {
    const auto r = meet_near({0, 0, 0}, {{plane({0, 0, 1}, {0, 0, 1}), topo::FaceId{1, 0}}, {sphere({0, 0, 0}, 1), kFace}},
                             kLinear, kAngular, kLinear);
    ASSERT_FALSE(r.has_value());
    const auto* u = r.error().get_if<OpError::Unsupported>();
    ASSERT_NE(u, nullptr) << r.error().message();
    EXPECT_EQ(u->a, topo::Shape(topo::Face{kFace, topo::Orientation::Forward}));
    EXPECT_EQ(u->b, u->a);
    EXPECT_EQ(r.error().message(), "no closed form for +f7 (sphere surface) against +f7 (sphere surface)");
}

TEST(DistanceAt, IsSignedAlongTheSurfacesOwnNormal) {
    struct Case {
        std::string name;
        geom::Surface surface;
        Vec3 x;
        double value;
        Vec3 gradient;
    };
    // The sphere gives 5 - 2 = 3 outside and 1 - 2 = -1 inside, with the gradient pointing away
    // from the centre in both. The plane's normal points down, so a point 2 higher measures -2.
    // The cylinder ignores z: 3 - 1 = 2.
    const Case cases[] = {
        {"outside a sphere", sphere({1, 0, 0}, 2), {1, 0, 5}, 3, {0, 0, 1}},
        {"inside a sphere", sphere({1, 0, 0}, 2), {0, 0, 0}, -1, {-1, 0, 0}},
        {"above a plane", plane({0, 0, 1}, {0, 0, -1}), {4, 5, 3}, -2, {0, 0, -1}},
        {"outside a cylinder", geom::Cylinder{math::Frame::world(), 1}, {0, 3, 7}, 2, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const auto d = distance_at(c.surface, c.x);
        ASSERT_TRUE(d.has_value()) << c.name;
        EXPECT_NEAR(d->value, c.value, 1e-14) << c.name;
        EXPECT_NEAR((d->gradient - c.gradient).norm(), 0.0, 1e-14) << c.name;
    }
    // The centre of a sphere and the axis of a cylinder are the points where the gradient is
    // undefined, so there is no value rather than an arbitrary direction.
    EXPECT_FALSE(distance_at(sphere({1, 2, 3}, 1), {1, 2, 3}).has_value());
    EXPECT_FALSE(distance_at(geom::Cylinder{math::Frame::world(), 1}, {0, 0, 4}).has_value());
}

// For a line on a cylinder or a meridian on a torus the plane holds the axis as well; for a
// parallel it is the plane of the circle itself.
TEST(SeamPlane, HoldsTheSeamNearThePoint) {
    struct Case {
        std::string name;
        geom::Surface surface;
        geom::Curve seam;
        Vec3 q;
        std::optional<Vec3> origin, normal;  // none: no seam plane
    };
    const math::Frame world = math::Frame::world();
    const geom::Surface cylinder = geom::Cylinder{world, 2};
    const geom::Surface torus = geom::Torus{world, 3, 1};
    const math::Frame meridian = *math::Frame::make({0, 0, 0}, {0, -1, 0}, {1, 0, 0});
    const math::Frame parallel = *math::Frame::from_z({0, 0, 1}, {0, 0, 1});
    // On the axis the point fixes no direction away from it, so the same line seam yields no
    // plane. The parallel is the top of the tube, a circle of radius 3 at height 1. An ellipse is
    // not handled as a seam.
    const Case cases[] = {
        {"a cylinder's line seam", cylinder, geom::Line{{2, 0, 0}, {0, 0, 1}}, {2, 0, 5}, Vec3{0, 0, 0}, Vec3{0, 1, 0}},
        {"a point on the cylinder's axis", cylinder, geom::Line{{2, 0, 0}, {0, 0, 1}}, {0, 0, 5}, {}, {}},
        {"a torus's meridian seam", torus, geom::Circle{*math::Frame::make({3, 0, 0}, {0, -1, 0}, {1, 0, 0}), 1},
         {4, 0, 0}, Vec3{0, 0, 0}, meridian.z()},
        {"a torus's parallel seam", torus, geom::Circle{parallel, 3}, {3, 0, 1}, Vec3{0, 0, 1}, Vec3{0, 0, 1}},
        {"an ellipse seam", cylinder, geom::Ellipse{world, 2, 1}, {2, 0, 0}, {}, {}},
    };
    for (const Case& c : cases) {
        const auto p = seam_plane(c.surface, c.seam, c.q, kLinear, kAngular);
        ASSERT_EQ(p.has_value(), c.normal.has_value()) << c.name;
        if (!p) continue;
        const math::Frame& f = geom::get<geom::Plane>(*p).frame;
        EXPECT_NEAR((f.origin() - *c.origin).norm(), 0.0, 1e-15) << c.name;
        // The cross product is zero for parallel vectors of either sign, so the plane may face
        // either way.
        EXPECT_NEAR(f.z().cross(*c.normal).norm(), 0.0, 1e-15) << c.name;
        // The local z of q is its distance from the plane, so this shows that the plane passes
        // through the given point.
        EXPECT_NEAR(f.to_local(c.q).z, 0.0, 1e-15) << c.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::offset
