#include "geom/intersect/surfaces/cone_section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geom/implicit.h"
#include "support/expect_near.h"
#include "support/geom/surface_sections.h"
#include "support/numbers.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using norve::testing::curves_in;
using testing::frame;

using norve::testing::numbers::kPi;
constexpr double kLin = 1e-7, kAng = 1e-9;
const math::Aabb kBox{{-4, -4, -4}, {4, 4, 4}};

// A cone about the world z axis with radius 1 at the origin: its apex is at z = −cot α.
Cone cone(double half_angle) { return Cone{math::Frame::world(), 1.0, half_angle}; }
Vec3 apex(double half_angle) { return {0, 0, -std::cos(half_angle) / std::sin(half_angle)}; }
// The plane through p whose normal leans φ from the cone's axis toward x: it makes the angle
// π/2 − φ with the axis.
math::Frame leaning(Vec3 p, double phi) { return frame(p, {std::sin(phi), 0, std::cos(phi)}, {0, 1, 0}); }

std::expected<SurfaceIntersection, GeomError> section(const math::Frame& plane, double half_angle,
                                                      const math::Aabb& box = kBox) {
    return plane_cone(plane, math::Frame::world(), box, 1.0, half_angle, kLin, kAng);
}

// Samples of every curve lie on the cone and on the plane.
void expect_on_both(const SurfaceIntersection::Curves& s, double half_angle, const math::Frame& plane,
                    const std::string& what) {
    norve::testing::expect_on_both(s, cone(half_angle), Plane{plane}, what, 1e-9);
}

TEST(PlaneCone, RefusesAnAxisExactlyAlongTheNormal) {
    const auto r = section(math::Frame::world(), kPi / 6);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "degenerate cone surface: a plane perpendicular to the axis");
}

TEST(PlaneCone, APlaneThroughTheApexGivesThePointOneTangentOrTwoGenerators) {
    const double alpha = kPi / 6;
    const Vec3 a = apex(alpha);
    // Steeper than the generators: only the apex.
    const auto point = section(leaning(a, kPi / 6), alpha);
    ASSERT_NE(curves_in(point), nullptr);
    EXPECT_TRUE(curves_in(point)->curves.empty());
    ASSERT_EQ(curves_in(point)->points.size(), 1u);
    EXPECT_EQ(curves_in(point)->points[0].kind, MeetKind::Crossing);
    testing::expect_near(curves_in(point)->points[0].point, a, 1e-15);

    // At the generator angle: the generator along the axis projected into the plane, tangent.
    const math::Frame touching = leaning(a, kPi / 3);
    const auto tangent = section(touching, alpha);
    ASSERT_NE(curves_in(tangent), nullptr);
    ASSERT_EQ(curves_in(tangent)->curves.size(), 1u);
    EXPECT_TRUE(curves_in(tangent)->points.empty());
    EXPECT_EQ(curves_in(tangent)->curves[0].kind, MeetKind::Tangent);
    const Line& line = std::get<Line>(curves_in(tangent)->curves[0].curve);
    testing::expect_near(line.origin, a, 0.0);
    testing::expect_near(line.direction, {-std::cos(kPi / 3), 0, std::sin(kPi / 3)}, 1e-15);

    // Shallower: two generators through the apex, each at the half-angle to the axis.
    const math::Frame shallow = leaning(a, 4 * kPi / 9);
    const auto two = section(shallow, alpha);
    ASSERT_NE(curves_in(two), nullptr);
    ASSERT_EQ(curves_in(two)->curves.size(), 2u);
    const Line& first = std::get<Line>(curves_in(two)->curves[0].curve);
    const Line& second = std::get<Line>(curves_in(two)->curves[1].curve);
    // The first turns toward −v, v = n × q̂ = (0, −1, 0) here.
    EXPECT_GT(first.direction.y, 0.0);
    EXPECT_LT(second.direction.y, 0.0);
    for (const Line* l : {&first, &second}) {
        EXPECT_EQ(l->origin, a);
        EXPECT_NEAR(l->direction.norm(), 1.0, 1e-15);
        EXPECT_NEAR(std::acos(l->direction.z), alpha, 1e-12);
    }
    expect_on_both(*curves_in(two), alpha, shallow, "two generators");
}

