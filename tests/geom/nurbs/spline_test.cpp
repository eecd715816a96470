/*
 * Checks Spline in two and three dimensions against hand-computed values, exact error messages and
 * its own evaluation. Small helpers build splines through make and turn a refusal into an
 * exception, and two fixtures, a clamped rational cubic and a periodic quadratic, serve many of
 * the tests. Operations that reshape a curve, such as knot insertion, Bezier splitting and segment
 * extraction, are judged by evaluating the result and the source at the same parameters: points
 * are compared within a tolerance, while knots, ranges and domain ends must match exactly.
 * Projection is tested the other way round, by starting from a known parameter and asking for it
 * back. Each test builds its own splines, so the tests share no mutable state and can run in any
 * order.
 */
#include "geom/nurbs/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "platform/ieee.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::nurbs {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;
using norve::testing::expect_near;

using norve::testing::numbers::kNaN;
using norve::platform::kInf;

// Builds a spline or throws with make's message, so a bad fixture fails its test with the reason.
// Leaving out the weights sets them all to 1, which makes the curve polynomial.
Spline<3> spline3(std::size_t degree, std::vector<double> knots, std::vector<Vec3> points,
                  std::vector<double> weights = {}) {
    // Must come before the call below, which moves points away and would leave no dependable size
    // to read.
    if (weights.empty()) weights.assign(points.size(), 1.0);
    auto s = Spline<3>::make(degree, std::move(knots), std::move(points), std::move(weights));
    if (!s) throw std::runtime_error(s.error());
    return *s;
}

// The planar twin of spline3, with the same default weights and the same exception on refusal.
Spline<2> spline2(std::size_t degree, std::vector<double> knots, std::vector<Vec2> points,
                  std::vector<double> weights = {}) {
    if (weights.empty()) weights.assign(points.size(), 1.0);
    auto s = Spline<2>::make(degree, std::move(knots), std::move(points), std::move(weights));
    if (!s) throw std::runtime_error(s.error());
    return *s;
}

// A rational cubic with an interior double knot, used by the refinement tests.
Spline<3> wavy() {
    // Eleven knots for seven points of degree 3. The domain is [0, 2], and the span indices 3 to 6
    // cover [0, 0.5], an empty span at 0.5, [0.5, 1] and [1, 2].
    return spline3(3, {0, 0, 0, 0, 0.5, 0.5, 1, 2, 2, 2, 2},
                   {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0, 2}, {4, 3, 1}, {5, 1, 0}, {6, 0, 0}},
                   {1, 0.5, 2, 1, 1.5, 0.75, 1});
}

// Degree 2 periodic: knots 0..6, points P0, P1, P0, P1; domain [2, 4], period 2.
Spline<3> periodic_quadratic() {
    // Two places on, each knot is larger by 2 and each point is the same. The default weights of 1
    // repeat as well, so the whole definition maps onto itself.
    return spline3(2, {0, 1, 2, 3, 4, 5, 6}, {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}});
}

