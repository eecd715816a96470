/*
 * Checks the direct formulas for planes, circular cylinders and elliptic cylinders against
 * sections worked out by hand. A call returns an expected: an error for data that is not finite,
 * otherwise a SurfaceIntersection that is Empty, Coincident or a set of curves, which curves_in
 * fetches. Pairs of cylinders also need bounds and a meter, supplied by two small helpers, and
 * where no formula fits they come back as traced NURBS curves. Simple sections are compared with
 * known points and radii, while oblique and traced ones go through expect_on_both with the two
 * surfaces.
 */
#include "geom/intersect/surfaces/closed_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geom/implicit.h"
#include "math/roots.h"
#include "support/expect_near.h"
#include "support/geom/surface_sections.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using norve::testing::curves_in;
using norve::testing::expect_on_both;
using testing::frame;

// Many cases are built from kLin itself, as half, one or two tolerances, so they follow if it
// changes. The tilts in the cylinder test are plain numbers and would have to be chosen again.
constexpr double kLin = 1e-7, kAng = 1e-9;
const math::Tolerance kTol{kLin, kAng};
const math::Aabb kBox{{-5, -5, -5}, {5, 5, 5}};
const double kRoot2 = std::sqrt(2.0);

// The caller gives no x axis, so tests built on this must not depend on how the plane's own axes
// lie. value() throws if from_z yields no frame for the normal.
Plane plane_at(Vec3 origin, Vec3 normal) { return Plane{math::Frame::from_z(origin, normal).value()}; }

TEST(PlanePlane, ParallelPlanesCoincideUpToTheLinearTolerance) {
    const Plane base = plane_at({0, 0, 0}, {0, 0, 1});
    struct Case {
        Plane other;
        bool coincident;
    };
    // The limit is inclusive: an offset of exactly kLin still coincides, twice that does not.
    // Neither a shift within the plane, (3, 1) in the first case, nor a reversed normal makes a
    // difference.
    const Case cases[] = {
        {plane_at({3, 1, kLin}, {0, 0, 1}), true},
        {plane_at({0, 0, -kLin}, {0, 0, -1}), true},
        {plane_at({0, 0, 2 * kLin}, {0, 0, 1}), false},
        {plane_at({0, 0, 1}, {0, 0, -1}), false},
    };
    for (const Case& c : cases) {
        const auto r = plane_plane(base, c.other, kTol);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->is<SurfaceIntersection::Coincident>(), c.coincident) << c.other.frame.origin().z;
        EXPECT_EQ(r->is<SurfaceIntersection::Empty>(), !c.coincident) << c.other.frame.origin().z;
    }
}

TEST(PlanePlane, CrossingPlanesMeetInTheLineNearestToTheFirstOrigin) {
    const Plane a = plane_at({1, 2, 3}, {0, 0, 1});
    const Plane b = plane_at({0, 0, 5}, {1, 0, 1});
    const auto r = plane_plane(a, b, kTol);
    ASSERT_NE(curves_in(r), nullptr);
    ASSERT_EQ(curves_in(r)->curves.size(), 1u);
    const Line& line = std::get<Line>(curves_in(r)->curves[0].curve);
    EXPECT_EQ(curves_in(r)->curves[0].kind, MeetKind::Crossing);
    // The sense is that of the first normal cross the second, (0, 0, 1) × (1, 0, 1) = (0, 1, 0),
    // so swapping the planes would reverse that product.
    testing::expect_near(line.direction, {0, 1, 0}, 1e-15);
    // Nearest to (1, 2, 3) on the line x = 2, z = 3.
    testing::expect_near(line.origin, {2, 2, 3}, 1e-14);
}

