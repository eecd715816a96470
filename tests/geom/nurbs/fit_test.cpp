/*
 * Fits a spline to a curve that is known only through a function giving its points and another
 * measuring how far a point lies from it. A pass samples all parameters, solves a banded least
 * squares system for the control points and checks the deviation at the samples and between them;
 * spans that deviate too much are halved and the next pass begins. Closed fits first check that
 * the curve meets itself, then use periodic knots and repeated control points. Bad arguments,
 * points that are not finite, a used-up meter and too many spans each end the fit with an error.
 * The last tests take the sampling, knot and solver pieces alone.
 */
#include "geom/nurbs/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "math/control.h"

namespace norve::geom::nurbs {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;

// A stand-in for a traced section branch: the point and distance services the fit calls.
struct Branch {
    // A plain function pointer, so only functions or lambdas without captures fit here.
    Vec3 (*curve)(double);
    Vec3 point(double t) const { return curve(t); }
    double distance(Vec3 p, double t) const { return (p - curve(t)).norm(); }
};

// A cubic spline can match this curve exactly, while the circle below can only be approached by
// refining.
Vec3 cubic(double t) { return {t, t * t - 1, 0.5 * t * t * t}; }
Vec3 circle(double t) { return {std::cos(t), std::sin(t), 0.25}; }
Vec3 segment(double t) { return {t, 0, 0}; }

std::expected<Spline<3>, FitError> fit_branch(const Branch& b, std::size_t degree, bool closed, math::Meter& meter,
                                              double t0, double t1, double tol) {
    // The distance service takes the point first and the fit passes the parameter first, so the
    // second lambda swaps them.
    return fit([&](double t) { return b.point(t); }, degree, [&](double t, Vec3 p) { return b.distance(p, t); },
               closed, meter, t0, t1, tol);
}

std::string message_of(const std::expected<Spline<3>, FitError>& r) {
    EXPECT_FALSE(r.has_value());
    // When a fit succeeds unexpectedly, the empty text makes the caller's comparison fail as well,
    // without reading an error that is not there.
    return r.has_value() ? "" : r.error().message();
}

TEST(Fit, RefusesBadArguments) {
    struct Case {
        std::size_t degree;
        double t0, t1, tol;
        const char* message;
    };
    const Case cases[] = {
        {0, 0, 1, 1e-3, "cannot fit: degree 0 is not in 1..=25"},
        {26, 0, 1, 1e-3, "cannot fit: degree 26 is not in 1..=25"},
        {3, 1, 1, 1e-3, "cannot fit: range [1, 1] is not a bounded interval of positive length"},
        {3, 2, 1, 1e-3, "cannot fit: range [2, 1] is not a bounded interval of positive length"},
        {3, 0, INFINITY, 1e-3, "cannot fit: range [0, inf] is not a bounded interval of positive length"},
        {3, NAN, 1, 1e-3, "cannot fit: range [NaN, 1] is not a bounded interval of positive length"},
        {3, 0, 1, 0, "fit tolerance 0 is not positive"},
        {3, 0, 1, -0.5, "fit tolerance -0.5 is not positive"},
        {3, 0, 1, NAN, "fit tolerance NaN is not positive"},
        {3, 0, 1, INFINITY, "fit tolerance inf is not positive"},
        // the degree is checked before the range, the range before the tolerance
        {0, 2, 1, -1, "cannot fit: degree 0 is not in 1..=25"},
        {3, 2, 1, -1, "cannot fit: range [2, 1] is not a bounded interval of positive length"},
    };
    const Branch b{cubic};
    for (const auto& c : cases) {
        math::Meter meter;
        EXPECT_EQ(message_of(fit_branch(b, c.degree, false, meter, c.t0, c.t1, c.tol)), c.message);
        // Arguments are refused before the first sample, so nothing has been charged to the meter.
        EXPECT_EQ(meter.count(), 0u);
    }
}

TEST(Fit, ReproducesAPolynomialInTheFirstPass) {
    const Branch b{cubic};
    math::Meter meter;
    const auto r = fit_branch(b, 3, false, meter, 0.0, 2.0, 1e-9);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    // The first pass cuts the range into four equal spans. Finding these knots unchanged
    // afterwards shows that no span was halved.
    const std::vector<double> breakpoints = {0, 0.5, 1, 1.5, 2};
    EXPECT_EQ(r->knots(), clamped_knots(breakpoints, 3));
    // A clamped spline has as many control points as spans plus degree, here 4 + 3.
    EXPECT_EQ(r->count(), 7u);
    EXPECT_EQ(r->control_points().front(), cubic(0));
    EXPECT_EQ(r->control_points().back(), cubic(2));
    for (double t : {0.1, 0.77, 1.3, 1.95}) EXPECT_LT((r->eval(t).point - cubic(t)).norm(), 1e-12);
    // One pass: a tick per sample, then per sample, midpoint and t1 of the deviation check.
    const std::size_t samples = sample_parameters(breakpoints, 3).size();
    // With n samples this is 3n - 1 ticks: n for sampling, then n - 1 samples, n - 1 midpoints and
    // the end for the check.
    EXPECT_EQ(meter.count(), samples + 2 * (samples - 1) + 1);
}

TEST(Fit, BisectsUntilWithinHalfTheTolerance) {
    const Branch b{circle};
    math::Meter meter;
    const double tol = 1e-7;
    const auto r = fit_branch(b, 3, false, meter, 0.0, 2.0, tol);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_GT(r->knots().size(), clamped_knots(std::vector<double>{0, 0.5, 1, 1.5, 2}, 3).size());
    // The fit aims at half the tolerance, and the fine steps also look between the parameters it
    // checked.
    for (double t = 0; t <= 2; t += 0.01) EXPECT_LT(b.distance(r->eval(t).point, t), 0.5 * tol);
}

TEST(Fit, StopsOnTheMeter) {
    const Branch b{cubic};
    const std::vector<double> breakpoints = {0, 0.5, 1, 1.5, 2};
    const std::size_t samples = sample_parameters(breakpoints, 3).size();
    const std::size_t ticks = samples + 2 * (samples - 1) + 1;
    struct Case {
        std::uint64_t budget;
        bool succeeds;
    };
    // The exact cost is enough. One tick less stops at the final check, samples - 1 stops while
    // still sampling, and 0 stops at the first tick.
    const Case cases[] = {{ticks, true}, {ticks - 1, false}, {samples - 1, false}, {0, false}};
    for (const auto& c : cases) {
        math::Meter meter(c.budget);
        const auto r = fit_branch(b, 3, false, meter, 0.0, 2.0, 1e-9);
        EXPECT_EQ(r.has_value(), c.succeeds) << c.budget;
        if (!c.succeeds) {
            EXPECT_EQ(r.error(), FitError(math::Interrupted{c.budget, math::StopCause::Budget})) << c.budget;
        }
    }
}

TEST(Fit, NonFinitePointFailsAtTheFirstSuchSampleAfterAllSamples) {
    std::size_t calls = 0;
    auto point = [&](double t) {
        ++calls;
        return t > 0.6 ? Vec3{NAN, 0, 0} : Vec3{t, 0, 0};
    };
    auto deviation = [](double, Vec3) { return 0.0; };
    math::Meter meter;
    const auto r = fit(point, 2, deviation, false, meter, 0.0, 1.0, 1e-6);
    const auto params = sample_parameters(std::vector<double>{0, 0.25, 0.5, 0.75, 1}, 2);
    ASSERT_FALSE(r.has_value());
    double first = 0;
    for (double t : params)
        if (t > 0.6) {
            first = t;
            break;
        }
    EXPECT_EQ(r.error(), FitError(FitError::NonFinite{first}));
    // Sampling runs to its end before the points are tested, so the count equals the number of
    // samples.
    EXPECT_EQ(calls, params.size());
}

TEST(Fit, NonFiniteDeviationFailsAtItsParameter) {
    auto point = [](double t) { return Vec3{t, 0, 0}; };
    auto deviation = [](double t, Vec3) { return t >= 0.5 ? NAN : 0.0; };
    math::Meter meter;
    const auto r = fit(point, 2, deviation, false, meter, 0.0, 1.0, 1e-6);
    ASSERT_FALSE(r.has_value());
    // 0.5 is a breakpoint of the first pass and so is checked itself; the check goes upwards and
    // stops at the first value that is not finite.
    EXPECT_EQ(r.error(), FitError(FitError::NonFinite{0.5}));
}

TEST(Fit, DivergesAtTheSpanLimit) {
    auto point = [](double t) { return Vec3{t, 0, 0}; };
    // No refinement helps against a constant deviation, so each pass halves all spans: 4 doubles
    // ten times to 4096, where the fit gives up.
    auto deviation = [](double, Vec3) { return 1.0; };
    math::Meter meter;
    const auto r = fit(point, 1, deviation, false, meter, 0.0, 1.0, 1e-3);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), FitError(FitError::Diverged{1.0, 4096}));
    EXPECT_EQ(r.error().message(), "the fit still deviates by 1 with 4096 spans, the most it may use");
}

