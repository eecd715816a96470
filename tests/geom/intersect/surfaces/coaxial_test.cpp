/*
 * Checks how two surfaces with a common axis are intersected. The first test covers the
 * groundwork, where a surface is reduced to lines and circles in a plane through the axis; the
 * following ones check the circles, axis points and meridian curves that intersect_coaxial
 * returns. Pairs that share no axis pass on to off_axis, which leads to the plane and cone
 * formula, to the tracer or to an error naming both kinds. Several tests swap the arguments, since
 * the order may show in an error's text but must not change which points are found.
 */
#include "geom/intersect/surfaces/coaxial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geom/implicit.h"
#include "geom/intersect/surfaces/cone_section.h"
#include "geom/intersect/surfaces/meridian.h"
#include "support/expect_near.h"
#include "support/geom/surface_sections.h"
#include "support/numbers.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using norve::testing::curves_in;
using norve::testing::expect_on_both;
using testing::frame;

using norve::testing::numbers::kPi;
constexpr double kLin = 1e-7;
const math::Tolerance kTol{kLin, 1e-9};
const math::Aabb kBox{{-5, -5, -5}, {5, 5, 5}};

// Passes the surfaces on in the order given, with a new meter each time, so the order in a test is
// the order under test.
std::expected<SurfaceIntersection, GeomError> coaxial(const Surface& a, const Surface& b) {
    math::Meter meter;
    return intersect_coaxial(a, b, kBox, meter, kTol);
}

TEST(Sections, DrawEachMeridianOnBothSidesOfTheAxis) {
    const math::Frame axis = frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0});
    using L = meridian::Section::Line;
    using C = meridian::Section::Circle;
    const double sa = std::sin(0.5), ca = std::cos(0.5);
    // In heights measured from the axis origin at z = 1, the cone has its radius 2 at −1 and
    // closes 2 / tan 0.5 below that, at about −4.66.
    const double z0 = -1.0 - 2.0 * ca / sa;  // the cone's apex height over the axis origin
    struct Case {
        Surface surface;
        std::vector<meridian::Section> sections;
    };
    // Coordinates are distance from the axis and height above its origin, and a line holds the
    // points whose dot product with the normal equals the offset. The plane at z = 3 thus has
    // offset 3 − 1 = 2, and the torus at z = −1 has its circles at (±3, −2). An elliptic cylinder
    // is no surface of revolution, so it has no section.
    const Case cases[] = {
        {Plane{frame({5, 0, 3}, {0, 0, 1}, {1, 0, 0})}, {L{2.0, {0, 1}}}},
        {Cylinder{math::Frame::world(), 1.5}, {L{1.5, {1, 0}}, L{-1.5, {1, 0}}}},
        {Cone{math::Frame::world(), 2.0, 0.5}, {L{-z0 * sa, {ca, -sa}}, L{z0 * sa, {ca, sa}}}},
        {Sphere{frame({0, 0, 4}, {1, 0, 0}, {0, 1, 0}), 2.0}, {C{2.0, {0, 3}}}},
        {Torus{frame({0, 0, -1}, {0, 0, -1}, {1, 0, 0}), 3.0, 1.0}, {C{1.0, {3, -2}}, C{1.0, {-3, -2}}}},
        {EllipticCylinder{math::Frame::world(), 2.0, 1.0}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<meridian::Section> s = meridian::sections(c.surface, axis);
        ASSERT_EQ(s.size(), c.sections.size()) << text(c.surface.kind());
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Offsets get a small allowance because the cone's goes through sines and cosines.
            // Normals and circles have to match exactly.
            if (const auto* line = std::get_if<L>(&s[i].value)) {
                const auto& want = std::get<L>(c.sections[i].value);
                EXPECT_NEAR(line->offset, want.offset, 1e-14) << text(c.surface.kind());
                EXPECT_EQ(line->normal, want.normal) << text(c.surface.kind());
            } else {
                EXPECT_EQ(s[i], c.sections[i]) << text(c.surface.kind());
            }
        }
    }
}