TEST(PlanePlane, RefusesNonFiniteNormals) {
    // The NaN sits in the normal. orthonormalised hands back a frame directly, without the value()
    // step that plane_at goes through, so the bad normal can reach the function under test.
    const Plane bad{math::Frame::orthonormalised({0, 0, 0}, {1, 0, 0}, {std::nan(""), 0, 1})};
    // Tried in both positions, since a check on one argument alone would let the other through.
    for (const bool first : {true, false}) {
        const auto r = first ? plane_plane(bad, Plane{}, kTol) : plane_plane(Plane{}, bad, kTol);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), "degenerate plane surface: non-finite frame");
    }
}

TEST(PlaneCylinder, AnAxisAlongTheNormalGivesTheCircleParametrisedAsTheCylinder) {
    const Cylinder cylinder{frame({1, 2, 3}, {0, 0, 1}, {0, 1, 0}), 2.0};
    const auto r = plane_cylinder(plane_at({0, 0, -1}, {0, 0, -1}), cylinder, kTol);
    ASSERT_NE(curves_in(r), nullptr);
    const Circle& circle = geom::get<Circle>(curves_in(r)->curves.at(0).curve);
    EXPECT_EQ(circle.radius, 2.0);
    // The plane's normal points down, yet the circle keeps the cylinder's own x and y exactly.
    // That makes an angle on the circle the same angle on the cylinder.
    EXPECT_EQ(circle.frame.x(), cylinder.frame.x());
    EXPECT_EQ(circle.frame.y(), cylinder.frame.y());
    testing::expect_near(circle.frame.origin(), {1, 2, -1}, 1e-15);
    // The cylinder's origin is at height 3 and the plane at −1, so the circle's starting point is
    // the cylinder's point at angle 0 and v = 3 → −1, that is −4.
    testing::expect_near(circle.frame.origin() + 2.0 * circle.frame.x(), Surface(cylinder).point(0.0, -4.0), 1e-14);
}

TEST(PlaneCylinder, AnObliquePlaneGivesAnEllipseAlongTheProjectedAxis) {
    const Cylinder cylinder{math::Frame::world(), 1.5};
    const Plane plane = plane_at({0, 0, 1}, {1, 0, 1});
    const auto r = plane_cylinder(plane, cylinder, kTol);
    ASSERT_NE(curves_in(r), nullptr);
    const Ellipse& e = geom::get<Ellipse>(curves_in(r)->curves.at(0).curve);
    // The axis makes 45° with the plane's normal, so the section is stretched to 1.5 / cos 45° =
    // 1.5·√2 along the axis's projection onto the plane, and keeps the cylinder's radius across
    // it. The centre is where the axis pierces the plane: x + z = 1 at x = 0 gives (0, 0, 1).
    EXPECT_NEAR(e.major_radius, 1.5 * kRoot2, 1e-15);
    EXPECT_EQ(e.minor_radius, 1.5);
    testing::expect_near(e.frame.x(), Vec3{-1, 0, 1} / kRoot2, 1e-15);
    testing::expect_near(e.frame.origin(), {0, 0, 1}, 1e-15);
    expect_on_both(*curves_in(r), plane, cylinder, "45°");
}

TEST(PlaneCylinder, AnAxisInThePlaneGivesRulings) {
    const Cylinder cylinder{frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1.0};
    struct Case {
        double height;
        std::vector<Vec3> through;
        MeetKind kind;
    };
    const double h = std::sqrt(1.0 - 0.36);
    // The first two planes lie half a tolerance inside and outside the surface; both count as
    // touching, and the ruling is placed in the plane, at z = height, not on the cylinder. At
    // height 0.6 the rulings are at y = ∓√(1 − 0.36) = ∓0.8, ordered along the normal cross the
    // axis, (0, 0, 1) × (1, 0, 0) = (0, 1, 0).
    const Case cases[] = {
        {1.0 - 0.5 * kLin, {{0, 0, 1.0 - 0.5 * kLin}}, MeetKind::Tangent},
        {-1.0 - 0.5 * kLin, {{0, 0, -1.0 - 0.5 * kLin}}, MeetKind::Tangent},
        {0.6, {{0, -h, 0.6}, {0, h, 0.6}}, MeetKind::Crossing},
        {1.1, {}, MeetKind::Crossing},
    };
    for (const Case& c : cases) {
        const Plane plane = plane_at({0, 0, c.height}, {0, 0, 1});
        const auto r = plane_cylinder(plane, cylinder, kTol);
        ASSERT_TRUE(r.has_value());
        // A case with no points stands for an Empty result, so its kind is never read.
        if (c.through.empty()) {
            EXPECT_TRUE(r->is<SurfaceIntersection::Empty>()) << c.height;
            continue;
        }
        ASSERT_NE(curves_in(r), nullptr);
        ASSERT_EQ(curves_in(r)->curves.size(), c.through.size()) << c.height;
        for (std::size_t i = 0; i < c.through.size(); ++i) {
            const Line& line = std::get<Line>(curves_in(r)->curves[i].curve);
            EXPECT_EQ(curves_in(r)->curves[i].kind, c.kind);
            EXPECT_EQ(line.direction, cylinder.frame.z());
            testing::expect_near(line.origin, c.through[i], 1e-15, std::to_string(c.height));
        }
    }
}

