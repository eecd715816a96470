/*
 * Builds circles, ellipses, parabolas and hyperbolas as exact rational quadratic curves and
 * compares them with their equations. An angle range first becomes a planar unit ring of one to
 * four arcs, and elliptic curves are that ring carried onto two axis vectors, so refusals of the
 * ring reappear in the curve's error. Parabolas and hyperbolas need a single arc and no ring.
 * Points are mapped back into the local frame before the conic's equation is applied. Comparisons
 * are exact where the construction promises exact values and use a small bound elsewhere.
 */
#include "geom/nurbs/exact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::geom::nurbs {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;
using platform::Vec3;

using norve::testing::numbers::kPi;
using norve::testing::numbers::kNaN;
using norve::platform::kInf;

// Off the origin and turned against the world axes, so that mixing up local and world coordinates
// shows in the results.
math::Frame tilted() { return *math::Frame::make({1, -2, 0.5}, {0, 1, 1}, {1, 0, 0}); }

TEST(Ring, QuarterTurnIsOneExactArc) {
    const auto ring = Ring::over(0, kPi / 2);
    ASSERT_TRUE(ring.has_value());
    EXPECT_EQ(ring->knots, (std::vector<double>{0, 0, 0, kPi / 2, kPi / 2, kPi / 2}));
    EXPECT_EQ(ring->weights, (std::vector<double>{1, 0.7071067811865476, 1}));
    ASSERT_EQ(ring->points.size(), 3u);
    EXPECT_EQ(ring->points[0], (Vec2{1, 0}));
    const double w = std::cos(kPi / 4);
    // The expected value multiplies by 1 / w instead of dividing, because the comparison is exact
    // and the two can differ in the last bit.
    EXPECT_EQ(ring->points[1], (Vec2{std::cos(kPi / 4) * (1 / w), std::sin(kPi / 4) * (1 / w)}));
    EXPECT_EQ(ring->points[2], (Vec2{0, 1}));  // exactly 0, not the library cosine of π/2
}