TEST(SplineMake, RefusesInOrder) {
    struct Case {
        std::size_t degree;
        std::vector<double> knots;
        std::vector<Vec3> points;
        std::vector<double> weights;
        std::string message;
    };
    const std::vector<double> k = {0, 0, 0, 1, 2, 2, 2};
    const Vec3 o{0, 0, 0};
    // Several cases carry two faults to pin which check comes first: the weight count is reported
    // before a NaN point, and an infinite point before the weight -2. In the first case 4 points
    // of degree 2 need 4 + 2 + 1 = 7 knots and get 6.
    const Case cases[] = {
        {2, {0, 0, 0, 1, 1, 1}, {o, o, o, o}, {1, 1, 1, 1}, "6 knots for degree 2 and 4 control points: 7 are needed"},
        {2, k, {o, o, {kNaN, 0, 0}, o}, {1, 1, 1}, "3 weights for 4 control points"},
        {2, k, {o, o, {0, kNaN, 0}, o}, {1, 1, 1, 1}, "control point 2 is not finite"},
        {2, k, {o, {0, 0, kInf}, o, o}, {1, -2, 1, 1}, "control point 1 is not finite"},
        {2, k, {o, o, o, o}, {1, -2, 1, 1}, "weight 1 is -2: weights are finite and positive"},
        {2, k, {o, o, o, o}, {1, 1, 0, 1}, "weight 2 is 0: weights are finite and positive"},
        {2, k, {o, o, o, o}, {-0.0, 1, 1, 1}, "weight 0 is -0: weights are finite and positive"},
        {2, k, {o, o, o, o}, {1, 1, 1, kNaN}, "weight 3 is NaN: weights are finite and positive"},
        {2, k, {o, o, o, o}, {1, 1, kInf, 1}, "weight 2 is inf: weights are finite and positive"},
    };
    for (const auto& c : cases) {
        auto s = Spline<3>::make(c.degree, c.knots, c.points, c.weights);
        ASSERT_FALSE(s.has_value()) << c.message;
        EXPECT_EQ(s.error(), c.message);
    }
    // The smallest positive double is accepted as a weight: the rule is strictly positive, with no
    // lower threshold.
    EXPECT_TRUE(Spline<3>::make(2, k, {o, o, o, o}, {1, 5e-324, 1, 1}).has_value());
    // The two-dimensional instantiation reports a bad point by the same index and wording.
    auto s2 = Spline<2>::make(2, k, {{0, 0}, {0, 0}, {kNaN, 0}, {0, 0}}, {1, 1, 1, 1});
    ASSERT_FALSE(s2.has_value());
    EXPECT_EQ(s2.error(), "control point 2 is not finite");
}

TEST(SplinePeriod, DetectsRepeatingKnotsAndPoints) {
    const Spline<3> s = periodic_quadratic();
    ASSERT_TRUE(s.period().has_value());
    EXPECT_EQ(*s.period(), 2.0);
    EXPECT_EQ(s.domain_start(), 2.0);
    EXPECT_EQ(s.domain_end(), 4.0);
    struct Case {
        double a, b;
    };
    // Each pair differs by whole periods of 2: -10.25 + 7 * 2 = 3.75, and the end 4 maps to the
    // start 2. These values are exact in binary, so wrapping adds no rounding and the results can
    // be compared with ==.
    const Case same[] = {{5, 3}, {1.5, 3.5}, {4, 2}, {-10.25, 3.75}};
    for (const auto& c : same) {
        const auto ea = s.eval(c.a);
        const auto eb = s.eval(c.b);
        EXPECT_EQ(ea.point, eb.point) << c.a;
        EXPECT_EQ(ea.d1, eb.d1) << c.a;
        EXPECT_EQ(ea.d2, eb.d2) << c.a;
    }
    // P2 differs from P0: not periodic, and eval at 5 extrapolates the last span.
    const Spline<3> open = spline3(2, {0, 1, 2, 3, 4, 5, 6}, {{1, 0, 0}, {0, 1, 0}, {1, 0.5, 0}, {0, 1, 0}});
    EXPECT_FALSE(open.period().has_value());
    // With unit weights a quadratic span equals its second-order Taylor expansion, so stepping 1
    // past the end gives C(4) + C′(4) + C″(4) / 2. The formula also requires eval(4) to use the
    // last span.
    expect_near(open.eval(5).point, open.eval(4).point + open.eval(4).d1 + 0.5 * open.eval(4).d2, 1e-12);
    // Clamped and closed is not periodic.
    const Spline<3> closed = spline3(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {0, 0, 0}});
    // The end points coincide, but the knots 0, 0, 0, 0, 1, 1, 1, 1 do not repeat under a shift,
    // so a closed shape alone gives no period.
    EXPECT_FALSE(closed.period().has_value());
}