TEST(IntersectCoaxial, APlaneCutsASphereInACircleOrTouchesItAtAnAxisPoint) {
    // The sphere's frame is not aligned with the plane. A sphere is round about any line through
    // its centre, so the common axis is the plane's normal through that point.
    const Surface sphere = Sphere{frame({1, 2, 3}, {0, 0, 1}, {1, 0, 0}), 2.0};
    const Vec3 n = Vec3{1, 1, 1} / std::sqrt(3.0);
    const Surface through = Plane{math::Frame::from_z({1, 2, 3}, n).value()};
    const auto r = coaxial(through, sphere);
    ASSERT_NE(curves_in(r), nullptr);
    ASSERT_EQ(curves_in(r)->curves.size(), 1u);
    EXPECT_TRUE(curves_in(r)->points.empty());
    const Circle& circle = geom::get<Circle>(curves_in(r)->curves[0].curve);
    EXPECT_EQ(circle.radius, 2.0);
    testing::expect_near(circle.frame.origin(), {1, 2, 3}, 1e-15);
    testing::expect_near(circle.frame.z(), n, 1e-15);

    // Slightly outside, slightly inside, and outside on the far side. For the inside case the
    // exact section is a circle of radius √(4 − (2 − 0.9e-7)²) ≈ 6e-4, far wider than the
    // tolerance, yet the gap of 0.9e-7 along the axis decides and a single point is reported.
    for (const double off : {2.0 + 0.9 * kLin, 2.0 - 0.9 * kLin, -2.0 - 0.9 * kLin}) {
        const Vec3 touch = Vec3{1, 2, 3} + off * n;
        const Surface plane = Plane{math::Frame::from_z(touch, n).value()};
        const auto t = coaxial(sphere, plane);
        ASSERT_NE(curves_in(t), nullptr) << off;
        EXPECT_TRUE(curves_in(t)->curves.empty()) << off;
        ASSERT_EQ(curves_in(t)->points.size(), 1u) << off;
        EXPECT_EQ(curves_in(t)->points[0].kind, MeetKind::Tangent);
        testing::expect_near(curves_in(t)->points[0].point, touch, 1e-14, std::to_string(off));
    }
}

TEST(IntersectCoaxial, APlaneTouchesASphereUpToTheLinearToleranceExactly) {
    // A linear tolerance of 2^-23 and a sphere of radius 2 about the origin: R ± lin is exact.
    const double lin = 0x1p-23;
    const math::Tolerance tol{lin, 1e-9};
    const Surface sphere = Sphere{math::Frame::world(), 2.0};
    struct Case {
        double height;
        std::size_t circles, points;
    };
    // Each height on the limit is paired with the next double beyond it, so the comparison has to
    // be inclusive to the last bit: 2 + lin touches and one step further misses, 2 − lin touches
    // and one step further in gives a circle.
    const Case cases[] = {
        {2.0 + lin, 0, 1}, {std::nextafter(2.0 + lin, 3.0), 0, 0},
        {2.0 - lin, 0, 1}, {std::nextafter(2.0 - lin, 0.0), 1, 0},
        {-2.0 - lin, 0, 1}, {std::nextafter(-2.0 - lin, -3.0), 0, 0},
    };
    for (const Case& c : cases) {
        const Surface plane = Plane{frame({0, 0, c.height}, {0, 0, 1}, {1, 0, 0})};
        for (const bool sphere_first : {true, false}) {
            math::Meter meter;
            const auto r = sphere_first ? intersect_coaxial(sphere, plane, kBox, meter, tol)
                                        : intersect_coaxial(plane, sphere, kBox, meter, tol);
            ASSERT_TRUE(r.has_value()) << c.height;
            // A miss must be the Empty variant, not Curves with two empty lists.
            if (c.circles == 0 && c.points == 0) {
                EXPECT_TRUE(r->is<SurfaceIntersection::Empty>()) << c.height;
                continue;
            }
            ASSERT_NE(curves_in(r), nullptr) << c.height;
            EXPECT_EQ(curves_in(r)->curves.size(), c.circles) << c.height;
            ASSERT_EQ(curves_in(r)->points.size(), c.points) << c.height;
            if (c.points == 1) {
                EXPECT_EQ(curves_in(r)->points[0].kind, MeetKind::Tangent) << c.height;
                // The point lies at the plane's height, not at the sphere's pole, and exact
                // equality holds because no step of the sum rounds.
                EXPECT_EQ(curves_in(r)->points[0].point, (Vec3{0, 0, c.height}));
            } else {
                EXPECT_EQ(curves_in(r)->curves[0].kind, MeetKind::Crossing) << c.height;
            }
        }
    }
}