// Exceeds half the tolerance once, at one parameter, after `skip` calls there, then never again.
struct OneBadSample {
    double at;
    int skip;
    double operator()(double t, Vec3) {
        // The counter moves only on calls at the chosen parameter. With skip = 1 the first such
        // call passes and the second reports 1; after that the counter is negative and the call
        // returns 0.
        if (t == at && skip-- == 0) return 1.0;
        return 0.0;
    }
};

TEST(Fit, ABreakpointMarksTheSpansOnBothSides) {
    struct Case {
        double at;
        bool closed;
        std::vector<double> breakpoints;
    };
    // Breakpoints are given as fractions of the range. A deviation at 0.5 halves the spans on its
    // left and right, adding 0.375 and 0.625. In an open fit an end has one neighbour, but in a
    // closed one the start and end are the same point, so the first and last spans are both
    // halved.
    const Case cases[] = {
        {0.5, false, {0, 0.25, 0.375, 0.5, 0.625, 0.75, 1}},
        {0.0, false, {0, 0.125, 0.25, 0.5, 0.75, 1}},
        {0.0, true, {0, 0.125, 0.25, 0.5, 0.75, 0.875, 1}},
        {1.0, false, {0, 0.25, 0.5, 0.75, 0.875, 1}},
        {1.0, true, {0, 0.125, 0.25, 0.5, 0.75, 0.875, 1}},
    };
    for (const auto& c : cases) {
        // A closed fit first compares its start with the curve at t1.
        OneBadSample deviation{c.at * 2 * std::numbers::pi, c.closed && c.at == 1.0 ? 1 : 0};
        auto point = [](double t) { return circle(t); };
        math::Meter meter;
        const double end = 2 * std::numbers::pi;
        const auto r = fit(point, 3, deviation, c.closed, meter, 0.0, end, 1e-3);
        ASSERT_TRUE(r.has_value()) << r.error().message();
        std::vector<double> b;
        for (double x : c.breakpoints) b.push_back(x * end);
        // The scaled breakpoints are the ones the fit computes only where they are exact; compare
        // the distinct knots inside the domain.
        std::vector<double> inner;
        // The domain runs from knot degree to knot count, for clamped and periodic knots alike.
        // Repeated end knots are dropped, which leaves the breakpoints.
        for (std::size_t i = r->degree(); i <= r->count(); ++i)
            if (inner.empty() || r->knots()[i] != inner.back()) inner.push_back(r->knots()[i]);
        ASSERT_EQ(inner.size(), b.size()) << c.at << (c.closed ? " closed" : " open");
        for (std::size_t i = 0; i < b.size(); ++i) EXPECT_NEAR(inner[i], b[i], 1e-15);
    }
}

