#include "geom/intersect/curve_surface.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "geom/intersect/conic_surface.h"
#include "geom/intersect/line_surface.h"
#include "geom/intersect/spline_surface.h"
#include "support/curve_fixture.h"
#include "support/expect_near.h"

namespace norve::geom::intersect {
namespace {

using platform::Vec3;
using testing::cubic;
using testing::frame;
using testing::line;

constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;
const math::Frame W = math::Frame::world();

// A flat bilinear NURBS patch over [0, 1]².
Surface nurbs_sheet() {
    return nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                                     {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 1, 1, 1})
        .value();
}

Curve cubic_arc() { return cubic({{-2, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {2, 0, -1}}); }

TEST(IntersectCurveSurface, RefusesUnusableTolerancesBeforeTheKinds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Curve curves[] = {line({0, 0, 1}, {0, 0, -1}), Circle{W, 1.0}, cubic_arc()};
    const Surface surfaces[] = {Plane{W}, Sphere{W, 2.0}, nurbs_sheet()};
    for (double bad : {0.0, -1.0, nan, inf}) {
        for (const auto& c : curves)
            for (const auto& s : surfaces) {
                math::Meter meter;
                for (const auto& [l, a] : {std::pair{bad, kAngular}, std::pair{kLinear, bad}}) {
                    const auto r = intersect_curve_surface(c, s, meter, l, a);
                    ASSERT_FALSE(r) << bad;
                    const auto* e = r.error().get_if<GeomError::InvalidTolerance>();
                    ASSERT_NE(e, nullptr) << r.error().message();
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(e->tolerance.linear), std::bit_cast<std::uint64_t>(l));
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(e->tolerance.angular), std::bit_cast<std::uint64_t>(a));
                }
            }
    }
}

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
    const math::Frame tilted = frame({0.2, -0.1, 0.3}, {0.3, 0.1, 1}, {1, 0, -0.3});
    const Curve l = line({-3, 0.2, 0.1}, {1, 0.1, 0.05});
    const Curve circle = Circle{frame({0, 0, 0.5}, {0.2, 0, 1}, {1, 0, -0.2}), 1.5};
    const Curve ellipse = Ellipse{frame({0.1, 0, 0.2}, {0, 0.3, 1}, {1, 0, 0}), 2.0, 0.7};
    const Curve spline = cubic_arc();
    const Surface plane = Plane{tilted}, cylinder = Cylinder{tilted, 1.0},
                  elliptic = EllipticCylinder{tilted, 1.5, 0.8}, cone = Cone{tilted, 1.0, 0.4},
                  sphere = Sphere{tilted, 1.2}, torus = Torus{tilted, 1.5, 0.5};
    const Line& ln = std::get<Line>(l);
    struct Case {
        const Curve& curve;
        const Surface& surface;
        std::expected<CurveSurfaceIntersection, GeomError> direct;
    };
    const Case cases[] = {
        {l, plane, line_plane(l, plane, ln.origin, ln.direction, tilted, kLinear, kAngular)},
        {l, cylinder, line_cylinder(l, cylinder, ln.origin, ln.direction, tilted, 1.0, kLinear, kAngular)},
        {l, elliptic,
         line_elliptic_cylinder(l, elliptic, ln.origin, ln.direction, tilted, 1.5, 0.8, kLinear, kAngular)},
        {l, cone, line_cone(l, cone, ln.origin, ln.direction, tilted, 1.0, 0.4, kLinear, kAngular)},
        {l, sphere, line_sphere(l, sphere, ln.origin, ln.direction, tilted, 1.2, kLinear)},
        {l, torus, line_torus(l, torus, ln.origin, ln.direction, tilted, 1.5, 0.5, kLinear)},
        {circle, plane, conic_plane(circle, plane, std::get<Circle>(circle).frame, 1.5, 1.5, tilted, kLinear)},
        {circle, cylinder,
         conic_cylinder(circle, cylinder, std::get<Circle>(circle).frame, 1.5, 1.5, tilted, 1.0, kLinear)},
        {ellipse, elliptic,
         conic_elliptic_cylinder(ellipse, elliptic, std::get<Ellipse>(ellipse).frame, 2.0, 0.7, tilted, 1.5, 0.8,
                                 kLinear, kAngular)},
        {ellipse, cone, conic_quadric(ellipse, cone, std::get<Ellipse>(ellipse).frame, 2.0, 0.7, kLinear, kAngular)},
        {circle, sphere, conic_quadric(circle, sphere, std::get<Circle>(circle).frame, 1.5, 1.5, kLinear, kAngular)},
        {ellipse, torus, conic_torus(ellipse, torus, std::get<Ellipse>(ellipse).frame, 2.0, 0.7, kLinear, kAngular)},
    };
    for (const auto& c : cases) {
        math::Meter meter;
        const auto r = intersect_curve_surface(c.curve, c.surface, meter, kLinear, kAngular);
        ASSERT_TRUE(c.direct) << c.direct.error().message();
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(*r, *c.direct) << text(c.curve.kind()) << " against " << text(c.surface.kind());
        EXPECT_EQ(meter.count(), 0u) << "closed forms never tick the meter";
    }
    for (const Surface* s : {&plane, &sphere, &torus}) {
        math::Meter meter, direct_meter;
        const auto r = intersect_curve_surface(spline, *s, meter, kLinear, kAngular);
        const auto direct = spline_surface(spline, std::get<nurbs::NurbsCurve>(spline), *s, direct_meter, kLinear,
                                           kAngular);
        ASSERT_TRUE(r && direct);
        EXPECT_EQ(*r, *direct) << text(s->kind());
        EXPECT_EQ(meter.count(), direct_meter.count());
        EXPECT_GT(meter.count(), 0u);
    }
}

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
    const Curve curves[] = {line({0, 0, 5}, {1, 0, 0}), Circle{frame({0, 0, 5}, {0, 0, 1}, {1, 0, 0}), 1.0},
                            Ellipse{frame({0, 0, 5}, {0, 0, 1}, {1, 0, 0}), 2.0, 1.0}};
    const Surface surfaces[] = {Plane{W}, Cylinder{frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1.0}, Sphere{W, 1.0},
                                Torus{W, 2.0, 0.5}};
    for (const auto& c : curves)
        for (const auto& s : surfaces) {
            math::Meter meter;
            const auto r = intersect_curve_surface(c, s, meter, kLinear, kAngular);
            ASSERT_TRUE(r) << r.error().message();
            EXPECT_EQ(*r, CurveSurfaceIntersection(CurveSurfaceIntersection::Hits{}))
                << text(c.kind()) << " against " << text(s.kind());
        }
}

}  // namespace
}  // namespace norve::geom::intersect
