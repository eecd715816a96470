/*
 * Runs circles and ellipses against planes, cylinders, cones, spheres and tori and compares the
 * hits with angles found by hand. One table feeds two tests: the first sends each row through the
 * routine for its surface kind, the second repeats the rows without a torus through conic_torus
 * and demands the same hits. The remaining tests cover the angular tolerance that decides whether
 * a conic is square to an elliptic cylinder, and the refusals with their messages.
 */
#include "geom/intersect/conic_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geom/implicit.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::frame;

using norve::testing::numbers::kPi;
constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;
const math::Frame W = math::Frame::world();

using Result = std::expected<CurveSurfaceIntersection, GeomError>;

// A conic as a curve with what the routines take of it.
struct Conic {
    // The frame and the radii repeat what the curve already holds, because the routines take both.
    // They must describe the same conic, or a hit's parameter and its point would belong to
    // different curves.
    Curve curve;
    math::Frame frame;
    double a, b;
};

// Building the curve and the loose values from the same arguments keeps them in step. A circle is
// passed on as a conic with a = b = r.
Conic circle(const math::Frame& f, double r) { return {Circle{f, r}, f, r, r}; }
Conic ellipse(const math::Frame& f, double a, double b) { return {Ellipse{f, a, b}, f, a, b}; }

// The routine the dispatcher picks for the surface's kind.
Result meet(const Conic& c, const Surface& s, double angular = kAngular) {
    // The angular tolerance reaches only the elliptic cylinder, the torus and the default branch,
    // so a caller's own value for it changes nothing for planes and circular cylinders.
    switch (s.kind()) {
        case SurfaceKind::Plane:
            return conic_plane(c.curve, s, c.frame, c.a, c.b, std::get<Plane>(s).frame, kLinear);
        case SurfaceKind::Cylinder: {
            const auto& cyl = geom::get<Cylinder>(s);
            return conic_cylinder(c.curve, s, c.frame, c.a, c.b, cyl.frame, cyl.radius, kLinear);
        }
        case SurfaceKind::EllipticCylinder: {
            const auto& e = geom::get<EllipticCylinder>(s);
            return conic_elliptic_cylinder(c.curve, s, c.frame, c.a, c.b, e.frame, e.major_radius, e.minor_radius,
                                           kLinear, angular);
        }
        // The torus needs its own branch, since conic_quadric refuses it. Cones and spheres fall
        // through to the default.
        case SurfaceKind::Torus: return conic_torus(c.curve, s, c.frame, c.a, c.b, kLinear, angular);
        default: return conic_quadric(c.curve, s, c.frame, c.a, c.b, kLinear, angular);
    }
}

// Hits are compared by index, so a row has to list them by ascending t within [0, 2π).
struct Expected {
    MeetKind kind;
    double t;
};

struct Case {
    const char* name;
    Conic conic;
    Surface surface;
    // When set, the hits stay empty and the tests expect the Coincident answer instead of a list.
    bool coincident;
    std::vector<Expected> hits;
    double tol = 1e-9;  // on t: a touching found as an extremum only to about √linear
};

constexpr MeetKind X = MeetKind::Crossing;
constexpr MeetKind T = MeetKind::Tangent;

// A vertical frame at `origin`: x along world x, y along world z.
math::Frame upright(Vec3 origin) { return frame(origin, {0, -1, 0}, {1, 0, 0}); }