TEST(IntersectCoaxial, ASphereCentreThatIsNotANumberIsOffAxisInEitherOrder) {
    const double nan = std::nan("");
    const Surface sphere = Sphere{math::Frame::orthonormalised({nan, 0, 0}, {1, 0, 0}, {0, 0, 1}), 1.0};
    // These three have an axis of their own, so the question is whether the sphere's centre lies
    // on it. Comparisons with NaN are false, so a distance that is not a number must end up on the
    // off-axis side.
    for (const Surface& axis : {Surface{Cylinder{math::Frame::world(), 1.0}}, Surface{Cone{math::Frame::world(), 1.0, 0.5}},
                                Surface{Torus{math::Frame::world(), 2.0, 0.5}}}) {
        math::Meter meter;
        const auto first = intersect_coaxial(sphere, axis, kBox, meter, kTol);
        const auto second = intersect_coaxial(axis, sphere, kBox, meter, kTol);
        // Both go to the tracer, which refuses the data; neither reads as an empty section.
        ASSERT_FALSE(first.has_value()) << text(axis.kind());
        ASSERT_FALSE(second.has_value()) << text(axis.kind());
        // Comparing with off_axis called in the same argument order shows that the pair went that
        // way, without fixing the text of the error.
        const auto off = off_axis(sphere, axis, kBox, meter, kTol);
        ASSERT_FALSE(off.has_value());
        EXPECT_EQ(first.error(), off.error()) << text(axis.kind());
        EXPECT_EQ(second.error(), off_axis(axis, sphere, kBox, meter, kTol).error()) << text(axis.kind());
    }
}

TEST(IntersectCoaxial, ConcentricSpheresCoincideOnlyWithEqualRadii) {
    const Surface a = Sphere{math::Frame::world(), 2.0};
    // The centre and the radius are both off by half a tolerance, and the frame is turned; none of
    // this keeps the spheres from coinciding.
    const auto same = coaxial(a, Sphere{frame({0, 0, 0.5 * kLin}, {1, 0, 0}, {0, 1, 0}), 2.0 + 0.5 * kLin});
    ASSERT_TRUE(same.has_value());
    EXPECT_TRUE(same->is<SurfaceIntersection::Coincident>());
    const auto other = coaxial(a, Sphere{math::Frame::world(), 1.0});
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(other->is<SurfaceIntersection::Empty>());
}

TEST(IntersectCoaxial, TwoSpheresMeetInACircleAboutTheLineOfCentresOrTouchOnIt) {
    const Surface a = Sphere{math::Frame::world(), 1.0};
    const Surface crossing = Sphere{frame({1, 1, 0}, {0, 0, 1}, {1, 0, 0}), 1.0};
    const auto r = coaxial(a, crossing);
    ASSERT_NE(curves_in(r), nullptr);
    ASSERT_EQ(curves_in(r)->curves.size(), 1u);
    const Circle& circle = geom::get<Circle>(curves_in(r)->curves[0].curve);
    // The centres are √2 apart and the radii equal, so the circle's plane lies halfway, at √0.5
    // from either centre, and the radius is √(1 − 0.5).
    EXPECT_NEAR(circle.radius, std::sqrt(0.5), 1e-15);
    testing::expect_near(circle.frame.origin(), {0.5, 0.5, 0}, 1e-15);
    expect_on_both(*curves_in(r), a, crossing, "two spheres");

    // The distance 3 equals 1 + 2, so the spheres touch from outside, one radius along the line
    // from the first centre.
    const auto touch = coaxial(a, Sphere{frame({0, 3, 0}, {0, 0, 1}, {1, 0, 0}), 2.0});
    ASSERT_NE(curves_in(touch), nullptr);
    ASSERT_EQ(curves_in(touch)->points.size(), 1u);
    EXPECT_TRUE(curves_in(touch)->curves.empty());
    EXPECT_EQ(curves_in(touch)->points[0].kind, MeetKind::Tangent);
    testing::expect_near(curves_in(touch)->points[0].point, {0, 1, 0}, 1e-15);
}

