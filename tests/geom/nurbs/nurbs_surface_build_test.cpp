/*
 * Checks how NURBS surfaces are built from profile curves, by revolution and by extrusion, and how
 * points are projected onto them. Control points and weights are laid out with v running fastest,
 * so entry (i, j) sits at i * count(1) + j, and several checks index the net that way. Projection
 * is covered as a global search that can refuse, as a local descent from a given start, and
 * through the pieces beneath it: patch halving, distance bounds and Newton steps. Planes, the
 * bilinear patch and the unit sphere are used because their nearest points are known in closed
 * form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geom/nurbs/curve.h"
#include "geom/nurbs/exact.h"
#include "geom/nurbs/surface.h"
#include "geom/surface.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using nurbs::NurbsCurve;
using nurbs::NurbsSurface;
using platform::Vec2;
using platform::Vec3;
using testing::expect_near;

using norve::testing::numbers::kPi;

// A straight line from a to b over [0, 1]; with equal weights the parameter is the fraction of the
// way along, so v = 0.5 on a swept surface means the middle of the profile.
NurbsCurve segment(Vec3 a, Vec3 b) { return NurbsCurve::make(1, {0, 0, 1, 1}, {a, b}, {1, 1}).value(); }

// Dereferences the result of get_if directly, so it may be called only on an error that holds
// Degenerate.
std::string reason(const GeomError& e) { return e.get_if<GeomError::Degenerate>()->reason; }

// A full turn is four quarter arcs of degree 2 that share their end points, hence 2 * 4 + 1 = 9
// points in u and 9 + 2 + 1 = 12 knots. Times two profile points that gives 18. The ring meets
// itself but its knots are clamped, so it counts as closed and not as periodic.
TEST(NurbsSurfaceRevolution, StraightProfileParallelToTheAxisMakesAClosedCylinder) {
    const NurbsCurve profile = segment({2, 0, 0}, {2, 0, 3});
    const NurbsSurface s = NurbsSurface::revolution(profile, {0, 0, 0}, {0, 0, 1}, 0.0, 2 * kPi).value();
    EXPECT_EQ(s.count(0), 9u);
    EXPECT_EQ(s.count(1), 2u);
    EXPECT_EQ(s.control_points().size(), 18u);
    const std::vector<double> knots{0, 0, 0, kPi / 2, kPi / 2, kPi, kPi, 3 * kPi / 2, 3 * kPi / 2,
                                    2 * kPi, 2 * kPi, 2 * kPi};
    EXPECT_EQ(s.knots(0), knots);
    EXPECT_TRUE(s.closed(0));
    EXPECT_FALSE(s.period(0).has_value());
    EXPECT_FALSE(s.closed(1));
    // A quarter turn counter-clockwise about +z takes (2, 0, z) to (0, 2, z).
    expect_near(s.eval(kPi / 2, 0.5).point, {0, 2, 1.5}, 1e-14, "quarter turn");
    // One sample falls in each quarter arc. Only the radius is checked, because between the knots
    // the parameter of a rational arc is not the angle; at the knots, as at π/2 above, the two
    // agree.
    for (double u : {0.3, 1.9, 4.0, 6.0}) EXPECT_NEAR(std::hypot(s.eval(u, 0.2).point.x, s.eval(u, 0.2).point.y), 2.0, 1e-14);
}

TEST(NurbsSurfaceRevolution, StartAngleTurnsTheProfileAndWeightsMultiply) {
    const NurbsCurve profile = NurbsCurve::make(1, {0, 0, 1, 1}, {{1, 0, 0}, {1, 0, 1}}, {2, 3}).value();
    // The last two arguments are the start and end angle, not a start and a sweep: u runs over
    // [π/2, π]. The profile point (1, 0, 0) appears at u = π/2 as (0, 1, 0), and (1, 0, 1) ends at
    // (-1, 0, 1).
    const NurbsSurface s = NurbsSurface::revolution(profile, {0, 0, 0}, {0, 0, 1}, kPi / 2, kPi).value();
    expect_near(s.eval(kPi / 2, 0.0).point, {0, 1, 0}, 1e-15, "profile turned by start");
    expect_near(s.eval(kPi, 1.0).point, {-1, 0, 1}, 1e-15, "end");
    // One arc: ring weights (1, cos π/4, 1) times the profile's (2, 3).
    const double c = std::sqrt(0.5);
    const std::vector<double> weights{2, 3, 2 * c, 3 * c, 2, 3};
    ASSERT_EQ(s.weights().size(), weights.size());
    for (std::size_t k = 0; k < weights.size(); ++k) EXPECT_NEAR(s.weights()[k], weights[k], 1e-16);
}

TEST(NurbsSurfaceRevolution, PointsNearTheAxisCollapseExactly) {
    const NurbsCurve profile = segment({1e-20, 0, 0}, {1, 0, 1});
    const NurbsSurface s = NurbsSurface::revolution(profile, {0, 0, 0}, {0, 0, 1}, 0.0, 2 * kPi).value();
    // With two profile points, index i * 2 picks the v = 0 entry of each u row. All nine have to
    // be exactly zero: left at a radius of 1e-20 they would differ from one another, and the row
    // could not be found by comparing points exactly.
    for (std::size_t i = 0; i < s.count(0); ++i) EXPECT_EQ(s.control_points()[i * 2], (Vec3{0, 0, 0}));
    const auto rows = s.collapsed_rows();
    ASSERT_EQ(rows.size(), 1u);
    // Parameter 1 is v: the row keeps v at 0 while u runs around the ring.
    EXPECT_EQ(rows[0].param, 1u);
    EXPECT_EQ(rows[0].value, 0.0);
    EXPECT_EQ(rows[0].point, (Vec3{0, 0, 0}));
}

TEST(NurbsSurfaceRevolution, Refusals) {
    const NurbsCurve on_axis = segment({0, 0, 0}, {0, 0, 2});
    auto a = NurbsSurface::revolution(on_axis, {0, 0, 0}, {0, 0, 1}, 0.0, 1.0);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().message(),
              "degenerate NURBS surface: the curve lies on the axis: nothing to revolve");
    auto b = NurbsSurface::revolution(segment({1, 0, 0}, {1, 0, 1}), {0, 0, 0}, {0, 0, 1}, 1.0, 1.0);
    ASSERT_FALSE(b);
    // The range 1 to 1 is empty. The expected text is taken from Ring::over itself, so this check
    // follows any change in its wording and proves that revolution passes the reason on unaltered.
    EXPECT_EQ(reason(b.error()), nurbs::Ring::over(1.0, 1.0).error());
    EXPECT_TRUE(b.error().get_if<GeomError::Degenerate>()->kind == GeomKind::surface(SurfaceKind::Nurbs));
    // A control point that overflows: the constructor's refusal rises unchanged.
    auto c = NurbsSurface::revolution(segment({1e308, 0, 0}, {1, 0, 1}), {-1e308, 0, 0}, {1, 0, 0}, 0.0, 1.0);
    ASSERT_FALSE(c);
}

TEST(NurbsSurfaceExtrusion, SweepsTheCurveAlongTheDirection) {
    const NurbsCurve curve = nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}},
                                                     {1, 0.5, 1})
                                 .value();
    // The direction is deliberately not of unit length. v multiplies it as it stands, so v = -1.5
    // shifts the curve by (0, -0.75, -3), and the v knots are the range limits themselves.
    const Vec3 d{0, 0.5, 2};
    const NurbsSurface s = NurbsSurface::extrusion(curve, d, -1.5, 1.5).value();
    EXPECT_EQ(s.control_points().size(), 6u);
    EXPECT_EQ(s.knots(1), (std::vector<double>{-1.5, -1.5, 1.5, 1.5}));
    EXPECT_EQ(s.degree(0), 2u);
    EXPECT_EQ(s.degree(1), 1u);
    for (double u : {0.0, 0.25, 0.8, 1.0})
        for (double v : {-1.5, 0.0, 1.0})
            expect_near(s.eval(u, v).point, curve.eval(u).point + v * d, 1e-14, "C(u) + v·d");
}

TEST(NurbsSurfaceExtrusion, RefusesTheDirectionFirstThenTheRange) {
    const NurbsCurve curve = segment({0, 0, 0}, {1, 0, 0});
    struct Case {
        Vec3 direction;
        double start, end;
        std::string reason;
    };
    // The first case breaks both rules, a zero direction and the empty range [1, 1], and expects
    // the direction to be named; this is what fixes the order of the checks. The others break one
    // rule each, including a reversed range and an infinite end.
    const Case cases[] = {
        {{0, 0, 0}, 1.0, 1.0, "the extrusion direction [[0.0, 0.0, 0.0]] is zero or not finite"},
        {{0, NAN, 1}, 0.0, 1.0, "the extrusion direction [[0.0, NaN, 1.0]] is zero or not finite"},
        {{0, 0, 1}, 1.0, 1.0, "the extrusion range [1, 1] is empty or not finite"},
        {{0, 0, 1}, 2.0, -0.5, "the extrusion range [2, -0.5] is empty or not finite"},
        {{0, 0, 1}, 0.0, INFINITY, "the extrusion range [0, inf] is empty or not finite"},
    };
    for (const Case& c : cases) {
        auto s = NurbsSurface::extrusion(curve, c.direction, c.start, c.end);
        ASSERT_FALSE(s) << c.reason;
        EXPECT_EQ(reason(s.error()), c.reason);
    }
}

TEST(NurbsSurfaceExtrusion, PeriodicCurveGivesASurfacePeriodicInU) {
    // A uniform periodic quadratic: the last two control points repeat the first two.
    const NurbsCurve curve = NurbsCurve::make(2, {0, 1, 2, 3, 4, 5, 6, 7},
                                              {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}},
                                              {1, 1, 1, 1, 1})
                                 .value();
    // Here the last two points are (0, -1, 0) and (1, 0, 0), while the first two are (1, 0, 0) and
    // (0, 1, 0), so no period is found.
    ASSERT_FALSE(curve.period().has_value());
    // A sixth point completes the repeated pair and a ninth knot goes with it. The domain becomes
    // [2, 6] with period 4, and the extrusion must hand that period on to u.
    const NurbsCurve periodic = NurbsCurve::make(2, {0, 1, 2, 3, 4, 5, 6, 7, 8},
                                                 {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}},
                                                 {1, 1, 1, 1, 1, 1})
                                    .value();
    const NurbsSurface s = NurbsSurface::extrusion(periodic, {0, 0, 1}, 0.0, 1.0).value();
    EXPECT_EQ(s.period(0), periodic.period());
    EXPECT_TRUE(periodic.period().has_value());
}

// The unit sphere about the origin as a revolved half circle; v from the south pole to the north.
NurbsSurface sphere() {
    // A normal of -y with x as first axis makes +z the second axis, so angle θ lies at (cos θ, 0,
    // sin θ). Running θ from -π/2 to π/2 climbs from the south pole to the north on the side x ≥
    // 0, and the revolution then sweeps this half circle around z.
    const math::Frame xz = math::Frame::make({0, 0, 0}, {0, -1, 0}, {1, 0, 0}).value();
    const NurbsCurve half = NurbsCurve::circle(xz, 1.0, -kPi / 2, kPi / 2).value();
    return NurbsSurface::revolution(half, {0, 0, 0}, {0, 0, 1}, 0.0, 2 * kPi).value();
}

TEST(NurbsSurfaceProject, FindsFeetOnAPatchAndASphere) {
    const NurbsSurface s =
        NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                           {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}}, {1, 1, 1, 1})
            .value();
    const auto on = s.project(s.eval(0.3, 0.7).point).value();
    expect_near(on.uv, {0.3, 0.7}, 1e-9, "a point on the surface");
    EXPECT_NEAR(on.distance, 0.0, 1e-12);

    const NurbsSurface ball = sphere();
    const ParamBox domain = ball.domain();
    // The second point is inside the ball: its norm is √0.14 ≈ 0.374, so the distance is about
    // 0.626 and unsigned. The u bounds are half open, since the upper end is the same meridian as
    // the lower one.
    for (Vec3 x : {Vec3{2, 1, 0.5}, Vec3{-0.3, 0.2, -0.1}, Vec3{0.1, -3, 2}}) {
        const auto foot = ball.project(x).value();
        EXPECT_NEAR(foot.distance, std::fabs(x.norm() - 1.0), 1e-12);
        expect_near(foot.point, x / x.norm(), 1e-12, "foot on the sphere");
        EXPECT_GE(foot.uv.x, domain.u.lo);
        EXPECT_LT(foot.uv.x, domain.u.hi);
    }
    // Through Surface::project too.
    const Surface as_surface{ball};
    EXPECT_NEAR(as_surface.project({0, 0, 3}).value().distance, 2.0, 1e-12);
}

TEST(NurbsSurfaceProject, SnapsToEndsSeamsAndPoles) {
    const NurbsSurface ball = sphere();
    const ParamBox domain = ball.domain();
    // Above the north pole: v at the end, u at the lower end whatever the polish reached.
    const auto north = ball.project({0, 0, 2}).value();
    // All u values give the same point at the pole, so a fixed choice is needed to make the answer
    // repeatable.
    EXPECT_EQ(north.uv.x, domain.u.lo);
    EXPECT_EQ(north.uv.y, domain.v.hi);
    // On the seam (u = 0 = 2π): reported at the lower end.
    const auto seam = ball.project({2, -1e-17, 0.3}).value();
    EXPECT_EQ(seam.uv.x, domain.u.lo);
    // A clamped edge of an open patch.
    const NurbsSurface plane =
        NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                           {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 1, 1, 1})
            .value();
    // On this plane u is x and v is y. The foot of x = 1.5 lies outside the patch, so the nearest
    // point is (1, 0.25, 0) and u must be exactly 1, not merely close.
    const auto edge = plane.project({1.5, 0.25, 1}).value();
    EXPECT_EQ(edge.uv.x, 1.0);
    EXPECT_NEAR(edge.uv.y, 0.25, 1e-12);
}

TEST(NurbsSurfaceProject, RefusesAmbiguousAndNonFinitePoints) {
    const NurbsSurface ball = sphere();
    // Every point of the sphere is at distance 1 from its centre, so there is no single foot to
    // return.
    auto centre = ball.project({0, 0, 0});
    ASSERT_FALSE(centre);
    EXPECT_EQ(centre.error().message(),
              "projection of {0, 0, 0} onto a NURBS surface is ambiguous: the point is on the surface's medial axis");
    auto nan = ball.project({NAN, 0, 1});
    ASSERT_FALSE(nan);
    EXPECT_EQ(nan.error().message(), "degenerate point: the point {NaN, 0, 1} to project is not finite");

    // A parabolic trough z = x² has two nearest points from (0, 0, 5) on its mirror plane x = 0.
    const NurbsSurface trough =
        NurbsSurface::make({2, 1}, {std::vector<double>{-1, -1, -1, 1, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                           {{-1, 0, 1}, {-1, 1, 1}, {0, 0, -1}, {0, 1, -1}, {1, 0, 1}, {1, 1, 1}},
                           {1, 1, 1, 1, 1, 1})
            .value();
    // Within the patch, x from -1 to 1, the squared distance x² + (x² − 5)² is 25 at the bottom
    // and 17 at both edges, so the edges x = ±1 tie. Moving the point to x = 0.01 breaks the tie
    // in favour of x = 1.
    EXPECT_TRUE(trough.project({0, 0.5, 5}).error().is<GeomError::Ambiguous>());
    const auto off = trough.project({0.01, 0.5, 5}).value();
    EXPECT_GT(off.point.x, 0.5);
}

TEST(NurbsSurfaceProjectFrom, DescendsLocallyAndKeepsPeriodicParameters) {
    const NurbsSurface ball = sphere();
    const ParamBox domain = ball.domain();
    const Vec3 x{1, 0.01, 0.2};
    // The start lies 0.05 before the seam and the foot just beyond it, about 0.01 past u = 0. The
    // descent crosses the seam and returns u above the domain instead of wrapping it, so the
    // parameter stays continuous with the start.
    const auto near_seam = ball.project_from(x, {domain.u.hi - 0.05, 0.1});
    EXPECT_GT(near_seam.uv.x, domain.u.hi);
    expect_near(ball.eval(near_seam.uv.x, near_seam.uv.y).point, near_seam.point, 1e-15, "eval at the result");
    EXPECT_NEAR(near_seam.distance, x.norm() - 1.0, 1e-12);
    // An open direction is clamped into the domain.
    const NurbsSurface plane =
        NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, std::vector<double>{0, 0, 1, 1}},
                           {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 1, 1, 1})
            .value();
    // The start u = 7 is outside [0, 1] and the plane is open in u, so the result is held at the
    // edge.
    const auto clamped = plane.project_from({3, 0.5, 1}, {7, 0.2});
    EXPECT_EQ(clamped.uv.x, 1.0);
    EXPECT_NEAR(clamped.uv.y, 0.5, 1e-12);
    // Unlike project, project_from returns a plain result and no error, so a point that is not
    // finite shows up as a NaN distance.
    EXPECT_TRUE(std::isnan(plane.project_from({NAN, 0, 0}, {0.5, 0.5}).distance));
}

TEST(NurbsSurfacePatch, HalvesBoundsAndNewtonSteps) {
    const NurbsSurface ball = sphere();
    const auto patches = ball.patches();
    const nurbs::Patch& p = patches.front();
    // False halves the patch in u, true in v.
    for (bool direction : {false, true}) {
        const auto halves = p.halves(direction);
        EXPECT_EQ(halves[0].depth, 1u);
        // The halves meet where the patch is evaluated at its midpoint.
        const double m = direction ? (p.v_range.lo + p.v_range.hi) / 2 : (p.u_range.lo + p.u_range.hi) / 2;
        const auto& lo = halves[0], &hi = halves[1];
        EXPECT_EQ(direction ? lo.v_range.hi : lo.u_range.hi, m);
        EXPECT_EQ(direction ? hi.v_range.lo : hi.u_range.lo, m);
        // Index of the control point where the halves touch. A u split shares the last u row,
        // which starts at degree[0] * (degree[1] + 1); a v split shares the end of the first row,
        // at degree[1]. For a 2 by 2 patch these are 6 and 2.
        const std::size_t last = direction ? p.degree[1] : p.degree[0] * (p.degree[1] + 1);
        EXPECT_EQ(lo.net.front(), p.net.front());
        EXPECT_EQ(lo.net[last], hi.net.front());
    }
    // Every bound is below every distance to the sphere's points of that patch.
    for (Vec3 x : {Vec3{3, 3, 3}, Vec3{0.5, 0.5, -0.2}, Vec3{-2, 0, 0}}) {
        for (const nurbs::Patch& q : patches) {
            // A search may drop a patch once its bound exceeds the best distance found so far. A
            // bound that is too high would discard the true foot, which is why it is compared with
            // nine points of each patch, corners included.
            const double b = q.lower_bound(x);
            for (double s : {0.0, 0.5, 1.0})
                for (double t : {0.0, 0.5, 1.0}) {
                    const double u = q.u_range.lo + s * (q.u_range.hi - q.u_range.lo);
                    const double v = q.v_range.lo + t * (q.v_range.hi - q.v_range.lo);
                    EXPECT_LE(b, (ball.eval(u, v).point - x).norm() + 1e-12);
                }
        }
    }
    // Newton step on a plane z = 0 with S_u = x, S_v = y: one step lands on the foot.
    const nurbs::SurfaceEval e{{0.2, 0.3, 0}, {1, 0, 0}, {0, 1, 0}, {}, {}, {}};
    // The offset is (-0.8, 1.3, -4), so g is (-0.8, 1.3). The tangents are orthonormal and the
    // second derivatives zero, so the step is simply −g = (0.8, -1.3), which leads from (0.2, 0.3)
    // to the foot (1, -1). A direction that is not free has to get a step of exactly zero.
    const Vec3 d = e.point - Vec3{1, -1, 4};
    const Vec2 g{d.dot(e.du), d.dot(e.dv)};
    expect_near(nurbs::newton_step(e, d, g, {true, true}), {0.8, -1.3}, 1e-15, "both free");
    expect_near(nurbs::newton_step(e, d, g, {true, false}), {0.8, 0.0}, 1e-15, "u only");
    expect_near(nurbs::newton_step(e, d, g, {false, false}), {0.0, 0.0}, 0.0, "neither");
}

}  // namespace
}  // namespace norve::geom