// The table is built on the first call and then shared by reference, so the tests must not depend
// on changing it.
const std::vector<Case>& cases() {
    // Most angles follow from putting the conic into the surface equation. A circle of radius 1
    // centred at height 0.5 meets the plane where sin t = −1/2, at 7π/6 and 11π/6. The circle
    // about (2, 0) on the cylinder of radius 2 gives 5 + 4 cos t = 4, so cos t = −1/4. In the
    // elliptic cylinder, 4 cos² t / 9 + 4 sin² t = 1 gives sin² t = 5/32. The first row lies 5e-8
    // above the plane, within the linear tolerance of 1e-7, and so counts as lying in it.
    static const std::vector<Case> all = {
        {"plane, a circle lying in it", circle(frame({0, 0, 5e-8}, {0, 0, 1}, {1, 0, 0}), 2), Plane{W}, true, {}},
        {"plane, touching from above", circle(upright({0, 0, 1}), 1), Plane{W}, false, {{T, 3 * kPi / 2}}},
        {"plane, touching from below", circle(upright({0, 0, -1}), 1), Plane{W}, false, {{T, kPi / 2}}},
        {"plane, crossing", circle(upright({0, 0, 0.5}), 1), Plane{W}, false, {{X, 7 * kPi / 6}, {X, 11 * kPi / 6}}},
        {"plane, above", circle(upright({0, 0, 2}), 1), Plane{W}, false, {}},
        {"cylinder, coaxial on it", circle(frame({0, 0, 3}, {0, 0, 1}, {1, 1, 0}), 2), Cylinder{W, 2}, true, {}},
        {"cylinder, coaxial inside", circle(frame({0, 0, 3}, {0, 0, 1}, {1, 1, 0}), 1.5), Cylinder{W, 2}, false, {}},
        {"cylinder, an ellipse touching at its major ends", ellipse(W, 2, 1), Cylinder{W, 2}, false,
         {{T, 0}, {T, kPi}}},
        {"cylinder, crossing", circle(frame({2, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1), Cylinder{W, 2}, false,
         {{X, std::acos(-0.25)}, {X, 2 * kPi - std::acos(-0.25)}}},
        {"elliptic cylinder, square", circle(W, 2), EllipticCylinder{W, 3, 1}, false,
         {{X, std::asin(std::sqrt(5.0 / 32))},
          {X, kPi - std::asin(std::sqrt(5.0 / 32))},
          {X, kPi + std::asin(std::sqrt(5.0 / 32))},
          {X, 2 * kPi - std::asin(std::sqrt(5.0 / 32))}}},
        {"elliptic cylinder, the section itself", ellipse(frame({0, 0, 4}, {0, 0, 1}, {1, 0, 0}), 3, 1),
         EllipticCylinder{W, 3, 1}, true, {}},
        {"elliptic cylinder, a circle touching inside", circle(W, 1), EllipticCylinder{W, 3, 1}, false,
         {{T, kPi / 2}, {T, 3 * kPi / 2}}},
        {"sphere, a latitude", circle(frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0}), std::sqrt(3.0)), Sphere{W, 2}, true, {}},
        {"sphere, coaxial off it", circle(frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0}), 1), Sphere{W, 2}, false, {}},
        {"sphere, crossing", circle(upright({2, 0, 0}), 2), Sphere{W, 2}, false,
         {{X, 2 * kPi / 3}, {X, 4 * kPi / 3}}},
        {"sphere, touching outside", circle(upright({3, 0, 0}), 1), Sphere{W, 2}, false, {{T, kPi}}, 1e-6},
        // Radius 1 at height 0, half-angle π/4: the apex is at height −1.
        {"cone, a section circle", circle(frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0}), 2), Cone{W, 1, kPi / 4}, true, {}},
        {"cone, a circle about the axis off it", circle(frame({0, 0, 1}, {0, 0, 1}, {1, 0, 0}), 1),
         Cone{W, 1, kPi / 4}, false, {}},
        // (sin t, 0, cos t − 2): through the apex at t = 0, crossing the lower nappe at π/2 and 3π/2.
        {"cone, a circle through the apex", circle(frame({0, 0, -2}, {0, 1, 0}, {0, 0, 1}), 1), Cone{W, 1, kPi / 4},
         false, {{T, 0}, {X, kPi / 2}, {X, 3 * kPi / 2}}, 1e-6},
        {"cone, an upright circle across both nappes", circle(upright({0, 0, -1}), 2), Cone{W, 1, kPi / 4}, false,
         {{X, kPi / 4}, {X, 3 * kPi / 4}, {X, 5 * kPi / 4}, {X, 7 * kPi / 4}}},
        {"torus, the outer equator", circle(W, 4), Torus{W, 3, 1}, true, {}},
        {"torus, crossing the tube", circle(upright({4, 0, 0}), 1), Torus{W, 3, 1}, false,
         {{X, 2 * kPi / 3}, {X, 4 * kPi / 3}}},
        {"torus, touching the tube from above", circle(upright({3, 0, 2}), 1), Torus{W, 3, 1}, false,
         {{T, 3 * kPi / 2}}, 1e-6},
        {"torus, through the hole", circle(upright({0, 0, 0}), 1.5), Torus{W, 3, 1}, false, {}},
    };
    return all;
}

TEST(ConicSurface, MeetsEachAnalyticSurface) {
    for (const Case& c : cases()) {
        const Result result = meet(c.conic, c.surface);
        ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message();
        if (c.coincident) {
            EXPECT_TRUE(result->is<CurveSurfaceIntersection::Coincident>()) << c.name;
            // A coincident answer carries no hits, so the checks below do not apply to it.
            continue;
        }
        const auto* hits = result->get_if<CurveSurfaceIntersection::Hits>();
        ASSERT_NE(hits, nullptr) << c.name;
        ASSERT_EQ(hits->hits.size(), c.hits.size()) << c.name;
        // The implicit distance judges the hits independently of the expected angles.
        const Implicit implicit = Implicit::of(c.surface).value();
        for (std::size_t i = 0; i < c.hits.size(); ++i) {
            const CurveSurfaceHit& h = hits->hits[i];
            EXPECT_EQ(h.kind, c.hits[i].kind) << c.name << " hit " << i;
            EXPECT_NEAR(h.t, c.hits[i].t, c.tol) << c.name << " hit " << i;
            EXPECT_GE(h.t, 0.0) << c.name;
            EXPECT_LT(h.t, 2 * kPi) << c.name;
            // Exact equality is meant: a hit carries the curve's own point at its t, not the
            // nearby foot on the surface.
            EXPECT_EQ(h.point, c.conic.curve.point(h.t)) << c.name << " hit " << i;
            // The bound holds for touchings too, although their t is looser. Near a touching the
            // distance grows with the square of the error in t, so an error of 1e-6 on a unit
            // circle moves the point only about 5e-13 off a plane.
            EXPECT_LE(std::abs(implicit.distance(h.point)), kLinear) << c.name << " hit " << i;
        }
    }
}