TEST(PlaneCone, APlaneParallelToAGeneratorGivesOneQuadraticParabolaOverTheBox) {
    // Half-angle 45°: the plane normal to (−1, 0, 1)/√2 is parallel to the generators in the x-z
    // plane on the +x side; moved 1 from the apex along its normal.
    const double alpha = kPi / 4;
    const Vec3 n = Vec3{-1, 0, 1} / std::sqrt(2.0);
    const math::Frame plane = frame(apex(alpha) + n, n, {0, 1, 0});
    const auto r = section(plane, alpha);
    ASSERT_NE(curves_in(r), nullptr) << (r ? "" : r.error().message());
    const auto& s = *curves_in(r);
    ASSERT_EQ(s.curves.size(), 1u);
    EXPECT_TRUE(s.points.empty());
    EXPECT_EQ(s.curves[0].kind, MeetKind::Crossing);
    const auto& parabola = std::get<nurbs::NurbsCurve>(s.curves[0].curve);
    EXPECT_EQ(parabola.degree(), 2u);
    ASSERT_EQ(parabola.knots().size(), 6u);
    const double t = parabola.knots()[5];
    EXPECT_EQ(parabola.knots(), (std::vector<double>{-t, -t, -t, t, t, t}));
    EXPECT_EQ(parabola.weights(), (std::vector<double>{1, 1, 1}));
    // Every point of the parabola inside the box lies within the parameter range.
    EXPECT_GE(t, 4.0 * std::sqrt(3.0));
    // T is the box's half diagonal plus the vertex's distance from the box centre.
    EXPECT_NEAR(t, 4.0 * std::sqrt(3.0) + (apex(alpha) + n).norm(), 1e-12);
    // The vertex is the foot of the apex (p₁ = 0 at 45°).
    testing::expect_near(parabola.eval(0.0).point, apex(alpha) + n, 1e-12);
    expect_on_both(s, alpha, plane, "parabola");
}

TEST(PlaneCone, AnObliquePlaneGivesAnEllipseAlongTheProjectedAxis) {
    const double alpha = kPi / 6;
    const math::Frame plane = leaning({0, 0, 1}, kPi / 9);
    const auto r = section(plane, alpha);
    ASSERT_NE(curves_in(r), nullptr);
    ASSERT_EQ(curves_in(r)->curves.size(), 1u);
    const Ellipse& e = geom::get<Ellipse>(curves_in(r)->curves[0].curve);
    EXPECT_GE(e.major_radius, e.minor_radius);
    // x along q̂: the axis z projected into the plane.
    const Vec3 n = plane.z();
    const Vec3 q = Vec3{0, 0, 1} - n.z * n;
    testing::expect_near(e.frame.x(), q / q.norm(), 1e-15);
    testing::expect_near(e.frame.z(), n, 0.0);
    expect_on_both(*curves_in(r), alpha, plane, "ellipse");
}

// The plane x = 1 against the 45° cone: a hyperbola with centre (1, 0, −1) and A = 1, cut to a
// cube about that centre whose half-diagonal is `reach`.
math::Aabb cube_about_centre(double reach) {
    const double half = reach / std::sqrt(3.0);
    return {{1 - half, -half, -1 - half}, {1 + half, half, -1 + half}};
}
const math::Frame kUpright = frame({1, 0, 0}, {1, 0, 0}, {0, 1, 0});

TEST(PlaneCone, HyperbolaBranchesAreExactRationalPiecesCutToTheBox) {
    const double alpha = kPi / 4;
    const auto r = section(kUpright, alpha, cube_about_centre(std::cosh(2.5)));
    ASSERT_NE(curves_in(r), nullptr) << (r ? "" : r.error().message());
    const auto& s = *curves_in(r);
    ASSERT_EQ(s.curves.size(), 2u);
    const double third = 5.0 / 6.0;
    const std::vector<double> knots{-2.5, -2.5, -2.5, -third, -third, third, third, 2.5, 2.5, 2.5};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s.curves[i].kind, MeetKind::Crossing);
        const auto& branch = std::get<nurbs::NurbsCurve>(s.curves[i].curve);
        EXPECT_EQ(branch.degree(), 2u);
        ASSERT_EQ(branch.knots().size(), knots.size());
        for (std::size_t k = 0; k < knots.size(); ++k) EXPECT_NEAR(branch.knots()[k], knots[k], 1e-12) << k;
        ASSERT_EQ(branch.weights().size(), 7u);
        for (std::size_t k = 0; k < 7; ++k)
            EXPECT_NEAR(branch.weights()[k], k % 2 == 1 ? std::cosh(third) : 1.0, 1e-12) << k;
        // The parameter is u at the knots: the vertex at 0, the ends at ±U.
        const double sigma = i == 0 ? 1.0 : -1.0;
        const Vec3 centre{1, 0, -1};
        testing::expect_near(branch.eval(0.0).point, centre + Vec3{0, 0, sigma}, 1e-12);
        testing::expect_near(branch.eval(third).point,
                             centre + Vec3{0, -std::sinh(third), sigma * std::cosh(third)}, 1e-12);
    }
    expect_on_both(s, alpha, kUpright, "hyperbola");
}