TEST(Ring, FullTurnIsFourArcsEndingOnItsStart) {
    // Ends within rounding of a full turn count as a full turn, whichever side they fall on.
    for (const double end : {2 * kPi, 2 * kPi + 1e-15, 2 * kPi - 1e-14}) {
        const auto ring = Ring::over(0, end);
        ASSERT_TRUE(ring.has_value());
        ASSERT_EQ(ring->points.size(), 9u);
        // The last knot is the full turn itself, not the end passed in. Each inner joint is a
        // double knot, where two arcs meet.
        EXPECT_EQ(ring->knots, (std::vector<double>{0, 0, 0, kPi / 2, kPi / 2, kPi, kPi, 3 * kPi / 2, 3 * kPi / 2,
                                                    6.283185307179586, 6.283185307179586, 6.283185307179586}));
        // Exact equality, so that the closed curve has no gap.
        EXPECT_EQ(ring->points.back(), ring->points.front());
        EXPECT_EQ(ring->points[4], (Vec2{-1, 0}));
        EXPECT_EQ(ring->points[6], (Vec2{0, -1}));
    }
    // Starting at −π/2: the tables read index 3 for the quotient −1.
    const auto shifted = Ring::over(-kPi / 2, 3 * kPi / 2);
    ASSERT_TRUE(shifted.has_value());
    EXPECT_EQ(shifted->points.front(), (Vec2{0, -1}));
    // One quarter after the start the angle is 0, which shows that the table index wraps from 3 to
    // 0.
    EXPECT_EQ(shifted->points[2], (Vec2{1, 0}));
    EXPECT_EQ(shifted->points.back(), (Vec2{0, -1}));
    const auto circle = conic_arc({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 2 * kPi);
    ASSERT_TRUE(circle.has_value());
    // The curve closes on itself but is clamped at both ends, so it has no period.
    EXPECT_FALSE(circle->period().has_value());
}

TEST(Ring, ArcCountsAndMiddleWeights) {
    struct Case {
        double start, end;
        std::size_t arcs;
        double weight;
    };
    // The range is cut into equal arcs of at most a quarter turn, and the middle weight is the
    // cosine of half an arc: 0 to 6 gives four arcs of 1.5 and cos(0.75). A quarter turn exceeded
    // by one rounding step still counts as one arc, while an excess of 2^-48 of its size makes
    // two.
    const Case cases[] = {
        {0, kPi, 2, std::cos(kPi / 4)},
        {0, 3 * kPi / 2, 3, std::cos(kPi / 4)},
        {0, 1, 1, std::cos(0.5)},
        {0, 6, 4, std::cos(0.75)},
        {0, std::nextafter(kPi / 2, 4.0), 1, std::cos(std::nextafter(kPi / 2, 4.0) * 0.5)},
        {0, kPi / 2 * (1 + 0x1p-48), 2, std::cos(kPi / 2 * (1 + 0x1p-48) / 2 * 0.5)},
        {-3, -2.5, 1, std::cos(0.25)},
    };
    for (const auto& c : cases) {
        const auto ring = Ring::over(c.start, c.end);
        ASSERT_TRUE(ring.has_value()) << c.end;
        EXPECT_EQ(ring->points.size(), 2 * c.arcs + 1) << c.end;
        // A degree 2 curve needs three knots more than points, and n arcs have 2n + 1 points.
        EXPECT_EQ(ring->knots.size(), 2 * c.arcs + 4) << c.end;
        EXPECT_EQ(ring->weights[1], c.weight) << c.end;
        EXPECT_EQ(ring->knots.front(), c.start);
        EXPECT_EQ(ring->knots.back(), c.end);
        // Joints lie on the unit circle at their knot angles.
        for (std::size_t i = 0; i < c.arcs; ++i) {
            // Joint i is control point 2i, and its angle is at knot 2 + 2i because the first knot
            // is there three times and later joints twice.
            const double angle = ring->knots[2 + 2 * i];
            EXPECT_NEAR(ring->points[2 * i].x, std::cos(angle), 1e-15);
            EXPECT_NEAR(ring->points[2 * i].y, std::sin(angle), 1e-15);
        }
    }
}

TEST(Ring, Refusals) {
    struct Case {
        double start, end;
        std::string message;
    };
    // NaN is neither above nor below the start, so finiteness has to be tested before the order of
    // the ends.
    const Case cases[] = {
        {0, kNaN, "the angle range [0, NaN] is not finite"},
        {-kInf, 1, "the angle range [-inf, 1] is not finite"},
        {1, 1, "the angle range [1, 1] is empty"},
        {2, 1, "the angle range [2, 1] is empty"},
        {0, 7, "the angle range [0, 7] is longer than a full turn"},
    };
    for (const auto& c : cases) {
        const auto ring = Ring::over(c.start, c.end);
        ASSERT_FALSE(ring.has_value()) << c.message;
        EXPECT_EQ(ring.error(), c.message);
        // The curve passes the ring's text on behind its own prefix.
        EXPECT_EQ(conic_arc({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, c.start, c.end).error().message(),
                  "degenerate NURBS curve: " + c.message);
    }
}

TEST(Conics, CircleAndEllipseLieOnTheirConics) {
    const math::Frame f = tilted();
    const auto circle = NurbsCurve::circle(f, 2.5, 0.5, 5.5);
    const auto ellipse = NurbsCurve::ellipse(f, 3, 1, -1, 2);
    ASSERT_TRUE(circle.has_value());
    ASSERT_TRUE(ellipse.has_value());
    // The steps are exact in binary, so the loops also reach the end of the range. Only the
    // equation is checked between joints, because the parameter of a rational arc is generally not
    // the angle there.
    for (double t = 0.5; t <= 5.5; t += 0.25) {
        const Vec3 local = f.to_local(circle->eval(t).point);
        EXPECT_NEAR(std::hypot(local.x, local.y), 2.5, 1e-14) << t;
        EXPECT_NEAR(local.z, 0.0, 1e-14);
    }
    for (double t = -1; t <= 2; t += 0.125) {
        const Vec3 local = f.to_local(ellipse->eval(t).point);
        EXPECT_NEAR(local.x * local.x / 9 + local.y * local.y, 1.0, 1e-14) << t;
    }
    // The ends are the conic's points at the range's end angles.
    const Vec3 end = f.to_local(ellipse->eval(2).point);
    EXPECT_NEAR(end.x, 3 * std::cos(2.0), 1e-15);
    EXPECT_NEAR(end.y, std::sin(2.0), 1e-15);
    EXPECT_EQ(circle->domain_start(), 0.5);
    EXPECT_EQ(circle->domain_end(), 5.5);
}

TEST(Conics, ParabolaAndHyperbola) {
    const math::Frame f = tilted();
    const Vec3 o = f.origin(), x = f.x(), y = f.y();
    const auto parabola = NurbsCurve::parabola(f, 1, -1, 1);
    ASSERT_TRUE(parabola.has_value());
    // The curve is (t^2, 2t) in the frame. Its ends are (1, -2) and (1, 2), and the tangents there
    // meet at (-1, 0), the middle point.
    EXPECT_EQ(parabola->control_points(), (std::vector<Vec3>{o + x - 2.0 * y, o - x, o + x + 2.0 * y}));
    // Equal weights leave a plain polynomial, which is why the loop can compare each t with its
    // own point.
    EXPECT_EQ(parabola->weights(), (std::vector<double>{1, 1, 1}));
    for (double t : {-1.0, -0.3, 0.2, 1.0}) {
        const Vec3 local = f.to_local(parabola->eval(t).point);
        EXPECT_NEAR(local.x, t * t, 1e-14);
        EXPECT_NEAR(local.y, 2 * t, 1e-14);
    }
    const auto hyperbola = NurbsCurve::hyperbola(f, 2, 0.5, 0, 1);
    ASSERT_TRUE(hyperbola.has_value());
    const double e = std::exp(1.0);
    // With these weights the denominator is 1 + (e - 1)t, rising in a straight line from 1 to e
    // over the range.
    EXPECT_EQ(hyperbola->weights(), (std::vector<double>{1, (1 + e) / 2, e}));
    EXPECT_LT((hyperbola->control_points()[0] - (o + 2.0 * x)).norm(), 1e-15);
    EXPECT_LT((hyperbola->eval(1).point - (o + 2 * std::cosh(1.0) * x + 0.5 * std::sinh(1.0) * y)).norm(), 1e-14);
    for (double t = 0; t <= 1; t += 0.125) {
        const Vec3 local = f.to_local(hyperbola->eval(t).point);
        EXPECT_NEAR(local.x * local.x / 4 - local.y * local.y / 0.25, 1.0, 1e-13) << t;
        // The equation also holds on the opposite branch, so the sign of x has to be checked
        // separately.
        EXPECT_GT(local.x, 0.0);
    }
}

TEST(Conics, RefusalsInOrder) {
    const math::Frame f = tilted();
    struct Case {
        std::expected<NurbsCurve, GeomError> result;
        std::string message;
    };
    // Sizes are checked before the range and in argument order: a radius of 0 is named even though
    // the range starts at NaN. In the last two rows e^710 is above the largest double and e^-746
    // rounds to 0.
    const Case cases[] = {
        {NurbsCurve::circle(f, 0, kNaN, 1), "radius 0 is not finite and positive"},
        {NurbsCurve::circle(f, -1, 0, 1), "radius -1 is not finite and positive"},
        {NurbsCurve::circle(f, kInf, 0, 1), "radius inf is not finite and positive"},
        {NurbsCurve::circle(f, kNaN, 0, 1), "radius NaN is not finite and positive"},
        {NurbsCurve::circle(f, 1, 0, 7), "the angle range [0, 7] is longer than a full turn"},
        {NurbsCurve::ellipse(f, -1, 0, 0, 1), "major radius -1 is not finite and positive"},
        {NurbsCurve::ellipse(f, 1, -0.0, 0, 1), "minor radius -0 is not finite and positive"},
        {NurbsCurve::ellipse(f, 1, 2, 1, 1), "the angle range [1, 1] is empty"},
        {NurbsCurve::parabola(f, 0, 0, 1), "focal distance 0 is not finite and positive"},
        {NurbsCurve::parabola(f, 1, 1, 0), "the range [1, 0] is empty or not finite"},
        {NurbsCurve::parabola(f, 1, 0, kInf), "the range [0, inf] is empty or not finite"},
        {NurbsCurve::hyperbola(f, 0, 1, 0, 1), "semi-axis 0 is not finite and positive"},
        {NurbsCurve::hyperbola(f, 1, kNaN, 0, 1), "semi-imaginary axis NaN is not finite and positive"},
        {NurbsCurve::hyperbola(f, 1, 1, 2, 2), "the range [2, 2] is empty or not finite"},
        {NurbsCurve::hyperbola(f, 1, 1, 0, 710), "the range [0, 710] is too long for a hyperbola's rational form"},
        {NurbsCurve::hyperbola(f, 1, 1, -746, 0), "the range [-746, 0] is too long for a hyperbola's rational form"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.result.has_value()) << c.message;
        EXPECT_EQ(c.result.error().message(), "degenerate NURBS curve: " + c.message);
    }
    // The smallest positive double is still a radius, since the rule is finite and positive with
    // no lower limit.
    EXPECT_TRUE(NurbsCurve::circle(f, 5e-324, 0, 1).has_value());
}

}  // namespace
}  // namespace norve::geom::nurbs