TEST(Fit, ClosedFitOfLowSpanCountRepeatsTheFreePoints) {
    const Branch b{circle};
    math::Meter meter;
    // The tolerance is loose enough for the first pass to do, which keeps the four spans this test
    // needs.
    const auto r = fit_branch(b, 5, true, meter, 0.0, 2 * std::numbers::pi, 0.1);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    ASSERT_EQ(r->count(), 9u);
    EXPECT_TRUE(r->periodic());
    // Four spans give four free points, but degree 5 needs 4 + 5 = 9. The first four repeat in
    // order, and the last of the nine is the first point for the third time.
    for (std::size_t i = 4; i < 9; ++i) EXPECT_EQ(r->control_points()[i], r->control_points()[i % 4]);
}

TEST(Fit, ClosedFitOfACircle) {
    const Branch b{circle};
    math::Meter meter;
    const double tol = 1e-7;
    const auto r = fit_branch(b, 5, true, meter, 0.0, 2 * std::numbers::pi, tol);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_TRUE(r->periodic());
    // The same bound as in the open fit has to hold right up to the seam.
    for (double t = 0; t < 2 * std::numbers::pi; t += 0.01) EXPECT_LT(b.distance(r->eval(t).point, t), 0.5 * tol);
}

TEST(Fit, ClosedFitRefusesACurveThatDoesNotClose) {
    const Branch b{segment};
    math::Meter meter;
    EXPECT_EQ(message_of(fit_branch(b, 3, true, meter, 0.0, 1.0, 0.001)),
              "cannot fit: the curve does not close: its start deviates by 1 from its end, above the fit's 0.5 of "
              "the tolerance 0.001");
    // Closing is checked before any sampling, so a curve that stays open costs no ticks.
    EXPECT_EQ(meter.count(), 0u);
    auto nan_start = [](double t) { return t == 0 ? Vec3{NAN, 0, 0} : Vec3{t, 0, 0}; };
    auto zero = [](double, Vec3) { return 0.0; };
    // A start that is not finite is reported at t0, before its distance is measured.
    EXPECT_EQ(fit(nan_start, 3, zero, true, meter, 0.0, 1.0, 1e-3).error(), FitError(FitError::NonFinite{0.0}));
    auto nan_deviation = [](double, Vec3) { return NAN; };
    auto line = [](double t) { return Vec3{t, 0, 0}; };
    // The closing distance is measured at t1, so that is the parameter reported here.
    EXPECT_EQ(fit(line, 3, nan_deviation, true, meter, 0.0, 1.0, 1e-3).error(), FitError(FitError::NonFinite{1.0}));
}