TEST(PlaneCone, AHyperbolaOutOfReachOfTheBoxIsEmpty) {
    const auto r = section(kUpright, kPi / 4, cube_about_centre(0.5));
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_TRUE(r->is<SurfaceIntersection::Empty>());
    // Just inside reach: one piece per branch.
    const auto one = section(kUpright, kPi / 4, cube_about_centre(1.2));
    ASSERT_NE(curves_in(one), nullptr);
    EXPECT_EQ(std::get<nurbs::NurbsCurve>(curves_in(one)->curves[0].curve).knots().size(), 6u);
}

TEST(PlaneCone, RefusesABoxThatIsNotFiniteForUnboundedSections) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Vec3 n = Vec3{-1, 0, 1} / std::sqrt(2.0);
    const math::Frame parabola_plane = frame(apex(kPi / 4) + n, n, {0, 1, 0});
    const math::Aabb boxes[] = {{{-kInf, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {1, kNaN, 1}}, {{-1e308, 0, 0}, {1e308, 1, 1}}};
    for (const math::Aabb& box : boxes) {
        for (const math::Frame& plane : {kUpright, parabola_plane}) {
            const auto r = section(plane, kPi / 4, box);
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error().message(), "degenerate cone surface: the box of interest is not finite");
        }
        // Bounded sections never read the box.
        const auto ellipse = section(leaning({0, 0, 1}, kPi / 9), kPi / 6, box);
        ASSERT_TRUE(ellipse.has_value()) << ellipse.error().message();
    }
}

TEST(PlaneCone, ConeOrPlaneDataThatIsNotFiniteIsRefusedAsSuchNotBlamedOnTheBox) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double alpha = kPi / 4;
    const Vec3 n = Vec3{-1, 0, 1} / std::sqrt(2.0);
    const math::Frame parabola_plane = frame(apex(alpha) + n, n, {0, 1, 0});
    const math::Frame nowhere = math::Frame::orthonormalised({kNaN, 0, 0}, {0, 1, 0}, {1, 0, 0});
    const math::Frame lost_cone = math::Frame::orthonormalised({0, kNaN, 0}, {1, 0, 0}, {0, 0, 1});
    struct Case {
        const char* name;
        math::Frame plane, cone;
        double radius, half_angle;
    };
    const Case cases[] = {
        {"radius, hyperbola", kUpright, math::Frame::world(), kNaN, alpha},
        {"radius, parabola", parabola_plane, math::Frame::world(), kNaN, alpha},
        {"infinite radius", kUpright, math::Frame::world(), kInf, alpha},
        {"half-angle", kUpright, math::Frame::world(), 1.0, kNaN},
        {"cone origin", kUpright, lost_cone, 1.0, alpha},
        {"plane origin", nowhere, math::Frame::world(), 1.0, alpha},
        {"through the apex", leaning(apex(alpha), 4 * kPi / 9), math::Frame::world(), 1.0, kNaN},
    };
    for (const Case& c : cases) {
        const auto r = plane_cone(c.plane, c.cone, kBox, c.radius, c.half_angle, kLin, kAng);
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error().message(), "degenerate cone surface: non-finite frame") << c.name;
    }
    // An axis that is not a number keeps its own refusal.
    const math::Frame lost_axis = math::Frame::orthonormalised({0, 0, 0}, {1, 0, 0}, {kNaN, 0, 1});
    EXPECT_EQ(plane_cone(kUpright, lost_axis, kBox, 1.0, alpha, kLin, kAng).error().message(),
              "degenerate cone surface: a plane perpendicular to the axis");
}

TEST(PlaneCone, RefusesAFiniteBoxThatWouldHoldUnboundedlyManyHyperbolaPieces) {
    // A plane parallel to the axis 1e-300 from it: the branches' vertices are 1e-300 from their
    // centre, so the box's reach over that distance overflows.
    const math::Frame near_axis = frame({1e-300, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const math::Aabb box{{-1e10, -1e10, -1e10}, {1e10, 1e10, 1e10}};
    const auto r = plane_cone(near_axis, math::Frame::world(), box, 1.0, kPi / 4, 1e-310, kAng);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "degenerate cone surface: the hyperbola's range over the box of interest is not finite");
    // The same plane one unit off the axis cuts the box in a few pieces.
    const auto fine = plane_cone(frame({1, 0, 0}, {1, 0, 0}, {0, 1, 0}), math::Frame::world(), box, 1.0, kPi / 4,
                                 kLin, kAng);
    ASSERT_NE(curves_in(fine), nullptr) << (fine ? "" : fine.error().message());
    EXPECT_EQ(curves_in(fine)->curves.size(), 2u);
}

}  // namespace
}  // namespace norve::geom::intersect
