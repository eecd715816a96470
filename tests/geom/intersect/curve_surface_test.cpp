/*
 * Tests the entry point that takes a curve and a surface of whatever kind and hands them to the
 * routine for that pair. Tolerances are checked first, ahead of any refusal by kind. The central
 * test calls the entry point and the expected routine side by side, each with its own meter, and
 * requires equal results and equal tick counts. Smaller tests cover the pairs without a routine
 * and the curves that miss.
 */
#include "geom/intersect/curve_surface.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <limits>
#include <vector>

#include "geom/intersect/conic_surface.h"
#include "geom/intersect/line_surface.h"
#include "geom/intersect/nurbs_line/line_nurbs.h"
#include "geom/intersect/spline_surface.h"
#include "support/expect_near.h"
#include "support/geom/curve_fixture.h"
#include "support/geom/meetings.h"
#include "support/geom/nurbs_surface_fixture.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::cubic;
using testing::frame;
using testing::line;

constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;
const math::Frame W = math::Frame::world();

// A flat bilinear NURBS patch over [0, 1]².
Surface nurbs_sheet() {
    // Degree 1 in both directions with unit weights over the four corners gives the unit square at
    // height 0, with the surface parameters equal to x and y.
    return nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                                     {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 1, 1, 1})
        .value();
}

Curve cubic_arc() { return cubic({{-2, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {2, 0, -1}}); }

// The pairs include a circle and a spline against the NURBS sheet, which are refused even with
// good tolerances. The tolerance error must win there too, which pins down the order of the
// checks.
TEST(IntersectCurveSurface, RefusesUnusableTolerancesBeforeTheKinds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Curve curves[] = {line({0, 0, 1}, {0, 0, -1}), Circle{W, 1.0}, cubic_arc()};
    const Surface surfaces[] = {Plane{W}, Sphere{W, 2.0}, nurbs_sheet()};
    for (double bad : {0.0, -1.0, nan, inf}) {
        for (const auto& c : curves)
            for (const auto& s : surfaces) {
                math::Meter meter;
                // The bad value takes each place in turn while the other stays usable, so neither
                // check can hide behind the other.
                for (const auto& [l, a] : {std::pair{bad, kAngular}, std::pair{kLinear, bad}}) {
                    const auto r = intersect_curve_surface(c, s, meter, l, a);
                    ASSERT_FALSE(r) << bad;
                    const auto* e = r.error().get_if<GeomError::InvalidTolerance>();
                    ASSERT_NE(e, nullptr) << r.error().message();
                    // Bit patterns are compared because NaN is not equal to itself. It also shows
                    // that the error reports the caller's values unaltered.
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(e->tolerance.linear), std::bit_cast<std::uint64_t>(l));
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(e->tolerance.angular), std::bit_cast<std::uint64_t>(a));
                }
            }
    }
}

// The rule is positive and finite, with no lower floor: 5e-324 is the smallest double above zero.
// The line drops from height 1 at unit speed, so it meets the plane at exactly t = 1.
TEST(IntersectCurveSurface, AcceptsTheSmallestSubnormalTolerance) {
    math::Meter meter;
    const auto r = intersect_curve_surface(line({0, 0, 1}, {0, 0, -1}), Plane{W}, meter, 5e-324, 5e-324);
    ASSERT_TRUE(r) << r.error().message();
    const auto* hits = r->get_if<CurveSurfaceIntersection::Hits>();
    ASSERT_NE(hits, nullptr);
    ASSERT_EQ(hits->hits.size(), 1u);
    EXPECT_EQ(hits->hits[0].t, 1.0);
}