TEST(ConicSurface, TheQuarterArcSearchAgreesWithTheOtherRoutines) {
    // conic_torus takes any analytic surface; on the quadric cases it must find the same hits.
    for (const Case& c : cases()) {
        // On a torus meet already calls conic_torus, so the routine would be compared with itself.
        if (c.surface.kind() == SurfaceKind::Torus) continue;
        const Result own = meet(c.conic, c.surface);
        const Result quarters = conic_torus(c.conic.curve, c.surface, c.conic.frame, c.conic.a, c.conic.b, kLinear,
                                            kAngular);
        ASSERT_TRUE(quarters.has_value()) << c.name << ": " << quarters.error().message();
        // Both routines must agree on coincidence before hits are read, because a coincident
        // answer has no list to take them from.
        ASSERT_EQ(quarters->is<CurveSurfaceIntersection::Coincident>(), c.coincident) << c.name;
        if (c.coincident) continue;
        const auto& a = own->get_if<CurveSurfaceIntersection::Hits>()->hits;
        const auto& b = quarters->get_if<CurveSurfaceIntersection::Hits>()->hits;
        ASSERT_EQ(a.size(), b.size()) << c.name;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].kind, b[i].kind) << c.name << " hit " << i;
            // The row's own tolerance is too narrow for this: a touching found as an extremum is
            // known only roughly, even where the other routine has it exactly.
            EXPECT_NEAR(a[i].t, b[i].t, 1e-6) << c.name << " hit " << i;
        }
    }
}

TEST(ConicSurface, ATiltedCircleGoesThroughTheQuadricSearch) {
    // The square circle meets the section as a planar pair; tilted past `angular` it is searched
    // along the implicit function, and still crosses four times, on the surface.
    const Surface cylinder = EllipticCylinder{W, 3, 1};
    // The normal leans 0.1 radians from the cylinder's axis, far more than the default angular
    // tolerance of 1e-12. The circle's x axis stays in the section plane.
    const Conic tilted = circle(frame({0, 0, 0}, {0, std::sin(0.1), std::cos(0.1)}, {1, 0, 0}), 2);
    const Result result = meet(tilted, cylinder);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    const auto& hits = result->get_if<CurveSurfaceIntersection::Hits>()->hits;
    ASSERT_EQ(hits.size(), 4u);
    const Implicit implicit = Implicit::of(cylinder).value();
    // Much tighter than the linear tolerance, so the crossings must be refined roots and not
    // merely points close enough to the surface.
    for (const auto& h : hits) EXPECT_LE(std::abs(implicit.distance(h.point)), 1e-12);
    // With a generous angular tolerance the same circle counts as square.
    const Result square = meet(tilted, cylinder, 0.2);
    // The tolerance of 0.2 exceeds the tilt of 0.1, which selects the planar path. The number of
    // crossings must not depend on the path taken.
    ASSERT_TRUE(square.has_value());
    EXPECT_EQ(square->get_if<CurveSurfaceIntersection::Hits>()->hits.size(), 4u);
}

TEST(ConicSurface, RefusesAConicAxisWithoutAPartInTheSection) {
    // An angular tolerance past π/2 takes an upright circle as square to the axis.
    const Conic c = circle(frame({0, 0, 0}, {0, 1, 0}, {0, 0, 1}), 1);
    const Surface cylinder = EllipticCylinder{W, 3, 1};
    // The circle's normal is at π/2 ≈ 1.57 to the cylinder's axis, so 2.0 lets it pass as square.
    // Its x axis then runs along the cylinder's axis and projects to a zero vector, which has no
    // direction to build a planar conic from. The answer must be an error, not a list of hits.
    const Result result = meet(c, cylinder, 2.0);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "degenerate circle curve: a conic axis has no part in the section");
}

TEST(ConicSurface, RefusesANurbsSurface) {
    const Surface patch = nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                                                    {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 1, 1, 1})
                              .value();
    const Conic c = ellipse(W, 2, 1);
    // Both routines that accept a general surface are tried. The message names the curve first and
    // the surface second, and takes the curve's name from its kind, here an ellipse.
    for (const Result& r : {conic_quadric(c.curve, patch, c.frame, 2, 1, kLinear, kAngular),
                            conic_torus(c.curve, patch, c.frame, 2, 1, kLinear, kAngular)}) {
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), "no closed form for ellipse curve against NURBS surface");
    }
    // A torus has no trigonometric form along a conic.
    const Result torus = conic_quadric(c.curve, Torus{W, 3, 1}, c.frame, 2, 1, kLinear, kAngular);
    // The same patch-free refusal shows why the dispatcher must not send a torus to conic_quadric:
    // it is refused by kind, even where the ellipse does not come near it.
    ASSERT_FALSE(torus.has_value());
    EXPECT_EQ(torus.error().message(), "no closed form for ellipse curve against torus surface");
}

}  // namespace
}  // namespace norve::geom::intersect