TEST(IntersectCoaxial, ConesMeetPlanesAndConesOnTheirAxis) {
    const double alpha = kPi / 4;
    const Surface cone = Cone{math::Frame::world(), 1.0, alpha};
    // A plane square to the axis through the apex: both generators meet it there.
    const auto apex = coaxial(cone, Plane{frame({3, 0, -1}, {0, 0, 1}, {1, 0, 0})});
    ASSERT_NE(curves_in(apex), nullptr);
    EXPECT_TRUE(curves_in(apex)->curves.empty());
    ASSERT_EQ(curves_in(apex)->points.size(), 1u);
    // The kind is Crossing, although the result is a single point, because the generators pass
    // through the plane there instead of touching it.
    EXPECT_EQ(curves_in(apex)->points[0], (MeetPoint{{0, 0, -1}, MeetKind::Crossing}));
    // Any other height: one circle.
    const auto ring = coaxial(Plane{frame({0, 0, 2}, {0, 0, -1}, {1, 0, 0})}, cone);
    ASSERT_NE(curves_in(ring), nullptr);
    ASSERT_EQ(curves_in(ring)->curves.size(), 1u);
    // At 45° the radius grows as fast as the height: 1 + 2 = 3.
    EXPECT_NEAR(geom::get<Circle>(curves_in(ring)->curves[0].curve).radius, 3.0, 1e-14);

    // The same apex and half-angle, another reference circle: the same cone.
    const auto same = coaxial(cone, Cone{frame({0, 0, 1}, {0, 0, 1}, {0, 1, 0}), 2.0, alpha});
    ASSERT_TRUE(same.has_value()) << same.error().message();
    EXPECT_TRUE(same->is<SurfaceIntersection::Coincident>());
}

TEST(IntersectCoaxial, CirclesComeSortedByHeightAndTangentWhereTheMeridiansTouch) {
    const Surface torus = Torus{frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0}), 3.0, 1.0};
    // The torus reaches out to 3 + 1 = 4 at its own height, 1, so the cylinder touches it along
    // its outer equator.
    const auto touching = coaxial(torus, Cylinder{math::Frame::world(), 4.0});
    ASSERT_NE(curves_in(touching), nullptr);
    ASSERT_EQ(curves_in(touching)->curves.size(), 1u);
    EXPECT_EQ(curves_in(touching)->curves[0].kind, MeetKind::Tangent);
    const Circle& outer = geom::get<Circle>(curves_in(touching)->curves[0].curve);
    EXPECT_EQ(outer.radius, 4.0);
    EXPECT_EQ(outer.frame.origin(), (Vec3{0, 0, 1}));

    const Surface cylinder = Cylinder{math::Frame::world(), 1.0};
    const Surface sphere = Sphere{frame({0, 0, 0.5}, {1, 0, 0}, {0, 1, 0}), 2.0};
    const auto two = coaxial(cylinder, sphere);
    ASSERT_NE(curves_in(two), nullptr);
    ASSERT_EQ(curves_in(two)->curves.size(), 2u);
    // On the cylinder, where the radius is 1, the sphere stands √(2² − 1²) = √3 above and below
    // its centre at 0.5. The lower circle comes first.
    const double h = std::sqrt(3.0);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(curves_in(two)->curves[i].kind, MeetKind::Crossing);
        const Circle& c = geom::get<Circle>(curves_in(two)->curves[i].curve);
        EXPECT_NEAR(c.radius, 1.0, 1e-15);
        testing::expect_near(c.frame.origin(), {0, 0, 0.5 + (i == 0 ? -h : h)}, 1e-14);
        // The circle's parameter is the angle about the axis from the shared frame's x.
        EXPECT_EQ(c.frame.x(), (Vec3{1, 0, 0}));
    }
    expect_on_both(*curves_in(two), cylinder, sphere, "cylinder and sphere");
}