TEST(SplinePeriod, KnotShiftToleranceIsRelativeToTheLargestKnot) {
    const double largest = 6.0;
    // About 1.07e-14, or 12 steps between neighbouring doubles near 6, so adding it to the last
    // knot really changes that knot.
    const double within = 0x1p-49 * largest;
    auto with_error = [](double e) {
        return spline3(2, {0, 1, 2, 3, 4, 5, 6 + e}, {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}});
    };
    // Only the last knot moves, so the shift from 4 to it is 2 + e instead of 2. An error of 2^-49
    // of the largest knot is absorbed; four times that is refused.
    EXPECT_TRUE(with_error(within).period().has_value());
    EXPECT_FALSE(with_error(4 * within).period().has_value());
    // A point repeated within 2^-49 of the largest norm still counts; a weight far off does not.
    EXPECT_TRUE(spline3(2, {0, 1, 2, 3, 4, 5, 6}, {{1, 0, 0}, {0, 1, 0}, {1 + 1e-16, 0, 0}, {0, 1, 0}})
                    .period().has_value());
    // The knots and points still repeat here; only the weight 2 on the third point, against 1 on
    // the first, breaks the period.
    EXPECT_FALSE(spline3(2, {0, 1, 2, 3, 4, 5, 6}, {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 1, 2, 1})
                     .period().has_value());
}

TEST(SplineWrap, MapsIntoTheDomain) {
    const Spline<3> s = periodic_quadratic();
    struct Case {
        double in, out;
    };
    // The target range is half open, [2, 4): the end 4 goes to 2, while 2 stays. Values below are
    // lifted by whole periods, so -2 + 2 * 2 = 2 and 0.5 + 2 = 2.5.
    const Case cases[] = {{5, 3}, {4, 2}, {2, 2}, {3.5, 3.5}, {1.5, 3.5}, {-2, 2}, {0.5, 2.5}};
    for (const auto& c : cases) EXPECT_EQ(s.wrap(c.in), c.out) << c.in;
    // Neither infinity nor NaN has a place in the period, so both come back as NaN rather than as
    // some domain value.
    EXPECT_TRUE(std::isnan(s.wrap(kInf)));
    EXPECT_TRUE(std::isnan(s.wrap(kNaN)));
    // Without a period the parameter is returned unchanged, even though 7 lies beyond the domain
    // end 2.
    EXPECT_EQ(wavy().wrap(7.0), 7.0);
}

TEST(SplineEval, PolynomialWhenWeightsAreOneAndRationalOtherwise) {
    // Clamped quadratic Bezier: C(t) = (1−t)²P0 + 2t(1−t)P1 + t²P2.
    const Spline<3> s = spline3(2, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 2, 0}, {2, 0, 4}});
    // At t = 0.5 the weights of the three points are 1/4, 1/2, 1/4, giving (1, 1, 1). The first
    // derivative is (P1 − P0) + (P2 − P1) = (2, 0, 4), and the second is 2(P2 − 2P1 + P0) = (0,
    // -8, 8).
    const auto e = s.eval(0.5);
    expect_near(e.point, {1, 1, 1}, 1e-15);
    expect_near(e.d1, {2, 0, 4}, 1e-15);
    expect_near(e.d2, {0, -8, 8}, 1e-14);
    // The domain end belongs to the last span, and a clamped curve must return its end points
    // without rounding.
    EXPECT_EQ(s.eval(1.0).point, (Vec3{2, 0, 4}));
    EXPECT_EQ(s.eval(0.0).point, (Vec3{0, 0, 0}));
    // Quarter circle: weights 1, √2/2, 1 keep every point on the unit circle.
    const double w = std::sqrt(0.5);
    const Spline<2> arc = spline2(2, {0, 0, 0, 1, 1, 1}, {{1, 0}, {1, 1}, {0, 1}}, {1, w, 1});
    for (double t : {0.0, 0.1, 0.5, 0.9, 1.0}) {
        const auto a = arc.eval(t);
        EXPECT_NEAR(a.point.norm(), 1.0, 1e-15) << t;
        // A circle's tangent is perpendicular to its radius, which tests the quotient rule for the
        // rational first derivative.
        EXPECT_NEAR(a.point.dot(a.d1), 0.0, 1e-14) << t;
        // Differentiating |C|² = 1 twice: |C′|² + C·C″ = 0.
        EXPECT_NEAR(a.d1.dot(a.d1) + a.point.dot(a.d2), 0.0, 1e-13) << t;
    }
    // Degree 1 has no second derivative inside a span.
    const Spline<3> line = spline3(1, {0, 0, 1, 3, 3}, {{0, 0, 0}, {1, 0, 0}, {1, 4, 0}});
    EXPECT_EQ(line.eval(2.0).d2, (Vec3{0, 0, 0}));
    // Parameter 2 is halfway through the span [1, 3], so the point is midway between (1, 0, 0) and
    // (1, 4, 0).
    EXPECT_EQ(line.eval(2.0).point, (Vec3{1, 2, 0}));
}

