/*
 * Exercises the dispatcher that takes two surfaces of arbitrary kinds and hands them to the
 * routine for that pair. One set of sample surfaces, one per kind, drives the table-wide tests:
 * refusal of bad tolerances, refusal of NURBS pairs, and routing, which is judged against a
 * second, hand-written dispatch that calls the routines directly. The remaining tests use geometry
 * chosen by hand to tell closed forms from traced curves and to compare both operand orders. The
 * meter is a second witness beside the result, since closed forms leave its count at zero while
 * tracing raises it.
 */
#include "geom/intersect/surfaces/intersect_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geom/intersect/surfaces/closed_forms.h"
#include "geom/intersect/surfaces/coaxial.h"
#include "geom/trace/section.h"
#include "support/expect_near.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::frame;

// Passed both to the dispatcher and to the routines called directly, so that their results can be
// compared for exact equality.
const math::Tolerance kTol{1e-7, 1e-9};
const math::Aabb kBox{{-5, -5, -5}, {5, 5, 5}};

// A flat unit square in z = 0, of degree 1 in both directions with all weights 1. Although its
// shape is planar its kind is NURBS, so a refusal of it rests on the kind and not on the geometry.
Surface patch() {
    return nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                                     {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 1, 1, 1})
        .value();
}

// One surface of each kind, in kind order, placed so that most pairs meet.
std::vector<Surface> one_of_each() {
    // The plane must stay at index 0: later tests take surfaces[0] as the plane, and one of them
    // expects its name in an error message.
    return {
        Plane{math::Frame::from_z({0, 0, 0.2}, {0.1, 0.2, 1}).value()},
        Cylinder{frame({0.1, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.0},
        EllipticCylinder{frame({0, 0.1, 0}, {0.1, 0, 1}, {1, 0, 0}), 1.2, 0.7},
        Cone{frame({0, 0, -0.5}, {0, 0.1, 1}, {1, 0, 0}), 1.0, 0.4},
        Sphere{frame({0.3, 0.2, 0.1}, {0, 0, 1}, {1, 0, 0}), 1.5},
        Torus{math::Frame::world(), 2.0, 0.5},
        patch(),
    };
}

using Result = std::expected<SurfaceIntersection, GeomError>;

// The seven kinds give 49 ordered pairs, each run with eight bad tolerances. NURBS pairs are among
// them and would otherwise be refused as unsupported, so getting InvalidTolerance there shows that
// the tolerance is checked first.
TEST(IntersectSurfaces, RefusesABadToleranceForEveryPairBeforeLookingAtTheKinds) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const std::vector<Surface> surfaces = one_of_each();
    for (const double bad : {kNaN, 0.0, -1e-7, kInf}) {
        // Each bad value goes into one slot while the other slot holds a good one, so neither slot
        // can go unchecked.
        for (const math::Tolerance tol : {math::Tolerance{bad, 1e-9}, math::Tolerance{1e-7, bad}}) {
            for (const Surface& a : surfaces)
                for (const Surface& b : surfaces) {
                    math::Meter meter;
                    const Result r = intersect_surfaces(a, b, kBox, meter, tol);
                    ASSERT_FALSE(r.has_value());
                    const auto* e = r.error().get_if<GeomError::InvalidTolerance>();
                    ASSERT_NE(e, nullptr) << r.error().message();
                    // Compared as text because NaN is unequal to itself, so comparing the numbers
                    // would fail for the NaN cases even when the right tolerance is reported.
                    EXPECT_EQ(e->tolerance.debug_text(), tol.debug_text());
                }
        }
    }
    math::Meter meter;
    // 5e-324 is the smallest positive double. Accepting it pins the rule that a tolerance need
    // only be finite and above zero, with no larger minimum.
    EXPECT_TRUE(intersect_surfaces(surfaces[0], surfaces[0], kBox, meter, {5e-324, 5e-324}).has_value());
}

TEST(IntersectSurfaces, RefusesEveryNurbsPairNamingTheKindsInTheCallersOrder) {
    const std::vector<Surface> surfaces = one_of_each();
    const Surface nurbs = patch();
    for (const Surface& other : surfaces) {
        math::Meter meter;
        const Result first = intersect_surfaces(other, nurbs, kBox, meter, kTol);
        const Result second = intersect_surfaces(nurbs, other, kBox, meter, kTol);
        ASSERT_FALSE(first.has_value() || second.has_value());
        // The error carries the two kinds as the caller passed them, so swapping the operands must
        // swap the kinds, even if the dispatcher reorders operands internally.
        EXPECT_EQ(first.error(), (GeomError::Unsupported{other.geom_kind(), nurbs.geom_kind()}));
        EXPECT_EQ(second.error(), (GeomError::Unsupported{nurbs.geom_kind(), other.geom_kind()}));
    }
    math::Meter meter;
    EXPECT_EQ(intersect_surfaces(surfaces[0], nurbs, kBox, meter, kTol).error().message(),
              "no closed form for plane surface against NURBS surface");
    EXPECT_EQ(intersect_surfaces(nurbs, surfaces[0], kBox, meter, kTol).error().message(),
              "no closed form for NURBS surface against plane surface");
}

// What each cell of the kind table must call, with the operands as the dispatcher gives them.
Result expected_route(const Surface& a, const Surface& b, math::Meter& meter) {
    using K = SurfaceKind;
    const K ka = a.kind(), kb = b.kind();
    // Gives a circular cylinder as an ellipse with two equal radii, so that a mixed pair can use
    // the elliptic routine. Any other kind is taken to be an elliptic cylinder, so call this only
    // once both operands are known to be cylinders.
    const auto cross_section = [](const Surface& s) {
        if (const auto* c = geom::get_if<Cylinder>(&s)) return CrossSection{c->frame, c->radius, c->radius};
        const auto& e = geom::get<EllipticCylinder>(s);
        return CrossSection{e.frame, e.major_radius, e.minor_radius};
    };
    // True when either operand is a plane, whereas the next flag needs both operands to be
    // cylinders of some sort.
    const bool flat = ka == K::Plane || kb == K::Plane;
    const bool cylinders = (ka == K::Cylinder || ka == K::EllipticCylinder) && (kb == K::Cylinder || kb == K::EllipticCylinder);
    const bool round = (ka == K::Cone || ka == K::Sphere || ka == K::Torus) || (kb == K::Cone || kb == K::Sphere || kb == K::Torus);
    // The order of these tests matters. NURBS goes first because nothing below excludes it: a
    // plane against a patch would otherwise fall through to the coaxial routine.
    if (ka == K::Nurbs || kb == K::Nurbs) return std::unexpected(GeomError::Unsupported{a.geom_kind(), b.geom_kind()});
    if (ka == K::Plane && kb == K::Plane) return plane_plane(std::get<Plane>(a), std::get<Plane>(b), kTol);
    if (flat && (ka == K::Cylinder || kb == K::Cylinder)) {
        // The plane routines take the plane first, so the operands are sorted here and the
        // caller's order has no effect on the result.
        const Surface& p = ka == K::Plane ? a : b;
        const Surface& c = ka == K::Plane ? b : a;
        return plane_cylinder(std::get<Plane>(p), geom::get<Cylinder>(c), kTol);
    }
    if (flat && (ka == K::EllipticCylinder || kb == K::EllipticCylinder)) {
        const Surface& p = ka == K::Plane ? a : b;
        const Surface& e = ka == K::Plane ? b : a;
        return plane_elliptic_cylinder(std::get<Plane>(p), geom::get<EllipticCylinder>(e), kTol);
    }
    // Must precede the next test, which is also true for two circular cylinders and would send
    // them to the elliptic routine.
    if (ka == K::Cylinder && kb == K::Cylinder) return cylinder_cylinder(a, b, kBox, meter, kTol);
    if (cylinders) return elliptic_pair(a, b, cross_section(a), cross_section(b), kBox, meter, kTol);
    if ((ka == K::EllipticCylinder || kb == K::EllipticCylinder) && round) return trace::traced(a, b, kBox, meter, kTol);
    // What is left is a plane or circular cylinder against a cone, sphere or torus, and pairs
    // among those last three.
    return intersect_coaxial(a, b, kBox, meter, kTol);
}

TEST(IntersectSurfaces, RoutesEveryCellOfTheKindTableWithTheOperandsInOrder) {
    const std::vector<Surface> surfaces = one_of_each();
    for (const Surface& a : surfaces)
        for (const Surface& b : surfaces) {
            // Separate meters, so that the work done through the dispatcher can be compared with
            // that of the direct call.
            math::Meter meter, direct;
            const Result got = intersect_surfaces(a, b, kBox, meter, kTol);
            const Result want = expected_route(a, b, direct);
            // Compares whole results, errors included, so the refused NURBS pairs are covered as
            // well.
            EXPECT_EQ(got, want) << text(a.kind()) << " against " << text(b.kind());
            // Catches a wrong route that happens to reach an equal result with a different amount
            // of work.
            EXPECT_EQ(meter.count(), direct.count()) << text(a.kind()) << " against " << text(b.kind());
        }
}

TEST(IntersectSurfaces, PlanesAndCylindersOnTheAxisOfACurvedSurfaceMeetItInCircles) {
    // All about the z axis, so the coaxial cells give closed forms, where the tracer would tick
    // the meter and give fitted curves.
    const std::vector<Surface> flat{Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})},
                                    Cylinder{math::Frame::world(), 1.8}};
    // Sizes are chosen so that all six pairs meet. On the torus, the plane z = 0.3 cuts circles of
    // radius 2 ± √(0.25 − 0.09), that is 1.6 and 2.4, and the cylinder of radius 1.8 cuts it at z
    // = ±√(0.25 − 0.04) ≈ ±0.458.
    const std::vector<Surface> round{Cone{frame({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.0, 0.4},
                                     Sphere{frame({0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}), 2.0},
                                     Torus{math::Frame::world(), 2.0, 0.5}};
    for (const Surface& a : flat)
        for (const Surface& b : round)
            for (const bool flat_first : {true, false}) {
                const Surface& x = flat_first ? a : b;
                const Surface& y = flat_first ? b : a;
                const std::string what = std::string(text(x.kind())) + " against " + std::string(text(y.kind()));
                math::Meter meter, direct;
                const Result got = intersect_surfaces(x, y, kBox, meter, kTol);
                EXPECT_EQ(got, intersect_coaxial(x, y, kBox, direct, kTol)) << what;
                EXPECT_EQ(meter.count(), 0u) << what;
                // Null both for an error and for a result that is not curves, so the assertion
                // below stops before either is dereferenced.
                const auto* curves = got ? got->get_if<SurfaceIntersection::Curves>() : nullptr;
                ASSERT_NE(curves, nullptr) << what;
                ASSERT_FALSE(curves->curves.empty()) << what;
                for (const MeetCurve& c : curves->curves) EXPECT_TRUE(geom::holds<Circle>(c.curve)) << what;
            }
}

TEST(IntersectSurfaces, EllipticCylindersAgainstSpheresAreTracedCylindersGoCoaxial) {
    const Surface sphere = Sphere{math::Frame::world(), 1.0};
    // Shares the sphere's axis, yet its section is no circle, so the pair has to be traced. Both
    // radii are below the sphere's 1, so the cylinder passes right through it.
    const Surface elliptic = EllipticCylinder{math::Frame::world(), 0.8, 0.5};
    for (const bool elliptic_first : {true, false}) {
        math::Meter meter;
        const Result r = elliptic_first ? intersect_surfaces(elliptic, sphere, kBox, meter, kTol)
                                        : intersect_surfaces(sphere, elliptic, kBox, meter, kTol);
        ASSERT_TRUE(r.has_value()) << r.error().message();
        const auto* curves = r->get_if<SurfaceIntersection::Curves>();
        ASSERT_NE(curves, nullptr);
        ASSERT_FALSE(curves->curves.empty());
        for (const MeetCurve& c : curves->curves) EXPECT_TRUE(std::holds_alternative<nurbs::NurbsCurve>(c.curve));
        EXPECT_GT(meter.count(), 0u);
    }
    math::Meter meter;
    // The circular counterpart: radius 0.5 in a unit sphere gives two circles, at z = ±√0.75 ≈
    // ±0.866. Their radius is compared exactly, so it must be the cylinder's own value with no
    // rounding.
    const Result coaxial = intersect_surfaces(Cylinder{math::Frame::world(), 0.5}, sphere, kBox, meter, kTol);
    ASSERT_TRUE(coaxial.has_value());
    const auto* circles = coaxial->get_if<SurfaceIntersection::Curves>();
    ASSERT_NE(circles, nullptr);
    ASSERT_EQ(circles->curves.size(), 2u);
    for (const MeetCurve& c : circles->curves) EXPECT_EQ(geom::get<Circle>(c.curve).radius, 0.5);
    EXPECT_EQ(meter.count(), 0u);
}

TEST(IntersectSurfaces, PlanePairsGiveTheSameResultInEitherOrder) {
    const Surface cylinder = Cylinder{frame({0.1, 0.2, 0}, {0.3, 0, 1}, {1, 0, 0}), 1.0};
    const Surface elliptic = EllipticCylinder{frame({0, 0.1, 0}, {0, 0.2, 1}, {1, 0, 0}), 1.5, 0.6};
    // The third normal is square to the circular cylinder's axis (0.3 − 0.3 = 0), and that plane
    // passes within the radius, so it cuts rulings. The other planes cut that cylinder obliquely.
    const Surface planes[] = {
        Plane{math::Frame::from_z({0, 0, 0.5}, {0.1, 0.7, 1}).value()},
        Plane{frame({0, 0, 0}, {0, 0, 1}, {1, 0, 0})},
        Plane{frame({0.2, 0, 0}, {1, 0, -0.3}, {0, 1, 0})},
    };
    for (const Surface& plane : planes)
        for (const Surface* other : {&cylinder, &elliptic}) {
            math::Meter meter;
            const Result ab = intersect_surfaces(plane, *other, kBox, meter, kTol);
            const Result ba = intersect_surfaces(*other, plane, kBox, meter, kTol);
            ASSERT_TRUE(ab.has_value()) << ab.error().message();
            EXPECT_EQ(ab, ba) << text(other->kind());
        }
}

TEST(IntersectSurfaces, EveryBranchOfThePlanePairsIsTheSameInEitherOrder) {
    const Vec3 w{0.3, 0, 1}, we{0, 0.2, 1};
    const Vec3 across = Vec3{1, 0, -0.3};  // square to w: a plane holding the cylinder's axis
    const Surface cylinder = Cylinder{frame({0.1, 0.2, 0}, w, {1, 0, 0}), 1.0};
    const Surface elliptic = EllipticCylinder{frame({0, 0.1, 0}, we, {1, 0, 0}), 1.5, 0.6};
    struct Case {
        const char* name;
        const Surface& other;
        Plane plane;
        // The expected number of curves; 0 also demands that the result be Empty.
        std::size_t curves;
    };
    const auto plane = [](Vec3 origin, Vec3 normal) { return Plane{math::Frame::from_z(origin, normal).value()}; };
    // The tangent plane is moved from the axis by a unit vector, exactly the radius 1. The missed
    // one is moved by 2·|across| = 2·√1.09 ≈ 2.09, well clear of it. For the elliptic cylinder, x
    // = 0 holds the axis and x = 3 lies beyond the major radius 1.5.
    const Case cases[] = {
        {"cylinder circle", cylinder, plane({0, 0, 0.5}, w), 1},
        {"cylinder rulings", cylinder, plane({0.2, 0, 0}, across), 2},
        {"cylinder tangent ruling", cylinder, plane(Vec3{0.1, 0.2, 0} + across / across.norm(), across), 1},
        {"cylinder missed", cylinder, plane(Vec3{0.1, 0.2, 0} + 2.0 * across, across), 0},
        {"elliptic cross-section", elliptic, plane({0, 0.1, 0.7}, we), 1},
        {"elliptic rulings", elliptic, plane({0, 0.1, 0}, {1, 0, 0}), 2},
        {"elliptic missed", elliptic, plane({3, 0, 0}, {1, 0, 0}), 0},
        {"elliptic oblique", elliptic, plane({0, 0, 0.2}, {0.2, 0.1, 1}), 1},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const Surface p = c.plane;
        const Result ab = intersect_surfaces(p, c.other, kBox, meter, kTol);
        const Result ba = intersect_surfaces(c.other, p, kBox, meter, kTol);
        ASSERT_TRUE(ab.has_value()) << c.name << ": " << ab.error().message();
        EXPECT_EQ(ab, ba) << c.name;
        const auto* curves = ab->get_if<SurfaceIntersection::Curves>();
        // A result without curves counts as zero here, whatever its form, which is why the Empty
        // check below is made separately.
        EXPECT_EQ(curves == nullptr ? 0u : curves->curves.size(), c.curves) << c.name;
        if (c.curves == 0) {
            EXPECT_TRUE(ab->is<SurfaceIntersection::Empty>()) << c.name;
        }
    }
}

}  // namespace
}  // namespace norve::geom::intersect