TEST(IntersectCurveSurface, RoutesEachPairToItsRoutine) {
    // Every curve passes through every surface, so that each routine has hits to give.
    const math::Frame tilted = frame({0.2, -0.1, 0.3}, {0.3, 0.1, 1}, {1, 0, -0.3});
    const Curve l = line({-3, 0.2, 0.1}, {1, 0.1, 0.05});
    const Curve circle = Circle{frame({1.0, -0.1, 0.3}, {0, 1, 0}, {1, 0, 0}), 1.0};
    const Curve ellipse = Ellipse{frame({0.1, 0, 0.2}, {0, 0.3, 1}, {1, 0, 0}), 2.0, 0.7};
    const Curve spline = cubic_arc();
    const Surface plane = Plane{tilted}, cylinder = Cylinder{tilted, 1.0},
                  elliptic = EllipticCylinder{tilted, 1.5, 0.8}, cone = Cone{tilted, 1.0, 0.4},
                  sphere = Sphere{tilted, 1.2}, torus = Torus{tilted, 1.5, 0.5},
                  nurbs = testing::nurbs_sphere({0.2, -0.1, 0.3}, 1.2);
    // These references point into the curves above and give the direct calls the same numbers that
    // the entry point has to unpack for itself.
    const Line& ln = std::get<Line>(l);
    const auto& cf = geom::get<Circle>(circle).frame;
    const auto& ef = geom::get<Ellipse>(ellipse).frame;
    const auto& sp = std::get<nurbs::NurbsCurve>(spline);
    using Direct = std::function<Intersection(math::Meter&)>;
    // Stands in for a routine where the pair has none. It ticks nothing, so the comparison of
    // meters also proves that the refusal comes before any search.
    const auto refused = [](const Curve& c, const Surface& s) -> Direct {
        return [ck = c.geom_kind(), sk = s.geom_kind()](math::Meter&) -> Intersection {
            return std::unexpected(GeomError::Unsupported{ck, sk});
        };
    };
    // The closure keeps the surface's address and refers to the test's locals, so it may only be
    // called while they live.
    const auto spline_against = [&](const Surface& s) -> Direct {
        return [&, target = &s](math::Meter& m) { return spline_surface(spline, sp, *target, m, kLinear, kAngular); };
    };
    struct Case {
        // The row refers to the curve and the surface instead of copying them, and the entry point
        // and the direct call therefore receive the same objects.
        const Curve& curve;
        const Surface& surface;
        Direct direct;
        bool searched = false;  // a NURBS search, which ticks the meter
    };
    // The radii and the cone's angle are written out again in the direct calls. They must match
    // the surfaces and curves declared above, for instance 1.5 and 0.8 for the elliptic cylinder,
    // or the comparison fails without any fault in the routing.
    const Case cases[] = {
        {l, plane, [&](math::Meter&) { return line_plane(l, plane, ln.origin, ln.direction, tilted, kLinear, kAngular); }},
        {l, cylinder,
         [&](math::Meter&) {
             return line_cylinder(l, cylinder, ln.origin, ln.direction, tilted, 1.0, kLinear, kAngular);
         }},
        {l, elliptic,
         [&](math::Meter&) {
             return line_elliptic_cylinder(l, elliptic, ln.origin, ln.direction, tilted, 1.5, 0.8, kLinear, kAngular);
         }},
        {l, cone,
         [&](math::Meter&) { return line_cone(l, cone, ln.origin, ln.direction, tilted, 1.0, 0.4, kLinear, kAngular); }},
        {l, sphere, [&](math::Meter&) { return line_sphere(l, sphere, ln.origin, ln.direction, tilted, 1.2, kLinear); }},
        {l, torus,
         [&](math::Meter&) { return line_torus(l, torus, ln.origin, ln.direction, tilted, 1.5, 0.5, kLinear); }},
        {l, nurbs,
         [&](math::Meter& m) {
             return line_nurbs(l, ln.origin, ln.direction, std::get<nurbs::NurbsSurface>(nurbs), m, kLinear, kAngular);
         },
         true},
        {circle, plane, [&](math::Meter&) { return conic_plane(circle, plane, cf, 1.0, 1.0, tilted, kLinear); }},
        {circle, cylinder,
         [&](math::Meter&) { return conic_cylinder(circle, cylinder, cf, 1.0, 1.0, tilted, 1.0, kLinear); }},
        {circle, elliptic,
         [&](math::Meter&) {
             return conic_elliptic_cylinder(circle, elliptic, cf, 1.0, 1.0, tilted, 1.5, 0.8, kLinear, kAngular);
         }},
        {circle, cone, [&](math::Meter&) { return conic_quadric(circle, cone, cf, 1.0, 1.0, kLinear, kAngular); }},
        {circle, sphere, [&](math::Meter&) { return conic_quadric(circle, sphere, cf, 1.0, 1.0, kLinear, kAngular); }},
        {circle, torus, [&](math::Meter&) { return conic_torus(circle, torus, cf, 1.0, 1.0, kLinear, kAngular); }},
        {circle, nurbs, refused(circle, nurbs)},
        {ellipse, plane, [&](math::Meter&) { return conic_plane(ellipse, plane, ef, 2.0, 0.7, tilted, kLinear); }},
        {ellipse, cylinder,
         [&](math::Meter&) { return conic_cylinder(ellipse, cylinder, ef, 2.0, 0.7, tilted, 1.0, kLinear); }},
        {ellipse, elliptic,
         [&](math::Meter&) {
             return conic_elliptic_cylinder(ellipse, elliptic, ef, 2.0, 0.7, tilted, 1.5, 0.8, kLinear, kAngular);
         }},
        {ellipse, cone, [&](math::Meter&) { return conic_quadric(ellipse, cone, ef, 2.0, 0.7, kLinear, kAngular); }},
        {ellipse, sphere,
         [&](math::Meter&) { return conic_quadric(ellipse, sphere, ef, 2.0, 0.7, kLinear, kAngular); }},
        {ellipse, torus, [&](math::Meter&) { return conic_torus(ellipse, torus, ef, 2.0, 0.7, kLinear, kAngular); }},
        {ellipse, nurbs, refused(ellipse, nurbs)},
        {spline, plane, spline_against(plane), true},
        {spline, cylinder, spline_against(cylinder), true},
        {spline, elliptic, spline_against(elliptic), true},
        {spline, cone, spline_against(cone), true},
        {spline, sphere, spline_against(sphere), true},
        {spline, torus, spline_against(torus), true},
        {spline, nurbs, refused(spline, nurbs)},
    };
    // Four curves against seven surfaces make 28 pairs, so a dropped row is noticed.
    ASSERT_EQ(std::size(cases), 28u);
    for (const auto& c : cases) {
        const std::string what = std::string(text(c.curve.kind())) + " against " + std::string(text(c.surface.kind()));
        // Separate meters let the ticks of the two calls be compared.
        math::Meter meter, direct_meter;
        const auto r = intersect_curve_surface(c.curve, c.surface, meter, kLinear, kAngular);
        const auto direct = c.direct(direct_meter);
        // The whole results are compared, errors included and without a tolerance, since the same
        // routine on the same input must give the same numbers.
        EXPECT_EQ(r, direct) << what;
        EXPECT_EQ(meter.count(), direct_meter.count()) << what;
        // A refused pair has no hits to look at, and must not have cost any ticks.
        if (!direct) {
            EXPECT_EQ(meter.count(), 0u) << what;
            continue;
        }
        // Two empty lists would be equal whichever routine ran, so agreement says something only
        // when there are hits.
        EXPECT_FALSE(testing::hits_of(r).empty()) << what;
        // The meter separates the two families: a NURBS search has to charge its work to the
        // caller's meter, while closed forms leave it at zero.
        if (c.searched)
            EXPECT_GT(meter.count(), 0u) << what;
        else
            EXPECT_EQ(meter.count(), 0u) << what << ": closed forms never tick the meter";
    }
}