TEST(SplineJet, RefusesASpanOutsideTheDomainAsAnInternalFault) {
    const Spline<3> s = wavy();
    // For degree 3 and seven points the valid span indices are 3 to 6. Index 2 is one too low and
    // 7, the point count, one too high; 6 is the last span, [1, 2], which holds 1.5.
    EXPECT_THROW(s.homogeneous_on(2, 0.5), InternalFault);
    EXPECT_THROW(s.homogeneous_on(7, 0.5), InternalFault);
    EXPECT_NO_THROW(s.homogeneous_on(6, 1.5));
}

TEST(SplineInsertKnot, KeepsTheShape) {
    const Spline<3> s = wavy();
    struct Case {
        double u;
        std::size_t r;
    };
    // Covers a new knot once and up to the full degree 3, the existing double knot 0.5 raised to
    // 3, and the simple knot 1 raised to 3.
    const Case cases[] = {{0.25, 1}, {0.25, 3}, {0.5, 1}, {1.0, 2}, {1.75, 2}};
    for (const auto& c : cases) {
        const auto inserted = s.insert_knot(c.u, c.r);
        ASSERT_TRUE(inserted.has_value()) << c.u << " " << inserted.error();
        EXPECT_EQ(inserted->count(), s.count() + c.r);
        EXPECT_EQ(inserted->knots().size(), s.knots().size() + c.r);
        // The count uses exact equality, so the inserted knots must be stored as precisely the
        // value passed in, and the existing copies must survive.
        EXPECT_EQ(std::count(inserted->knots().begin(), inserted->knots().end(), c.u),
                  std::count(s.knots().begin(), s.knots().end(), c.u) + static_cast<long>(c.r));
        // The step 1/16 is exact in binary, so the samples hit the knots 0.5 and 1 and the end 2
        // without drift.
        for (double t = 0.0; t <= 2.0; t += 0.0625)
            expect_near(inserted->eval(t).point, s.eval(t).point, 1e-13, std::to_string(t));
    }
    // Inserting a knot zero times is a valid request and returns an equal spline, not an error.
    const auto same = s.insert_knot(0.5, 0);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(*same, s);
}

TEST(SplineInsertKnot, Refusals) {
    const Spline<3> s = wavy();
    struct Case {
        double u;
        std::size_t r;
        std::string message;
    };
    // Insertion takes a half-open domain, so the end 2 is refused. The multiplicity in the message
    // is the total after insertion: 0.5 is already double, so two more make 4, and the clamped 0
    // has four copies, so one more makes 5.
    const Case cases[] = {
        {2.0, 1, "knot 2 is outside the domain [0, 2)"},
        {-0.5, 1, "knot -0.5 is outside the domain [0, 2)"},
        {kNaN, 1, "knot NaN is outside the domain [0, 2)"},
        {0.5, 2, "inserting 0.5 2 more times would give it multiplicity 4, above the degree 3"},
        {0.0, 1, "inserting 0 1 more times would give it multiplicity 5, above the degree 3"},
    };
    for (const auto& c : cases) {
        const auto r = s.insert_knot(c.u, c.r);
        ASSERT_FALSE(r.has_value()) << c.message;
        EXPECT_EQ(r.error(), c.message);
    }
    // A periodic spline wraps the knot first, and gives a spline that is no longer periodic.
    const Spline<3> p = periodic_quadratic();
    // 5.5 lies one period above 3.5, and that is where the knot lands. The extra knot has no
    // partner a period away, which is why the result has no period.
    const auto wrapped = p.insert_knot(5.5, 1);
    ASSERT_TRUE(wrapped.has_value());
    EXPECT_EQ(std::count(wrapped->knots().begin(), wrapped->knots().end(), 3.5), 1);
    EXPECT_FALSE(wrapped->period().has_value());
    for (double t = 2.0; t <= 4.0; t += 0.125) expect_near(wrapped->eval(t).point, p.eval(t).point, 1e-14);
}