TEST(IntersectCoaxial, APlaneThroughTheAxisCutsTheMeridianItself) {
    const Surface torus = Torus{frame({1, 0, 0}, {0, 0, 1}, {1, 0, 0}), 3.0, 1.0};
    const Vec3 n{0, 1, 0};
    const auto r = coaxial(Plane{frame({1, 0, 5}, n, {1, 0, 0})}, torus);
    ASSERT_NE(curves_in(r), nullptr);
    ASSERT_EQ(curves_in(r)->curves.size(), 2u);
    // The direction in the cutting plane away from the axis is the axis cross the normal. The
    // first circle lies on this side, centred at x = 1 − 3 = −2, and the second opposite, at x =
    // 4.
    const Vec3 m = Vec3{0, 0, 1}.cross(n);  // (−1, 0, 0)
    for (std::size_t i = 0; i < 2; ++i) {
        const Circle& c = geom::get<Circle>(curves_in(r)->curves[i].curve);
        EXPECT_EQ(c.radius, 1.0);
        const double side = i == 0 ? 1.0 : -1.0;
        testing::expect_near(c.frame.origin(), Vec3{1, 0, 0} + side * 3.0 * m, 1e-15);
        // The circle's parameter is the torus's v.
        for (const double t : {0.0, 1.0, 2.5})
            testing::expect_near(c.frame.origin() + c.radius * (std::cos(t) * c.frame.x() + std::sin(t) * c.frame.y()),
                                 Vec3{1, 0, 0} + side * (3.0 + std::cos(t)) * m + Vec3{0, 0, std::sin(t)}, 1e-14);
    }

    const Surface cone = Cone{math::Frame::world(), 1.0, kPi / 6};
    const auto lines = coaxial(cone, Plane{frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0})});
    ASSERT_NE(curves_in(lines), nullptr);
    ASSERT_EQ(curves_in(lines)->curves.size(), 2u);
    for (const MeetCurve& c : curves_in(lines)->curves) {
        const Line& l = std::get<Line>(c.curve);
        // Both lines start at the apex, 1 / tan 30° = √3 below the reference circle. The angle of
        // 30° to +z then shows that they are unit vectors and run towards the widening side, not
        // the other way.
        testing::expect_near(l.origin, {0, 0, -std::sqrt(3.0)}, 1e-15);
        EXPECT_NEAR(std::acos(l.direction.z), kPi / 6, 1e-15);
    }

    // A plane containing a cylinder's axis has no answer on this route and gives an error; the
    // rulings come from plane_cylinder.
    const auto cylinder = coaxial(Plane{frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0})}, Cylinder{math::Frame::world(), 1.0});
    ASSERT_FALSE(cylinder.has_value());
    EXPECT_EQ(cylinder.error().message(), "no closed form for plane surface against cylinder surface");
}

TEST(IntersectCoaxial, PairsOffAxisGoToPlaneConeOrTheTracer) {
    const Surface cone = Cone{math::Frame::world(), 1.0, kPi / 6};
    // The centre is 0.5 from the cone's axis, so the two have no common axis and the meeting is
    // not made of circles about it.
    const Surface sphere = Sphere{frame({0.5, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.5};
    const auto traced = coaxial(cone, sphere);
    ASSERT_NE(curves_in(traced), nullptr) << (traced ? "" : traced.error().message());
    ASSERT_FALSE(curves_in(traced)->curves.empty());
    for (const MeetCurve& c : curves_in(traced)->curves) EXPECT_TRUE(std::holds_alternative<nurbs::NurbsCurve>(c.curve));
    expect_on_both(*curves_in(traced), cone, sphere, "traced cone and sphere");

    // A tilted plane and a cone: the closed form, whichever comes first.
    const Plane plane{frame({0, 0, 1}, {0.2, 0, 1}, {1, 0, 0})};
    // The expected value is what plane_cone itself returns from the bare frames, radius and
    // half-angle. Full equality in both orders means that swapping the surfaces changes neither
    // the curve nor its direction.
    const auto direct = plane_cone(plane.frame, math::Frame::world(), kBox, 1.0, kPi / 6, kTol.linear, kTol.angular);
    EXPECT_EQ(coaxial(plane, cone), direct);
    EXPECT_EQ(coaxial(cone, plane), direct);
}

// Calls off_axis directly, without the axis check that comes before it in intersect_coaxial. A
// plane and a sphere always share an axis, so that pair has no off-axis case to solve.
TEST(OffAxis, RefusesTheCellsWithoutARoutineNamingTheKindsInOrder) {
    const Surface plane = Plane{};
    const Surface sphere = Sphere{math::Frame::world(), 1.0};
    const Surface elliptic = EllipticCylinder{math::Frame::world(), 2.0, 1.0};
    const Surface cylinder = Cylinder{math::Frame::world(), 1.0};
    struct Case {
        const Surface &a, &b;
        const char* message;
    };
    // The message names the first argument first, as the cylinder and plane case shows, so a
    // caller that swaps its surfaces changes the text.
    const Case cases[] = {
        {plane, sphere, "no closed form for plane surface against sphere surface"},
        {elliptic, sphere, "no closed form for elliptic cylinder surface against sphere surface"},
        {cylinder, plane, "no closed form for cylinder surface against plane surface"},
        {cylinder, cylinder, "no closed form for cylinder surface against cylinder surface"},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const auto r = off_axis(c.a, c.b, kBox, meter, kTol);
        ASSERT_FALSE(r.has_value()) << c.message;
        EXPECT_EQ(r.error().message(), c.message);
    }
}

}  // namespace
}  // namespace norve::geom::intersect