TEST(PlaneEllipticCylinder, SectionsAcrossAlongAndObliqueToTheAxis) {
    // The larger radius, 2, runs along x and the smaller along y, about a centre at x = 1. The
    // surface therefore spans x from −1 to 3 and y from −1 to 1, which decides the sections below.
    const EllipticCylinder e{frame({1, 0, 0}, {0, 0, 1}, {1, 0, 0}), 2.0, 1.0};
    // Square to the axis: the cross-section with the cylinder's axes.
    const auto across = plane_elliptic_cylinder(plane_at({0, 0, 3}, {0, 0, 1}), e, kTol);
    ASSERT_NE(curves_in(across), nullptr);
    const Ellipse& base = geom::get<Ellipse>(curves_in(across)->curves.at(0).curve);
    EXPECT_EQ(base.frame.x(), e.frame.x());
    EXPECT_EQ(base.frame.origin(), (Vec3{1, 0, 3}));
    EXPECT_EQ(base.major_radius, 2.0);
    EXPECT_EQ(base.minor_radius, 1.0);

    // Along the axis: rulings ordered across the plane, a tangent ruling, nothing beyond.
    const auto two = plane_elliptic_cylinder(plane_at({0, 0.5, 0}, {0, 1, 0}), e, kTol);
    ASSERT_NE(curves_in(two), nullptr);
    ASSERT_EQ(curves_in(two)->curves.size(), 2u);
    // The rulings are ordered by their distance along the normal cross the axis, here (1, 0, 0).
    // At y = 0.5 they lie at x = 1 ∓ 2·√(1 − 0.25) = 1 ∓ √3, so the one at 1 − √3 must come first.
    const Vec3 key = Vec3{0, 1, 0}.cross(e.frame.z());
    const double k0 = key.dot(std::get<Line>(curves_in(two)->curves[0].curve).origin - e.frame.origin());
    const double k1 = key.dot(std::get<Line>(curves_in(two)->curves[1].curve).origin - e.frame.origin());
    EXPECT_LT(k0, k1);
    const auto touch = plane_elliptic_cylinder(plane_at({0, -1, 0}, {0, 1, 0}), e, kTol);
    ASSERT_NE(curves_in(touch), nullptr);
    ASSERT_EQ(curves_in(touch)->curves.size(), 1u);
    EXPECT_EQ(curves_in(touch)->curves[0].kind, MeetKind::Tangent);
    testing::expect_near(std::get<Line>(curves_in(touch)->curves[0].curve).origin, {1, -1, 0}, 1e-15);
    const auto none = plane_elliptic_cylinder(plane_at({0, 1.5, 0}, {0, 1, 0}), e, kTol);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->is<SurfaceIntersection::Empty>());

    // Oblique: one ellipse on both, its major radius first.
    const Plane oblique = plane_at({0, 0, 1}, {0.3, 0.5, 1});
    const auto r = plane_elliptic_cylinder(oblique, e, kTol);
    ASSERT_NE(curves_in(r), nullptr);
    const Ellipse& ellipse = geom::get<Ellipse>(curves_in(r)->curves.at(0).curve);
    EXPECT_GE(ellipse.major_radius, ellipse.minor_radius);
    expect_on_both(*curves_in(r), oblique, e, "oblique elliptic");
}