TEST(SplineBezierSpans, OnePiecePerNonEmptySpan) {
    const Spline<3> s = spline3(2, {0, 0, 0, 1, 2, 2, 2}, {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}},
                                {2, 1, 1, 0.5});
    const auto spans = s.bezier_spans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].range, (std::array<double, 2>{0, 1}));
    EXPECT_EQ(spans[1].range, (std::array<double, 2>{1, 2}));
    ASSERT_EQ(spans[0].points.size(), 3u);
    // Pieces hold weighted coordinates followed by the weight. The first point with weight 2 gives
    // (0, 0, 0, 2), and the last, (3, 1, 1) with weight 0.5, gives (1.5, 0.5, 0.5, 0.5).
    EXPECT_EQ(spans[0].points.front(), (std::array<double, 4>{0, 0, 0, 2}));
    EXPECT_EQ(spans[1].points.back(), (std::array<double, 4>{1.5, 0.5, 0.5, 0.5}));
    // Each piece, evaluated as a rational Bezier curve, is the spline over its range.
    for (const auto& span : spans) {
        for (double tau : {0.0, 0.3, 0.5, 1.0}) {
            const double b[3] = {(1 - tau) * (1 - tau), 2 * tau * (1 - tau), tau * tau};
            double h[4] = {0, 0, 0, 0};
            // Sums the weighted points with the quadratic Bernstein values; only afterwards is the
            // sum divided by its last coordinate, the weight.
            for (int j = 0; j < 3; ++j)
                for (int c = 0; c < 4; ++c) h[c] += b[j] * span.points[j][c];
            const double t = span.range[0] + tau * (span.range[1] - span.range[0]);
            expect_near({h[0] / h[3], h[1] / h[3], h[2] / h[3]}, s.eval(t).point, 1e-14);
        }
    }
    // Repeated interior knots give no empty piece.
    const auto w = wavy().bezier_spans();
    // The cubic has four knot intervals, but the one between the two knots at 0.5 is empty, so
    // three pieces remain and the second starts at 0.5.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[1].range, (std::array<double, 2>{0.5, 1}));
}

TEST(SplineSegment, TracesTheRangeClamped) {
    const Spline<3> s = wavy();
    struct Case {
        double a, b;
    };
    const Case cases[] = {{0.0, 2.0}, {0.25, 1.5}, {0.5, 1.0}, {0.1, 0.2}, {1.25, 2.0}};
    for (const auto& c : cases) {
        const auto seg = s.segment(c.a, c.b);
        ASSERT_TRUE(seg.has_value()) << seg.error();
        // The segment keeps the caller's parameters, so its ends must equal a and b exactly and
        // the same t can be used on both curves.
        EXPECT_EQ(seg->domain_start(), c.a);
        EXPECT_EQ(seg->domain_end(), c.b);
        EXPECT_FALSE(seg->period().has_value());
        for (double tau = 0.0; tau <= 1.0; tau += 0.125) {
            const double t = c.a + tau * (c.b - c.a);
            expect_near(seg->eval(t).point, s.eval(t).point, 1e-13);
        }
        // Knots do not decrease, so when the first one equals the domain start, all the knots up
        // to it are equal: the end is clamped. The last knot shows the same for the other end.
        EXPECT_EQ(seg->knots().front(), c.a);
        EXPECT_EQ(seg->knots().back(), c.b);
    }
    // Taking the whole domain of a clamped spline must reproduce its points and knots exactly,
    // with no rounding from needless insertion.
    const auto whole = s.segment(0.0, 2.0);
    EXPECT_EQ(whole->control_points(), s.control_points());
    EXPECT_EQ(whole->knots(), s.knots());
}