TEST(FitCurve2, ReproducesAParabolaInThePlane) {
    auto point = [](double t) { return Vec2{t, t * t}; };
    auto deviation = [&](double t, Vec2 p) { return (p - point(t)).norm(); };
    math::Meter meter;
    const auto r = fit_curve2(point, 2, deviation, meter, -1.0, 1.0, 1e-9);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    // Four spans of degree 2 give 4 + 2 points, so the first pass was enough.
    EXPECT_EQ(r->count(), 6u);
    EXPECT_LT((r->eval(0.3).point - point(0.3)).norm(), 1e-12);
}

// A plane curve bending sharply at one end needs several passes, each halving only the spans that
// deviate; a later pass asks the curve for no point an earlier one had.
TEST(FitCurve2, AsksTheCurveForEachParameterOnce) {
    // The second coordinate climbs from 1 to about 2981, most of it near t = 1, so spans there are
    // halved far more often than at the start.
    auto curve = [](double t) { return Vec2{t, std::exp(8.0 * t)}; };
    std::vector<double> asked;
    auto point = [&](double t) {
        asked.push_back(t);
        return curve(t);
    };
    // Measures against the curve directly, so that the deviation check adds nothing to the list of
    // asked parameters.
    auto deviation = [&](double t, Vec2 p) { return (p - curve(t)).norm(); };
    math::Meter meter;
    const auto r = fit_curve2(point, 3, deviation, meter, 0.0, 1.0, 1e-6);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    std::vector<double> distinct = asked;
    // Sorting puts equal parameters side by side, where unique can drop them. A parameter asked
    // for twice would make the two sizes differ.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(asked.size(), distinct.size());
    EXPECT_GT(r->count(), 8u);  // more than the first pass's 4 spans
    for (double t : {0.05, 0.5, 0.97}) EXPECT_LT((r->point(t) - curve(t)).norm(), 1e-6);
}

TEST(FitPieces, SampleParameters) {
    const std::vector<double> b = {0, 1, 3};
    // For degree 1 each span is cut into four equal steps, 0.25 in the first and 0.5 in the
    // second. A shared breakpoint appears once, which makes 2 * 4 + 1 samples.
    EXPECT_EQ(sample_parameters(b, 1), (std::vector<double>{0, 0.25, 0.5, 0.75, 1, 1.5, 2, 2.5, 3}));
}

TEST(FitPieces, Knots) {
    const std::vector<double> b = {0, 1, 2, 3, 4};
    EXPECT_EQ(clamped_knots(b, 2), (std::vector<double>{0, 0, 0, 1, 2, 3, 4, 4, 4}));
    // Outside the range the knots repeat one period of 4 away: -2 and -1 are 2 - 4 and 3 - 4,
    // while 5 and 6 are 1 + 4 and 2 + 4.
    EXPECT_EQ(periodic_knots(b, 2), (std::vector<double>{-2, -1, 0, 1, 2, 3, 4, 5, 6}));
    const std::vector<double> two = {0, 1, 3};  // m = 2 < p = 3: knots wrap more than once
    // The period is 3, so -5 is 1 - 6, two periods back, and 7 is 1 + 6, two periods on.
    EXPECT_EQ(periodic_knots(two, 3), (std::vector<double>{-5, -3, -2, 0, 1, 3, 4, 6, 7}));
}