// Only lines have a routine against a NURBS surface. The error must name the kinds in the order
// curve, surface, and it must come before any work is metered.
TEST(IntersectCurveSurface, RefusesCurvesOtherThanLinesAgainstANurbsSurfaceNamingTheCurveFirst) {
    const Surface sheet = nurbs_sheet();
    const Curve curves[] = {Circle{W, 1.0}, Ellipse{W, 2.0, 1.0}, cubic_arc()};
    for (const auto& c : curves) {
        math::Meter meter;
        const auto r = intersect_curve_surface(c, sheet, meter, kLinear, kAngular);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), GeomError(GeomError::Unsupported{c.geom_kind(), sheet.geom_kind()}))
            << r.error().message();
        EXPECT_EQ(meter.count(), 0u);
    }
}

TEST(IntersectCurveSurface, CurvesThatMissGiveAnEmptyList) {
    // The curves lie at height 5. The surfaces reach no higher than 1 and, apart from the plane,
    // are bounded in height, so all twelve pairs are clear misses.
    const Curve curves[] = {line({0, 0, 5}, {1, 0, 0}), Circle{frame({0, 0, 5}, {0, 0, 1}, {1, 0, 0}), 1.0},
                            Ellipse{frame({0, 0, 5}, {0, 0, 1}, {1, 0, 0}), 2.0, 1.0}};
    const Surface surfaces[] = {Plane{W}, Cylinder{frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1.0}, Sphere{W, 1.0},
                                Torus{W, 2.0, 0.5}};
    for (const auto& c : curves)
        for (const auto& s : surfaces) {
            math::Meter meter;
            const auto r = intersect_curve_surface(c, s, meter, kLinear, kAngular);
            ASSERT_TRUE(r) << r.error().message();
            // A miss is a success holding an empty hit list. It must be neither an error nor a
            // Coincident answer, so callers can loop over the hits without a special case.
            EXPECT_EQ(*r, CurveSurfaceIntersection(CurveSurfaceIntersection::Hits{}))
                << text(c.kind()) << " against " << text(s.kind());
        }
}

}  // namespace
}  // namespace norve::geom::intersect