TEST(SplineSegment, Refusals) {
    const Spline<3> s = wavy();
    struct Case {
        double a, b;
        std::string message;
    };
    // The range itself is checked before the domain: [0, inf] is reported as no range although it
    // also leaves the domain. Equal ends, reversed ends and NaN fall under the same message.
    const Case cases[] = {
        {1, 1, "[1, 1] is no range"},
        {1.5, 0.5, "[1.5, 0.5] is no range"},
        {kNaN, 1, "[NaN, 1] is no range"},
        {0, kInf, "[0, inf] is no range"},
        {-0.5, 1, "[-0.5, 1] is outside the domain [0, 2]"},
        {1, 2.5, "[1, 2.5] is outside the domain [0, 2]"},
    };
    for (const auto& c : cases) {
        const auto r = s.segment(c.a, c.b);
        ASSERT_FALSE(r.has_value()) << c.message;
        EXPECT_EQ(r.error(), c.message);
    }
    const Spline<3> p = periodic_quadratic();
    // The excess is 16 * 2^-49 = 2^-45, about 2.8e-14, which is beyond the small slack allowed on
    // a full period.
    const auto longer = p.segment(2.0, 4.0 + 8 * 0x1p-49 * 2.0);
    ASSERT_FALSE(longer.has_value());
    EXPECT_EQ(longer.error(), "[2, 4.000000000000028] is longer than the period 2");
}

TEST(SplineSegment, ClampsAnUnclampedEnd) {
    // Domain [2, 4] with simple end knots: the range may end at either end.
    const Spline<3> s = spline3(2, {0, 1, 2, 3, 4, 5, 6}, {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 0, 2}},
                                {1, 2, 1, 0.5});
    ASSERT_FALSE(s.period().has_value());
    struct Case {
        double a, b;
    };
    // The ranges touch the domain's end, its start and then both, so each unclamped end is met
    // alone and together with the other.
    for (const Case c : {Case{2.5, 4.0}, Case{2.0, 3.5}, Case{2.0, 4.0}}) {
        const auto seg = s.segment(c.a, c.b);
        ASSERT_TRUE(seg.has_value()) << seg.error();
        EXPECT_EQ(seg->domain_start(), c.a);
        EXPECT_EQ(seg->domain_end(), c.b);
        for (double tau = 0.0; tau <= 1.0; tau += 0.125) {
            const double t = c.a + tau * (c.b - c.a);
            expect_near(seg->eval(t).point, s.eval(t).point, 1e-13, std::to_string(t));
        }
    }
    // A double knot at the domain's start, below the degree 3.
    const Spline<3> cubic = spline3(3, {0, 1, 2, 2, 3, 4, 5, 6, 7}, {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 0, 2}, {5, 1, 1}},
                                    {1, 2, 1, 0.5, 1});
    ASSERT_EQ(cubic.domain_start(), 2.0);
    // The start knot 2 already has two copies, so clamping there has to add to the existing
    // multiplicity instead of assuming a simple knot.
    const auto seg = cubic.segment(2.0, 4.0);
    ASSERT_TRUE(seg.has_value()) << seg.error();
    for (double t = 2.0; t <= 4.0; t += 0.125) expect_near(seg->eval(t).point, cubic.eval(t).point, 1e-13);
}

TEST(SplineSegment, CrossesThePeriodicSeam) {
    const Spline<3> p = spline3(2, {0, 1, 2, 3, 4, 5, 6}, {{1, 0, 0}, {0, 1, 0.5}, {1, 0, 0}, {0, 1, 0.5}},
                                {1, 2, 1, 2});
    ASSERT_TRUE(p.period().has_value());
    struct Case {
        double a, b;
    };
    // The seam lies at 2, 4, 6, 8 and so on. The ranges cross it near the domain and two periods
    // away, cover a full period from the seam and from 2.5, and exceed the period by 2^-49, which
    // is still accepted.
    const Case cases[] = {{3.5, 4.5}, {7.25, 8.75}, {2.0, 4.0}, {2.5, 4.5}, {-1.0, 1.0 + 0x1p-49}};
    for (const auto& c : cases) {
        const auto seg = p.segment(c.a, c.b);
        ASSERT_TRUE(seg.has_value()) << c.a << " " << seg.error();
        // The start is reported as given, not wrapped: the segment from 7.25 begins at 7.25
        // although the source is evaluated at 3.25.
        EXPECT_EQ(seg->domain_start(), c.a);
        EXPECT_EQ(seg->domain_end(), c.b);
        for (double tau = 0.0; tau <= 1.0; tau += 0.125) {
            const double t = c.a + tau * (c.b - c.a);
            expect_near(seg->eval(t).point, p.eval(t).point, 1e-13, std::to_string(t));
        }
    }
}