TEST(FitPieces, SampleDataTicksBeforeEachPoint) {
    const std::vector<double> params = {0, 0.5, 1};
    // Two ticks cover two of the three samples; the third finds the budget used up and no partial
    // data comes back.
    math::Meter meter(2);
    auto point = [](double t) { return Vec2{t, 0}; };
    const auto r = sample_data<2>(params, point, meter);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), FitError(math::Interrupted{2, math::StopCause::Budget}));
}

TEST(Envelope, SolvesBandedAndWrappedSystems) {
    // [[4, 2, 0], [2, 5, 1], [0, 1, 3]] x = b with x = (1, 2, 3).
    auto a = Envelope::banded(1, 3);
    // A half bandwidth of 1 lets row 2 begin at column 1, and row 0 cannot begin before column 0.
    EXPECT_EQ(a.start(0), 0u);
    EXPECT_EQ(a.start(2), 1u);
    // Only entries on and below the diagonal are given, as the matrix is symmetric.
    a.add(0, 0, 4);
    a.add(1, 0, 2);
    a.add(1, 1, 5);
    a.add(2, 1, 1);
    a.add(2, 2, 3);
    // Each Vec2 holds two right-hand sides, solved together: x = (1, 2, 3) and y = (0.5, 1, 0.5).
    const std::vector<Vec2> rhs = {{8, 4}, {15, 6.5}, {11, 2.5}};
    const auto x = a.solve<Vec2>(rhs);
    ASSERT_TRUE(x.has_value());
    EXPECT_NEAR((*x)[0].x, 1, 1e-15);
    EXPECT_NEAR((*x)[1].x, 2, 1e-15);
    EXPECT_NEAR((*x)[2].x, 3, 1e-15);
    EXPECT_NEAR((*x)[0].y, 0.5, 1e-15);
    EXPECT_NEAR((*x)[1].y, 1, 1e-15);
    EXPECT_NEAR((*x)[2].y, 0.5, 1e-15);
    // a corner coupling (2, 0) stored by starting row 2 at column 0
    auto wrapped = Envelope::make({0, 0, 0});
    for (std::size_t i = 0; i < 3; ++i) wrapped.add(i, i, 2);
    // The coupling also stands for entry (0, 2), so rows 0 and 2 each sum to 3 and the solution is
    // all ones.
    wrapped.add(2, 0, 1);
    const std::vector<Vec2> b2 = {{3, 0}, {2, 0}, {3, 0}};
    const auto y = wrapped.solve<Vec2>(b2);
    ASSERT_TRUE(y.has_value());
    EXPECT_NEAR((*y)[0].x, 1, 1e-15);
    EXPECT_NEAR((*y)[1].x, 1, 1e-15);
    EXPECT_NEAR((*y)[2].x, 1, 1e-15);
    // A system without rows has an empty solution and is not a failure.
    EXPECT_TRUE(Envelope::make({}).solve<Vec2>(std::vector<Vec2>{})->empty());
}

TEST(Envelope, RefusesAMatrixThatIsNotPositiveDefinite) {
    auto singular = Envelope::banded(1, 2);
    singular.add(0, 0, 1);
    singular.add(1, 0, 1);
    // Eliminating the first row leaves a pivot of 1 - 1 = 0. The right-hand side would allow
    // solutions, but not a single one, so the solver must refuse.
    singular.add(1, 1, 1);
    EXPECT_FALSE(singular.solve<Vec2>(std::vector<Vec2>{{1, 0}, {1, 0}}).has_value());
    auto negative = Envelope::banded(0, 1);
    negative.add(0, 0, -1);
    // A negative pivot is refused too, even though -x = 1 has a plain answer, because the solver
    // handles positive definite matrices alone.
    EXPECT_FALSE(negative.solve<Vec2>(std::vector<Vec2>{{1, 0}}).has_value());
}

}  // namespace
}  // namespace norve::geom::nurbs