// Runs one pair in the bounds shared by the tests. The meter is new for each call, so no case
// starts with what an earlier one left on it.
std::expected<SurfaceIntersection, GeomError> cylinders(const Cylinder& a, const Cylinder& b) {
    math::Meter meter;
    return cylinder_cylinder(a, b, kBox, meter, kTol);
}

TEST(CylinderCylinder, ParallelAxesGiveTangentOrCrossingRulings) {
    const Cylinder a{math::Frame::world(), 1.0};
    struct Case {
        const char* name;
        Cylinder b;
        std::vector<Vec3> through;
        MeetKind kind;
    };
    // Unit circles with centres 1.5 apart meet halfway, at x = 0.75, and so at y = ±√(1 − 0.75²).
    const double h = std::sqrt(1.0 - 0.5625);
    // Touching happens at a centre distance of r1 + r2 (3 = 1 + 2) or |r1 − r2| (1 = 2 − 1). The
    // rulings start in the cross-section through the first cylinder's origin, z = 0, although the
    // second one's origin is at height 5 in the first case.
    const Case cases[] = {
        {"touching from outside", {frame({3, 0, 5}, {0, 0, -1}, {1, 0, 0}), 2.0}, {{1, 0, 0}}, MeetKind::Tangent},
        // r2 > r1: the line at o_a − r1·u, u pointing to b.
        {"touching from inside", {frame({-1, 0, 0}, {0, 0, 1}, {1, 0, 0}), 2.0}, {{1, 0, 0}}, MeetKind::Tangent},
        {"crossing", {frame({1.5, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.0}, {{0.75, -h, 0}, {0.75, h, 0}}, MeetKind::Crossing},
    };
    for (const Case& c : cases) {
        const auto r = cylinders(a, c.b);
        ASSERT_NE(curves_in(r), nullptr) << c.name;
        ASSERT_EQ(curves_in(r)->curves.size(), c.through.size()) << c.name;
        for (std::size_t i = 0; i < c.through.size(); ++i) {
            EXPECT_EQ(curves_in(r)->curves[i].kind, c.kind) << c.name;
            const Line& line = std::get<Line>(curves_in(r)->curves[i].curve);
            // The first cylinder gives the direction, even in the case where the second one's axis
            // points the other way.
            EXPECT_EQ(line.direction, a.frame.z()) << c.name;
            testing::expect_near(line.origin, c.through[i], 1e-15, c.name);
        }
    }
}

TEST(CylinderCylinder, CoaxialCylindersCoincideOnlyWithEqualRadiiAndFarOnesAreEmpty) {
    const Cylinder a{math::Frame::world(), 1.0};
    struct Case {
        Cylinder b;
        bool coincident;
    };
    // The first pair shares an axis with opposite senses and radii within the tolerance. The
    // others are empty for three different reasons: one inside the other, parallel axes 3 apart
    // against a reach of 2, and perpendicular axes 2.5 apart against the same reach.
    const Case cases[] = {
        {{frame({0, 0, 4}, {0, 0, -1}, {0, 1, 0}), 1.0 + 0.5 * kLin}, true},
        {{math::Frame::world(), 1.5}, false},
        {{frame({3, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.0}, false},
        {{frame({0, 2.5, 0}, {1, 0, 0}, {0, 1, 0}), 1.0}, false},
    };
    for (const Case& c : cases) {
        const auto r = cylinders(a, c.b);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->is<SurfaceIntersection::Coincident>(), c.coincident);
        EXPECT_EQ(r->is<SurfaceIntersection::Empty>(), !c.coincident);
    }
}

TEST(CylinderCylinder, AxesWithinTheToleranceOfEachOtherAcrossTheBoundsAreOneAxis) {
    // The axes meet at the box's centre; tilted by 1e-8 they part by 5e-8 at its faces, half the
    // linear tolerance, and tilted by 1e-6 by 5e-6. The angular tolerance is 1e-9 throughout.
    const Cylinder a{math::Frame::world(), 1.0};
    struct Case {
        double tilt, radius;
        bool coincident, empty;
    };
    // At a tilt of 1e-8 the axes count as one, so the radii decide: equal ones coincide, while 1
    // against 1.5 is empty although tilted cylinders would meet somewhere far outside the box.
    const Case cases[] = {
        {1e-8, 1.0, true, false}, {-1e-8, 1.0, true, false}, {1e-8, 1.5, false, true},
        {1e-6, 1.0, false, false},  // the bisector ellipses, one of them very long
    };
    for (const Case& c : cases) {
        const Cylinder b{frame({0, 0, 0}, {c.tilt, 0, 1}, {1, 0, 0}), c.radius};
        const auto r = cylinders(a, b);
        ASSERT_TRUE(r.has_value()) << c.tilt << ": " << r.error().message();
        EXPECT_EQ(r->is<SurfaceIntersection::Coincident>(), c.coincident) << c.tilt;
        EXPECT_EQ(r->is<SurfaceIntersection::Empty>(), c.empty) << c.tilt;
        if (!c.coincident && !c.empty) {
            ASSERT_NE(curves_in(r), nullptr);
            EXPECT_EQ(curves_in(r)->curves.size(), 2u);
            for (const MeetCurve& m : curves_in(r)->curves) {
                // The plane halving the small angle between the axes almost contains them. With a
                // tilt of 1e-6 its ellipse has a major radius of about 1 / sin(5e-7) = 2e6, so
                // what matters is that the division stays finite.
                const Ellipse& e = geom::get<Ellipse>(m.curve);
                EXPECT_TRUE(e.frame.origin().is_finite() && std::isfinite(e.major_radius)) << c.tilt;
            }
        }
    }
}

TEST(CylinderCylinder, EqualCylindersOnMeetingAxesGiveTheBisectorEllipses) {
    const Cylinder a{frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1.0};
    const Cylinder b{frame({0, 3, 0}, {0, -1, 0}, {1, 0, 0}), 1.0};
    const auto r = cylinders(a, b);
    ASSERT_NE(curves_in(r), nullptr);
    ASSERT_EQ(curves_in(r)->curves.size(), 2u);
    // w1 · w2 = 0 keeps w2′ = w2: the first plane is normal to w1 − w2′ = (1, 1, 0).
    const Vec3 normals[] = {Vec3{1, 1, 0} / kRoot2, Vec3{1, -1, 0} / kRoot2};
    for (std::size_t i = 0; i < 2; ++i) {
        const Ellipse& e = geom::get<Ellipse>(curves_in(r)->curves[i].curve);
        // The axes are perpendicular, so both cutting planes stand at 45° to them and the major
        // radius is 1 / cos 45°. The centre is where the axes meet, not the second cylinder's
        // origin, which is 3 away.
        EXPECT_NEAR(e.major_radius, kRoot2, 1e-15);
        EXPECT_EQ(e.minor_radius, 1.0);
        testing::expect_near(e.frame.z(), normals[i], 1e-15);
        testing::expect_near(e.frame.origin(), {0, 0, 0}, 1e-15);
    }
    expect_on_both(*curves_in(r), a, b, "bisectors");
}

TEST(CylinderCylinder, SkewAxesAndUnequalRadiiOnMeetingAxesAreTraced) {
    const Cylinder a{math::Frame::world(), 1.0};
    // This axis passes the first at 0.8 / √1.01 ≈ 0.796, between 1 − 0.5 and 1 + 0.5, so the
    // surfaces cut each other without the axes meeting. The thinner cylinder's axis does meet the
    // first, but unequal radii rule out the bisector ellipses.
    const Cylinder skew{frame({0, 0.8, 0.1}, {1, 0.1, 0}, {0, 1, 0}), 0.5};
    const Cylinder thinner{frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 0.5};
    for (const Cylinder* b : {&skew, &thinner}) {
        const auto r = cylinders(a, *b);
        ASSERT_NE(curves_in(r), nullptr) << (r ? "" : r.error().message());
        ASSERT_FALSE(curves_in(r)->curves.empty());
        for (const MeetCurve& c : curves_in(r)->curves) EXPECT_TRUE(std::holds_alternative<nurbs::NurbsCurve>(c.curve));
        expect_on_both(*curves_in(r), a, *b, "traced");
    }
}

// The cross-sections are passed beside the surfaces, and the caller has to keep them in step. This
// is what lets a circular cylinder take part, with its radius given for both axes.
std::expected<SurfaceIntersection, GeomError> pair(const Surface& a, const Surface& b, const CrossSection& first,
                                                   const CrossSection& second) {
    math::Meter meter;
    return elliptic_pair(a, b, first, second, kBox, meter, kTol);
}

TEST(EllipticPair, ParallelCylindersMeetAlongRulingsOverTheirCrossSections) {
    const EllipticCylinder a{math::Frame::world(), 2.0, 1.0};
    const CrossSection first{a.frame, 2.0, 1.0};
    // Touching at (2, 0) from outside (its minor radius along x): one tangent ruling.
    const EllipticCylinder touching{frame({2.5, 0, 7}, {0, 0, -1}, {0, 1, 0}), 1.0, 0.5};
    const auto touch = pair(a, touching, first, {touching.frame, 1.0, 0.5});
    ASSERT_NE(curves_in(touch), nullptr) << (touch ? "" : touch.error().message());
    ASSERT_EQ(curves_in(touch)->curves.size(), 1u);
    EXPECT_EQ(curves_in(touch)->curves[0].kind, MeetKind::Tangent);
    const Line& line = std::get<Line>(curves_in(touch)->curves[0].curve);
    // A touching pair is a double root, which a root finder resolves less sharply than a simple
    // one; the allowance is 1e-9 where the direct formulas above are held to 1e-15. The height is
    // again the first section's, 0, not the 7 of the second.
    testing::expect_near(line.origin, {2, 0, 0}, 1e-9);
    EXPECT_EQ(line.direction, a.frame.z());

    // The same cross-section turned half a turn about the axis coincides.
    const EllipticCylinder same{frame({0, 0, 2}, {0, 0, 1}, {-1, 0, 0}), 2.0, 1.0};
    const auto coincident = pair(a, same, first, {same.frame, 2.0, 1.0});
    ASSERT_TRUE(coincident.has_value());
    EXPECT_TRUE(coincident->is<SurfaceIntersection::Coincident>());

    // A circle (a cylinder given with its radius twice) through the ellipse: four crossings.
    const Cylinder circle{frame({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.5};
    // The radius 1.5 lies between the ellipse's 1 and 2, so the circle passes outside it near the
    // y axis and inside near the x axis, crossing once in each quadrant.
    const auto four = pair(a, circle, first, {circle.frame, 1.5, 1.5});
    ASSERT_NE(curves_in(four), nullptr);
    EXPECT_EQ(curves_in(four)->curves.size(), 4u);
    expect_on_both(*curves_in(four), a, circle, "four rulings");

    // The surface is still the one at the origin; just the section has moved, to x from 7.5 to
    // 10.5. The result is Empty, so with parallel axes the sections decide the answer.
    const auto far = pair(a, circle, first, {frame({9, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.5, 1.5});
    ASSERT_TRUE(far.has_value());
    EXPECT_TRUE(far->is<SurfaceIntersection::Empty>());
}

TEST(EllipticPair, AFailedMeetingOfTheCrossSectionsNamesTheRootFinder) {
    // A second cross-section whose radius is not a number gives the root finder no finite
    // coefficients.
    const EllipticCylinder a{math::Frame::world(), 2.0, 1.0};
    const EllipticCylinder b{frame({0.5, 0, 0}, {0, 0, 1}, {1, 0, 0}), std::nan(""), 1.0};
    const auto r = pair(a, b, {a.frame, 2.0, 1.0}, {b.frame, std::nan(""), 1.0});
    ASSERT_FALSE(r.has_value());
    // The tail is taken from math::message, so this test follows the root finder's wording and
    // fixes just the prefix.
    EXPECT_EQ(r.error().message(), "degenerate elliptic cylinder surface: the sections' meeting: " +
                                       math::message(math::RootError::NonFinite));
}

TEST(ClosedForms, DataThatIsNotANumberIsRefusedNotEmpty) {
    const double nan = std::nan("");
    // Origins that are not a number, where the axis lies along the plane or the axes are parallel:
    // every "Empty" test fails on them.
    const Plane lost{math::Frame::orthonormalised({0, nan, 0}, {1, 0, 0}, {0, 1, 0})};
    const EllipticCylinder e{frame({1, 0, 0}, {0, 0, 1}, {1, 0, 0}), 2.0, 1.0};
    const Cylinder c{math::Frame::world(), 1.0};
    const Cylinder lost_cylinder{math::Frame::orthonormalised({nan, 0, 0}, {1, 0, 0}, {0, 0, 1}), 1.0};
    // Here the frame is finite and the radius is not. The error is nonetheless the one for a
    // non-finite frame, so its text does not tell the two apart.
    const Cylinder no_radius{frame({1.5, 0, 0}, {0, 0, 1}, {1, 0, 0}), nan};
    struct Case {
        const char* name;
        std::expected<SurfaceIntersection, GeomError> result;
        std::string message;
    };
    // The calls run while the table is built, and the loop compares what they returned. The
    // parallel cylinders come in both orders, because the NaN has to be noticed in either
    // argument.
    const Case cases[] = {
        {"plane and elliptic cylinder", plane_elliptic_cylinder(lost, e, kTol),
         "degenerate elliptic cylinder surface: non-finite frame"},
        {"plane and cylinder", plane_cylinder(lost, c, kTol), "degenerate cylinder surface: non-finite frame"},
        {"plane and cylinder of no radius",
         plane_cylinder(plane_at({0, 0.5, 0}, {0, 1, 0}), no_radius, kTol),
         "degenerate cylinder surface: non-finite frame"},
        {"parallel cylinders", cylinders(c, lost_cylinder), "degenerate cylinder surface: non-finite frame"},
        {"parallel cylinders, reversed", cylinders(lost_cylinder, c), "degenerate cylinder surface: non-finite frame"},
        {"parallel cylinder of no radius", cylinders(c, no_radius), "degenerate cylinder surface: non-finite frame"},
    };
    for (const Case& k : cases) {
        ASSERT_FALSE(k.result.has_value()) << k.name;
        EXPECT_EQ(k.result.error().message(), k.message) << k.name;
    }
}

TEST(EllipticPair, CrossingAxesAreTraced) {
    const EllipticCylinder a{math::Frame::world(), 1.0, 0.8};
    // Its y extent of 0.6 fits within the first cylinder's 0.8, so it passes right through. The
    // test asks for at least one curve, all of them NURBS, and leaves open how many pieces the
    // tracer returns.
    const EllipticCylinder b{frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 0.6, 0.5};
    const auto r = pair(a, b, {a.frame, 1.0, 0.8}, {b.frame, 0.6, 0.5});
    ASSERT_NE(curves_in(r), nullptr) << (r ? "" : r.error().message());
    ASSERT_FALSE(curves_in(r)->curves.empty());
    for (const MeetCurve& c : curves_in(r)->curves) EXPECT_TRUE(std::holds_alternative<nurbs::NurbsCurve>(c.curve));
}

}  // namespace
}  // namespace norve::geom::intersect