TEST(SplineSegment, FullPeriodStartingJustBelowTheDomainEnd) {
    // a′ one ulp below k[n] with len = T: a′ + T rounds onto the end of the unrolled domain.
    const Spline<3> p = spline3(2, {-1, 0, 1, 2, 3, 4, 5},
                                {{1, 0, 0}, {0, 1, 0.5}, {1, 0, 0}, {0, 1, 0.5}}, {1, 2, 1, 2});
    ASSERT_TRUE(p.period().has_value());
    const double period = *p.period();
    // The domain is [1, 3] and the period 2, so a = 3 - 2^-51. Adding 2 lands halfway between 5 -
    // 2^-50 and 5, and the tie rounds to 5, the same sum as from the domain end itself.
    const double a = std::nextafter(p.domain_end(), 0.0);
    const double b = a + period;
    ASSERT_EQ(a + period, p.domain_end() + period);  // the rounding the case is about
    const auto seg = p.segment(a, b);
    ASSERT_TRUE(seg.has_value()) << seg.error();
    EXPECT_EQ(seg->domain_start(), a);
    EXPECT_EQ(seg->domain_end(), b);
    for (double tau = 0.0; tau <= 1.0; tau += 0.0625) {
        const double t = a + tau * (b - a);
        expect_near(seg->eval(t).point, p.eval(t).point, 1e-12, std::to_string(t));
    }
    // b is one full period after a, so the segment must end at the point where it began.
    expect_near(seg->eval(b).point, p.eval(a).point, 1e-12);
}

