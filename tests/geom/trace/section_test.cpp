/*
 * Checks the path from a pair of surfaces to finished curves. trace_section picks a tracer by
 * surface kind and returns its branches, circles and points. fit_branch turns a stretch of a
 * branch into a NURBS curve that keeps the branch's parameter, and traced does both and packs the
 * result as a surface intersection. One meter runs through tracing and fitting, so a budget can
 * end the work in either stage, and the tests check that such a stop is reported as an
 * interruption.
 */
#include "geom/trace/section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geom/implicit.h"
#include "geom/trace/quadric_trace.h"
#include "geom/trace/torus/trace_torus.h"
#include "support/expect_near.h"
#include "support/geom/surface_sections.h"

namespace norve::geom::trace {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using norve::testing::curves_in;
using testing::frame;

const math::Tolerance kTol{1e-7, 1e-9};
const math::Aabb kBox{{-6, -6, -6}, {6, 6, 6}};
// The tube of radius 1 runs at distance 3 from the axis, so the torus reaches out to 4. The planes
// below are placed against that limit.
const Surface kTorus = Torus{math::Frame::world(), 3.0, 1.0};
// Both vectors have unit length and are perpendicular, so they can serve directly as frame axes.
const Vec3 kRadial{std::cos(1.0), std::sin(1.0), 0}, kTangent{-std::sin(1.0), std::cos(1.0), 0};

// The plane perpendicular to the torus's radial direction at u = 1, at distance d from the axis.
Surface radial_plane(double d) { return Plane{frame(d * kRadial, kRadial, {0, 0, 1})}; }
// The cylinder about the tangent line of the meridian at u = 1: it touches the torus along that
// meridian (an exact circle) and crosses it in two curves ending at two points.
const Surface kAboutMeridian = Cylinder{frame(3.0 * kRadial, kTangent, {0, 0, 1}), 1.0};

// The two traces hold the same points, circles and branch lengths.
void expect_same(const SectionTrace& a, const SectionTrace& b, const std::string& what) {
    EXPECT_EQ(a.points, b.points) << what;
    EXPECT_EQ(a.circles, b.circles) << what;
    // Stops the helper on a mismatch, since the loop indexes both lists with one counter.
    ASSERT_EQ(a.branches.size(), b.branches.size()) << what;
    for (std::size_t i = 0; i < a.branches.size(); ++i) EXPECT_EQ(a.branches[i].length, b.branches[i].length) << what;
}

TEST(TraceSection, SendsTorusPairsToTheWalkerAndQuadricsToThePencilTracer) {
    const Surface cylinder = Cylinder{math::Frame::world(), 1.0};
    const Surface sphere = Sphere{frame({0.5, 0.2, 0}, {0, 0, 1}, {1, 0, 0}), 2.0};
    for (const bool torus_first : {true, false}) {
        const Surface& a = torus_first ? kTorus : kAboutMeridian;
        const Surface& b = torus_first ? kAboutMeridian : kTorus;
        // The meters are declared inside the loop so that both argument orders start from zero
        // ticks.
        math::Meter meter, direct;
        const auto r = trace_section(a, b, kBox, meter, kTol);
        const auto walked = trace_torus(a, b, direct, kTol);
        ASSERT_TRUE(r.has_value() && walked.has_value());
        expect_same(*r, *walked, "torus pair");
        // Equal counts show that the dispatch adds no ticks of its own, so a budget reaches as far
        // as with a direct call.
        EXPECT_EQ(meter.count(), direct.count());
    }
    math::Meter meter, direct;
    const auto r = trace_section(cylinder, sphere, kBox, meter, kTol);
    const auto swept = trace_quadrics(cylinder, sphere, kBox, direct, kTol);
    ASSERT_TRUE(r.has_value() && swept.has_value());
    ASSERT_EQ(r->branches.size(), 2u);
    expect_same(*r, *swept, "quadric pair");
    // Tracer errors rise unchanged.
    math::Meter stopped(std::uint64_t{0});
    // A budget of zero makes the quadric tracer stop at its first tick.
    const auto e = trace_section(cylinder, sphere, kBox, stopped, kTol);
    ASSERT_FALSE(e.has_value());
    EXPECT_TRUE(e.error().is<GeomError::Interrupted>()) << e.error().message();
}

TEST(Traced, ListsCirclesFirstThenFittedBranchesThenPoints) {
    math::Meter meter;
    const auto trace = trace_section(kTorus, kAboutMeridian, kBox, meter, kTol);
    ASSERT_TRUE(trace.has_value()) << trace.error().message();
    // traced runs the tracing again, and the same input gives the same branches in the same order.
    // That allows the comparison by index with the trace above.
    const auto r = traced(kTorus, kAboutMeridian, kBox, meter, kTol);
    ASSERT_NE(curves_in(r), nullptr);
    const auto& section = *curves_in(r);
    ASSERT_EQ(section.curves.size(), trace->circles.size() + trace->branches.size());
    EXPECT_EQ(section.curves[0], trace->circles[0].meet_curve());
    const auto fa = Implicit::of(kTorus), fb = Implicit::of(kAboutMeridian);
    for (std::size_t i = 0; i < trace->branches.size(); ++i) {
        // The offset 1 stands for the single circle, the meridian along which the surfaces touch,
        // which comes before the fitted branches.
        const MeetCurve& fitted = section.curves[1 + i];
        EXPECT_EQ(fitted.kind, MeetKind::Crossing);
        const auto* nurbs = std::get_if<nurbs::NurbsCurve>(&fitted.curve);
        ASSERT_NE(nurbs, nullptr);
        EXPECT_EQ(nurbs->degree(), 5u);
        // These branches end at section points, so the fitted curves must not close on themselves.
        EXPECT_FALSE(nurbs->period().has_value());
        const SectionBranch& branch = trace->branches[i];
        testing::expect_near(fitted.curve.point(nurbs->domain_start()), branch.point(0.0), kTol.linear / 4);
        for (int k = 0; k <= 64; ++k) {
            const double s = branch.length * k / 64.0;
            // Curve and branch are compared at the same s, so a curve of the right shape but with
            // a shifted parameter would fail. The fit may use a quarter of the linear tolerance,
            // 2.5e-8, while the distance to the surfaces may use all of it.
            EXPECT_LT(branch.distance(fitted.curve.point(s), s), kTol.linear / 4) << i << " at " << k;
            EXPECT_LT(std::abs(fa->distance(fitted.curve.point(s))), kTol.linear) << i << " at " << k;
            EXPECT_LT(std::abs(fb->distance(fitted.curve.point(s))), kTol.linear) << i << " at " << k;
        }
    }
    ASSERT_EQ(section.points.size(), trace->points.size());
    for (std::size_t i = 0; i < trace->points.size(); ++i)
        EXPECT_EQ(section.points[i], (MeetPoint{trace->points[i].point, trace->points[i].kind}));
}

TEST(Traced, TellsEmptyFromPointsOnly) {
    math::Meter meter;
    // The plane at distance 10 passes well outside the torus, which ends at 4. No meeting at all
    // is a success with its own Empty value, not an error.
    const auto none = traced(radial_plane(10.0), kTorus, kBox, meter, kTol);
    ASSERT_TRUE(none.has_value()) << none.error().message();
    EXPECT_TRUE(none->is<SurfaceIntersection::Empty>());
    // At distance 4 the plane touches the outer equator in one point, so the result holds a point
    // but no curve.
    const auto touch = traced(radial_plane(4.0), kTorus, kBox, meter, kTol);
    ASSERT_NE(curves_in(touch), nullptr);
    const auto& section = *curves_in(touch);
    EXPECT_TRUE(section.curves.empty());
    ASSERT_EQ(section.points.size(), 1u);
    EXPECT_EQ(section.points[0].kind, MeetKind::Tangent);
}

TEST(FitBranch, IsPeriodicOnlyOverTheWholeOfAClosedBranch) {
    math::Meter meter;
    // Moving the plane in by 1e-5 turns the touching point into a small loop. Its half-widths are
    // about √(2·4·1e-5) ≈ 0.009 along the equator and √(2·1·1e-5) ≈ 0.0045 across it, far above
    // the tolerance.
    const auto trace = trace_section(kTorus, radial_plane(4.0 - 1e-5), kBox, meter, kTol);
    ASSERT_TRUE(trace.has_value()) << trace.error().message();
    ASSERT_EQ(trace->branches.size(), 1u);
    const SectionBranch& loop = trace->branches[0];
    ASSERT_TRUE(loop.closed());
    struct Case {
        double lo, hi;
        bool periodic;
    };
    // The last row reaches the end of the loop but starts a quarter of the way in, so an end at
    // loop.length alone must not make the curve periodic.
    const Case cases[] = {
        {0.0, loop.length, true},
        {0.0, 0.5 * loop.length, false},
        {0.25 * loop.length, loop.length, false},
    };
    for (const Case& c : cases) {
        const auto fitted = fit_branch(loop, meter, c.lo, c.hi, kTol.linear);
        ASSERT_TRUE(fitted.has_value()) << fitted.error().message();
        const auto& nurbs = std::get<nurbs::NurbsCurve>(*fitted);
        EXPECT_EQ(nurbs.period().has_value(), c.periodic) << c.lo << ".." << c.hi;
        for (int k = 0; k <= 32; ++k) {
            // A partial fit keeps the parameter of the branch and does not restart at zero, so s
            // can be passed to both.
            const double s = c.lo + (c.hi - c.lo) * k / 32.0;
            EXPECT_LT(loop.distance(fitted->point(s), s), kTol.linear / 4) << c.lo << ".." << c.hi;
        }
    }
}

TEST(FitBranch, AStopInsideTheFitIsAnInterruptionNotAFitError) {
    math::Meter tracing;
    const auto trace = trace_section(kTorus, radial_plane(4.0 - 1e-5), kBox, tracing, kTol);
    ASSERT_TRUE(trace.has_value()) << trace.error().message();
    // Three ticks are too few for the fit. Tracing used a separate meter, so the stop can only
    // come from fitting.
    math::Meter short_meter(std::uint64_t{3});
    const auto fitted = fit_branch(trace->branches[0], short_meter, 0.0, trace->branches[0].length, kTol.linear);
    ASSERT_FALSE(fitted.has_value());
    const auto* stop = fitted.error().get_if<GeomError::Interrupted>();
    ASSERT_NE(stop, nullptr) << fitted.error().message();
    // The error must carry the meter's own stop record, so a caller sees the real cause and count.
    EXPECT_EQ(stop->record, *short_meter.stop());

    // The same stop reached through `traced`, once the trace itself has run.
    math::Meter after_trace(tracing.count() + 3);
    // The budget is the measured cost of tracing plus three ticks. With less than that cost the
    // tracer itself would stop, and the check would say nothing about the fit.
    const auto r = traced(kTorus, radial_plane(4.0 - 1e-5), kBox, after_trace, kTol);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().is<GeomError::Interrupted>()) << r.error().message();
}

TEST(FitBranch, AnyOtherFitFailureIsAFitError) {
    math::Meter meter;
    const auto trace = trace_section(kTorus, radial_plane(4.0 - 1e-5), kBox, meter, kTol);
    ASSERT_TRUE(trace.has_value()) << trace.error().message();
    // The zero tolerance is refused by the curve fitter. The meter has not stopped, so the failure
    // must arrive wrapped as Fit with the fitter's own reason inside.
    const auto fitted = fit_branch(trace->branches[0], meter, 0.0, trace->branches[0].length, 0.0);
    ASSERT_FALSE(fitted.has_value());
    const auto* fit = fitted.error().get_if<GeomError::Fit>();
    ASSERT_NE(fit, nullptr) << fitted.error().message();
    EXPECT_TRUE(std::holds_alternative<nurbs::FitError::InvalidTolerance>(fit->error.value));
}

}  // namespace
}  // namespace norve::geom::trace
