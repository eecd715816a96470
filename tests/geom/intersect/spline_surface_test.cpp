/*
 * Exercises the intersection of a NURBS curve with a surface: coincidence, tangency, crossings
 * inside spans and at their ends, work metering and refusal of a NURBS surface. The tests go
 * through the meet helpers, which unpack the curve and fix the tolerances. Expected answers come
 * from geometry worked out by hand or, for an exact circle, from the conic routine run on the same
 * circle.
 */
#include "geom/intersect/spline_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/implicit.h"
#include "geom/intersect/conic_surface.h"
#include "support/expect_near.h"
#include "support/geom/meetings.h"
#include "support/numbers.h"

namespace norve::geom::intersect {
namespace NORVE_TEST_NAMESPACE {

using testing::hits_of;
using platform::Vec3;
using testing::frame;

using norve::testing::numbers::kPi;
constexpr double kLinear = 1e-7;
constexpr double kAngular = 1e-12;
const math::Frame W = math::Frame::world();

using Result = std::expected<CurveSurfaceIntersection, GeomError>;

// The curve goes in twice, as the variant and as the NURBS curve inside it; std::get throws if the
// variant holds another kind.
Result meet(const Curve& curve, const Surface& surface, math::Meter& meter) {
    return spline_surface(curve, std::get<nurbs::NurbsCurve>(curve), surface, meter, kLinear, kAngular);
}

Result meet(const Curve& curve, const Surface& surface) {
    math::Meter meter;
    return meet(curve, surface, meter);
}

// A clamped non-rational cubic through the control points, uniform inner knots.
Curve cubic(std::vector<Vec3> points) {
    // Needs at least four points. The vector ends with n + 4 knots: four zeros, the n - 4 inner
    // values 1, 2, ..., and n - 3 four times. Six points give inner knots 1 and 2 and the end 3.
    // Writing the loop test as i + 3 < n avoids an unsigned subtraction.
    const std::size_t n = points.size();
    std::vector<double> knots(4, 0.0);
    for (std::size_t i = 1; i + 3 < n; ++i) knots.push_back(static_cast<double>(i));
    knots.insert(knots.end(), 4, static_cast<double>(n - 3));
    std::vector<double> weights(n, 1.0);
    return nurbs::NurbsCurve::make(3, knots, std::move(points), std::move(weights)).value();
}

TEST(SplineSurface, ASegmentLyingInAPlaneIsCoincident) {
    // The ends lie 3e-8 above and below the floor, so the segment passes through z = 0 at its
    // middle. Both stay under the linear tolerance of 1e-7, so the answer must be coincidence and
    // not a crossing.
    const Curve segment = nurbs::NurbsCurve::make(1, {0, 0, 2, 2}, {{0, 0, 3e-8}, {4, 1, -3e-8}}, {1, 1}).value();
    const Surface floor = Plane{W};
    const Result r = meet(segment, floor);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_TRUE(r->is<CurveSurfaceIntersection::Coincident>());
}

TEST(SplineSurface, ACurveTouchingASphereInsideASpanGivesOneTangent) {
    // A symmetric arch whose top, at t = 0.5, touches the unit sphere's south pole from below.
    const Curve arch = cubic({{-1, 0, -2}, {-1.0 / 3, 0, -2.0 / 3}, {1.0 / 3, 0, -2.0 / 3}, {1, 0, -2}});
    // At t = 0.5 the cubic weights are 1/8, 3/8, 3/8, 1/8, so z = -2 · 1/4 - 2/3 · 3/4 = -1.
    ASSERT_NEAR(arch.point(0.5).z, -1.0, 1e-15);
    const auto hits = hits_of(meet(arch, Sphere{W, 1}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, MeetKind::Tangent);
    // Looser than the other checks on t: near a touch the distance grows with the square of the
    // parameter offset, so a tiny error in distance moves t by about its square root.
    EXPECT_NEAR(hits[0].t, 0.5, 1e-6);
}

TEST(SplineSurface, FindsACrossingAtASpanEnd) {
    // Two spans joined at t = 1, where the polyline passes through the cylinder x² + y² = 4.
    const Curve polyline = nurbs::NurbsCurve::make(1, {0, 0, 1, 2, 2}, {{0, 0, 0}, {2, 0, 0}, {3, 0, 1}}, {1, 1, 1}).value();
    const auto hits = hits_of(meet(polyline, Cylinder{W, 2}));
    // The meeting point ends one span and starts the next, yet must be reported once.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].t, 1.0, 1e-12);
    EXPECT_EQ(hits[0].kind, MeetKind::Crossing);
}

TEST(SplineSurface, AgreesWithTheConicRoutinesOnAnExactCircle) {
    struct Case {
        const char* name;
        Surface surface;
    };
    // The circle stands in the plane y = 0, centred at (4, 0, 0.25).
    const math::Frame upright = frame({4, 0, 0.25}, {0, -1, 0}, {1, 0, 0});
    const Case cases[] = {
        {"plane", Plane{frame({0, 0, 0.5}, {0, 0.1, 1}, {1, 0, 0})}},
        {"cylinder", Cylinder{frame({3, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.5}},
        {"elliptic cylinder", EllipticCylinder{frame({4, 0, 0}, {1, 0, 0.2}, {0, 0, 1}), 0.8, 0.5}},
        {"cone", Cone{frame({4.5, 0, 0}, {0, 0, 1}, {1, 0, 0}), 0.5, 0.3}},
        {"sphere", Sphere{frame({5, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.2}},
        {"torus", Torus{W, 3, 1}},
    };
    const Curve exact = Circle{upright, 1};
    const Curve spline = nurbs::NurbsCurve::circle(upright, 1, 0, 2 * kPi).value();
    for (const auto& c : cases) {
        const auto got = hits_of(meet(spline, c.surface));
        const Result expected = conic_torus(exact, c.surface, upright, 1, 1, kLinear, kAngular);
        const auto want = hits_of(expected);
        // Keeps two empty answers from counting as agreement.
        ASSERT_FALSE(want.empty()) << c.name;
        ASSERT_EQ(got.size(), want.size()) << c.name;
        const Implicit implicit = Implicit::of(c.surface).value();
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, want[i].kind) << c.name << " hit " << i;
            // Points are compared and not parameters, because a rational quarter arc does not run
            // at constant angular speed, so its t is not the circle's angle.
            testing::expect_near(got[i].point, want[i].point, 1e-9, c.name);
            // A check that does not depend on the conic routine: the hit itself must lie on the
            // surface.
            EXPECT_LE(std::abs(implicit.distance(got[i].point)), 1e-12) << c.name << " hit " << i;
        }
    }
}

// The upright plane through the points of the unit circle at the angles a and b.
Surface chord_plane(double a, double b) {
    const Vec3 p{std::cos(a), std::sin(a), 0}, q{std::cos(b), std::sin(b), 0};
    const Vec3 along = q - p;
    // The normal is the chord turned by a quarter turn in the xy plane; a and b must give
    // different points, or it would be zero.
    return Plane{frame(p, {along.y, -along.x, 0}, {0, 0, 1})};
}

TEST(SplineSurface, FindsTwoCrossingsInsideOneSpan) {
    // Both crossings lie in the first quarter span, with no span end between them; so do the
    // crossings at the seam (t = 0, where the clamped circle starts and ends) and at π/2, which
    // is reported at the start of the curve, not at its end.
    struct Case {
        const char* name;
        double a, b;
    };
    const Case cases[] = {{"inside the span", 0.3, 1.2}, {"at the seam and a span end", 0.0, kPi / 2}};
    const Curve circle = nurbs::NurbsCurve::circle(W, 1, 0, 2 * kPi).value();
    for (const auto& c : cases) {
        const Surface plane = chord_plane(c.a, c.b);
        const auto hits = hits_of(meet(circle, plane));
        ASSERT_EQ(hits.size(), 2u) << c.name;
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(hits[i].kind, MeetKind::Crossing) << c.name;
            // Hits are expected in order along the curve, and a < b in both cases, so the first
            // belongs to a.
            const double angle = i == 0 ? c.a : c.b;
            testing::expect_near(hits[i].point, {std::cos(angle), std::sin(angle), 0}, 1e-12, c.name);
        }
        // The seam is one point with two parameters, so the point check above would also accept a
        // hit at the end of the curve; only t tells them apart.
        if (c.a == 0.0) {
            EXPECT_EQ(hits[0].t, 0.0);
        }
    }
}

TEST(SplineSurface, TicksTheMeterOncePerSpan) {
    // The exact circle has four quarter spans.
    const Curve circle = nurbs::NurbsCurve::circle(W, 1, 0, 2 * kPi).value();
    ASSERT_EQ(std::get<nurbs::NurbsCurve>(circle).bezier_spans().size(), 4u);
    const Surface plane = Plane{frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1})};
    math::Meter enough(4);
    ASSERT_TRUE(meet(circle, plane, enough).has_value());
    EXPECT_EQ(enough.count(), 4u);
    // One tick fewer than the spans need, so the run must end in an error and not in a partial
    // list of hits.
    math::Meter short_by_one(3);
    const Result stopped = meet(circle, plane, short_by_one);
    ASSERT_FALSE(stopped.has_value());
    EXPECT_TRUE(stopped.error().is<GeomError::Interrupted>());
    // The error carries the same stop record that the meter itself keeps.
    EXPECT_EQ(stopped.error().get_if<GeomError::Interrupted>()->record, short_by_one.stop().value());
}

TEST(SplineSurface, RefusesANurbsSurfaceBeforeAnyWork) {
    const Surface patch = nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                                                    {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 1, 1, 1})
                              .value();
    const Curve circle = nurbs::NurbsCurve::circle(W, 1, 0, 2 * kPi).value();
    // With a limit of zero the answer must still be the refusal and not an interruption, so the
    // surface kind has to be decided ahead of the first tick.
    math::Meter meter(0);
    const Result r = meet(circle, patch, meter);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "no closed form for NURBS curve against NURBS surface");
}

}  // namespace
}  // namespace norve::geom::intersect