TEST(SplineBreaks, ListsDistinctKnotsStrictlyInside) {
    const Spline<3> s = spline3(2, {0, 0, 0, 1, 1, 2, 3, 3, 3},
                                {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 1, 0}, {5, 0, 0}});
    struct Case {
        double lo, hi;
        std::vector<double> breaks;
    };
    // Both bounds are excluded, so (0.5, 3) omits 3 and (1, 2) is empty. The repeated knots 0, 1
    // and 3 appear once each, infinite bounds are allowed, and a NaN bound gives an empty list.
    const Case cases[] = {
        {0.5, 3, {1, 2}}, {1, 2, {}}, {-10, 10, {0, 1, 2, 3}}, {-kInf, 1.5, {0, 1}}, {kNaN, 5, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(s.breaks_within(c.lo, c.hi), c.breaks) << c.lo << " " << c.hi;
}

TEST(SplineBreaks, AddsKnotsOfOtherPeriods) {
    const Spline<2> p = spline2(2, {-1, -0.5, 0, 0.5, 1, 1.5, 2}, {{1, 0}, {0, 1}, {1, 0}, {0, 1}});
    ASSERT_EQ(p.period(), std::optional<double>(1.0));
    struct Case {
        double lo, hi;
        std::vector<double> breaks;
    };
    // The stored knots run from -1 to 2 with period 1. In the first case 2 is stored, while 2.5
    // and 3 are shifted copies; in the second, -1 is stored and the other three come from earlier
    // periods.
    const Case cases[] = {
        {1.75, 3.2, {2, 2.5, 3}},
        {-2.6, -0.9, {-2.5, -2, -1.5, -1}},
        {-0.25, 0.75, {0, 0.5}},
        {1.75, 3.8, {2}},             // longer than two periods: stored knots only
        {-kInf, 3.0, {-1, -0.5, 0, 0.5, 1, 1.5, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(p.breaks_within(c.lo, c.hi), c.breaks) << c.lo << " " << c.hi;
    // Far from the stored knots, where a shift by one period no longer changes a double.
    EXPECT_NO_FATAL_FAILURE(p.breaks_within(1e300, 1e300 + 1e285));
}

}  // namespace
}  // namespace norve::geom::nurbs

namespace norve::geom::nurbs {
namespace NORVE_TEST_NAMESPACE {

TEST(SplineProject, FindsTheNearestPoint) {
    const Spline<3> s = wavy();
    // Points off the curve along its normal plane project back onto the foot.
    for (double t : {0.1, 0.3, 0.7, 1.2, 1.9}) {
        const auto e = s.eval(t);
        // The cross product with z is perpendicular to the tangent but vanishes when the tangent
        // is parallel to z; the x axis then takes its place.
        Vec3 normal = e.d1.cross(Vec3{0, 0, 1});
        if (normal.norm() < 1e-9) normal = e.d1.cross(Vec3{1, 0, 0});
        const Vec3 off = e.point + (0.01 / normal.norm()) * normal;
        const double found = s.project(off);
        EXPECT_NEAR(found, t, 1e-7) << t;
        // The foot at t is 0.01 away, so the point found may not be farther than that, apart from
        // a small allowance for rounding.
        EXPECT_LE((s.eval(found).point - off).norm(), 0.0100000001);
    }
    // The end control points of a clamped curve project to the domain's ends exactly.
    EXPECT_EQ(s.project(s.control_points().front()), 0.0);
    EXPECT_EQ(s.project(s.control_points().back()), 2.0);
    // A point that is not a number has no nearest parameter, and the answer falls back to the
    // domain start.
    EXPECT_EQ(s.project(Vec3{kNaN, 0, 0}), 0.0);
    const Spline<2> line = spline2(1, {0, 0, 1, 1}, {{0, 0}, {4, 0}});
    // The foot of (1, 3) is x = 1 on a line from 0 to 4, so the parameter is 1 / 4. The next two
    // points project beyond the ends, and the result stays at the nearer end.
    EXPECT_EQ(line.project(Vec2{1, 3}), 0.25);
    EXPECT_EQ(line.project(Vec2{-5, 1}), 0.0);
    EXPECT_EQ(line.project(Vec2{9, 1}), 1.0);
}

TEST(SplineProject, SearchesAcrossThePeriodicSeam) {
    // A periodic quadratic whose seam is at parameter 2 (and 4).
    // A closed periodic quadratic over a triangle of control points: domain [2, 5], seam at 2.
    const Spline<2> ring = spline2(2, {0, 1, 2, 3, 4, 5, 6, 7}, {{1, 0}, {0, 1}, {-1, -1}, {1, 0}, {0, 1}},
                                   {1, 2, 1, 1, 2});
    ASSERT_EQ(ring.period(), std::optional<double>(3.0));
    for (double t : {2.0, 2.01, 4.99, 3.5, 2.26, 4.0}) {
        const Vec2 on = ring.eval(t).point;
        const double found = ring.project(on);
        // The result stays in the half-open domain [2, 5). Points are compared rather than
        // parameters, because at the seam a parameter just under 5 and the parameter 2 describe
        // almost the same place.
        EXPECT_GE(found, 2.0);
        EXPECT_LT(found, 5.0);
        EXPECT_NEAR((ring.eval(found).point - on).norm(), 0.0, 1e-12) << t;
    }
    // Just before the seam, and off the curve: the search reaches below k[p] and wraps back.
    const auto e = ring.eval(4.999);
    // The tangent turned by a right angle and scaled to length 0.001 moves the point off the curve
    // without moving its foot, so 4.999 is still the expected answer.
    const Vec2 near_seam = e.point + 0.001 * e.d1.perp() / e.d1.norm();
    EXPECT_NEAR(ring.project(near_seam), 4.999, 1e-9);
}

TEST(SplineProject, SearchesTheLastIntervalOfAClosedCurve) {
    // Clamped and closed: a point nearest just before the end is found from the start sample.
    const Spline<3> closed = spline3(2, {0, 0, 0, 1, 2, 3, 3, 3},
                                     {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}});
    // All control points have z = 0, so lifting the target along z leaves its nearest parameter at
    // 2.97, close to the end 3, whose point coincides with the start.
    const Vec3 target = closed.eval(2.97).point + Vec3{0, 0, 0.001};
    const double found = closed.project(target);
    EXPECT_NEAR(found, 2.97, 1e-6);
}

}  // namespace
}  // namespace norve::geom::nurbs
