/*
 * Exercises the search for curve parameters at which the distance or height to a point, line or
 * plane is stationary. The helper run splits a curve into pieces and lets them write to one
 * Collector, which keeps lone roots in isolated and stretches of constant distance in continua.
 * The Against tests check that whole path, while the others call the foot, the residual, root
 * sampling, Newton polishing and the acceptance test directly. Expected values come from curves
 * simple enough to solve by hand.
 */
#include "geom/extrema/target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "support/expect_near.h"
#include "geom/nurbs/exact.h"
#include "support/numbers.h"

namespace norve::geom::extrema {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::expect_near;

using norve::testing::numbers::kPi;
constexpr double kTol = 1e-7;

// The parameter equals the angle at the quarter-turn joints but not in general between them, so
// tests on this circle compare points when a root falls inside a quarter.
Curve nurbs_circle(double radius) { return *nurbs::NurbsCurve::circle(math::Frame::world(), radius, 0.0, 2 * kPi); }

// A straight quadratic from (0, 0, 0) to (4, 0, 0) whose speed varies (middle point off-centre).
Curve straight_segment() {
    // x(t) = 6t − 2t², so the speed 6 − 4t falls from 6 to 2 and never reaches zero; no root can
    // come from the parametrisation itself.
    return *nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {1, 1, 1});
}

// The arc through (−1, 0), (0, 0.5), (1, 0), symmetric about s = 0.5.
Curve arch() { return *nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {1, 1, 1}); }

Collector run(const Curve& curve, const Target& target) {
    // Nothing here merges repeated roots, so the tests check where isolated roots lie and not how
    // many there are.
    Collector found;
    const std::vector<Piece> ps = *pieces(curve, std::nullopt);
    for (const Piece& piece : ps) piece.against(target, found, kTol);
    return found;
}

TEST(Target, FootOfEachKind) {
    struct Case {
        Target target;
        Vec3 c, foot;
    };
    // For the line, (5, 3, 4) − (0, 0, 1) has length 5 along x, which gives (5, 0, 1). For the
    // plane, the height 3 along z is taken off.
    const Case cases[] = {
        {{Target::Point{{1, 2, 3}}}, {5, 5, 5}, {1, 2, 3}},
        {{Target::Line{{0, 0, 1}, {1, 0, 0}}}, {5, 3, 4}, {5, 0, 1}},
        {{Target::Plane{{0, 0, 1}, {0, 0, 1}}}, {5, 3, 4}, {5, 3, 1}},
    };
    for (const Case& c : cases) expect_near(c.target.foot(c.c), c.foot, 1e-15, "foot");
}

TEST(Target, ResidualDerivativeMatchesADifference) {
    const Curve ellipse = Ellipse{testing::frame({0, 1, 0}, {0, 1, 1}, {1, 0, 0}), 3.0, 1.0};
    const Target targets[] = {
        {Target::Point{{1, 2, -1}}},
        {Target::Line{{0, 0, 1}, {0.6, 0.8, 0}}},
        {Target::Plane{{0, 0, 1}, {0, 0.6, 0.8}}},
    };
    for (const Target& target : targets)
        for (double t : {0.3, 2.0, 4.5}) {
            // A central difference has an error of order h², far below the 1e-6 allowed, while h
            // is still large enough to keep rounding small.
            const double h = 1e-6;
            const double fd = (target.residual(ellipse, t + h).f - target.residual(ellipse, t - h).f) / (2 * h);
            EXPECT_NEAR(target.residual(ellipse, t).df, fd, 1e-6) << target.value.index() << " at " << t;
        }
    // f vanishes where the offset to a point is perpendicular to the curve.
    const Curve circle = Circle{math::Frame::world(), 2.0};
    // The point is on the circle's axis, so the residual is zero at every parameter and 1.0 is an
    // arbitrary choice.
    const Target above{Target::Point{{0, 0, 5}}};
    EXPECT_NEAR(above.residual(circle, 1.0).f, 0.0, 1e-15);
}

TEST(Against, RationalCircleAroundItsCentreIsOneContinuumPerPiece) {
    const Curve circle = nurbs_circle(2.0);
    const Collector found = run(circle, {Target::Point{{0, 0, 0}}});
    EXPECT_TRUE(found.isolated.empty());
    ASSERT_EQ(found.continua.size(), 4u);
    // A continuum is recorded at the start of its quarter, 0, π/2, π and 3π/2, and the second
    // value stays exactly 0.
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(found.continua[k].first, k * kPi / 2, 1e-12);
        EXPECT_EQ(found.continua[k].second, 0.0);
    }
}

TEST(Against, RationalCircleFromOffItsPlaneFindsNearestAndFarthest) {
    const Curve circle = nurbs_circle(2.0);
    // The squared distance is 15.25 − 12·cos(θ − 1) at angle θ, so the height 1.5 only adds a
    // constant and the stationary points stay at θ = 1 and θ = 1 + π.
    const Vec3 p{3 * std::cos(1.0), 3 * std::sin(1.0), 1.5};
    const Collector found = run(circle, {Target::Point{p}});
    EXPECT_TRUE(found.continua.empty());
    ASSERT_FALSE(found.isolated.empty());
    const Vec3 nearest{2 * std::cos(1.0), 2 * std::sin(1.0), 0}, farthest = -nearest;
    // Two flags are needed because the loop alone would also pass if only one of the two extremes
    // were found.
    bool saw_near = false, saw_far = false;
    for (const auto& [t, second] : found.isolated) {
        const Vec3 c = circle.point(t);
        const bool is_near = (c - nearest).norm() < 1e-9, is_far = (c - farthest).norm() < 1e-9;
        EXPECT_TRUE(is_near || is_far) << t;
        saw_near |= is_near;
        saw_far |= is_far;
        EXPECT_EQ(second, 0.0);
    }
    EXPECT_TRUE(saw_near && saw_far);
}

TEST(Against, StraightSegmentAlongAParallelLineIsAContinuum) {
    const Curve segment = straight_segment();
    // The distance is √2 all along. The line's opposite direction and the segment's uneven speed
    // must not hide that.
    const Collector parallel = run(segment, {Target::Line{{0, 1, 1}, {-1, 0, 0}}});
    EXPECT_TRUE(parallel.isolated.empty());
    ASSERT_EQ(parallel.continua.size(), 1u);
    EXPECT_EQ(parallel.continua[0].first, 0.0);

    // A line crossing it at an angle at x = 2: the crossing is the one stationary point.
    const Collector crossing = run(segment, {Target::Line{{2, 0, 0}, {0.6, 0, 0.8}}});
    EXPECT_TRUE(crossing.continua.empty());
    ASSERT_FALSE(crossing.isolated.empty());
    // The distance to the line is 0.8·|x − 2|. The crossing falls at t = (3 − √5)/2 ≈ 0.382 rather
    // than 0.5, so the point is compared.
    for (const auto& [t, second] : crossing.isolated) expect_near(segment.point(t), {2, 0, 0}, 1e-9, "crossing");
}

TEST(Against, PlaneTargetFindsTheTurningPointOfTheHeight) {
    const Curve curve = arch();
    // The arch's height is y = 2t(1 − t), whose slope 2 − 4t vanishes at 0.5; moving the plane to
    // y = −1 shifts the height but not the root.
    const Collector level = run(curve, {Target::Plane{{0, -1, 0}, {0, 1, 0}}});
    ASSERT_FALSE(level.isolated.empty());
    for (const auto& [t, second] : level.isolated) EXPECT_NEAR(t, 0.5, 1e-12);
    // The same curve against a plane it is drawn in keeps a constant height of 0.
    const Collector flat = run(curve, {Target::Plane{{0, 0, 2}, {0, 0, 1}}});
    // The plane is z = 2 and the arch has z = 0, so the signed height is −2 throughout; a
    // continuum needs an unchanging height, whatever its value.
    EXPECT_TRUE(flat.isolated.empty());
    EXPECT_EQ(flat.continua.size(), 1u);
}

TEST(Against, InteriorStationaryPointAcceptedAndEndsRejected) {
    // Seen from (0, −3), the arch's apex at s = 0.5 is stationary; its ends are not.
    const Collector found = run(arch(), {Target::Point{{0, -3, 0}}});
    ASSERT_FALSE(found.isolated.empty());
    for (const auto& [t, second] : found.isolated) EXPECT_NEAR(t, 0.5, 1e-12);
}

TEST(SampledRoots, SignOfZeroDecidesWhichWindowHoldsTheRoot) {
    // The value at exactly 0.5 is seen only if 0.5 is a sample, so the test also relies on two
    // windows meeting there.
    const auto step = [](double zero) {
        return [zero](double s) { return s < 0.5 ? 1.0 : (s == 0.5 ? zero : -1.0); };
    };
    // 1 then −0.0 keeps the window ending at 0.5, and the next window starts at a zero.
    EXPECT_EQ(sampled_roots(step(-0.0)), (std::vector<double>{0.5, 0.5}));
    // 1 then +0.0 drops it; the root comes from the next window only.
    EXPECT_EQ(sampled_roots(step(0.0)), (std::vector<double>{0.5}));
}

TEST(SampledRoots, BisectsEachSignChange) {
    // The signs run +, −, +, which gives two windows and roots in ascending order.
    const auto roots = sampled_roots([](double s) { return (s - 0.3) * (s - 0.71); });
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_NEAR(roots[0], 0.3, 1e-15);
    EXPECT_NEAR(roots[1], 0.71, 1e-15);
    // NaN must not count as a sign change, and 1 + s has its only root at −1, outside the sampled
    // range.
    EXPECT_TRUE(sampled_roots([](double) { return std::nan(""); }).empty());
    EXPECT_TRUE(sampled_roots([](double s) { return 1.0 + s; }).empty());
}

TEST(Polish1, WrapsCircleParametersIntoOneTurn) {
    const Curve circle = Circle{math::Frame::world(), 2.0};
    const Target target{Target::Point{{3 * std::cos(0.05), 3 * std::sin(0.05), 0}}};
    // The start lies 0.06 before the root across the seam, so Newton runs past 2π and the result
    // must be brought back to 0.05.
    const double t = polish1(circle, target, 2 * kPi - 0.01, 0.0, 2 * kPi);
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 2 * kPi);
    EXPECT_NEAR(t, 0.05, 1e-14);
}

TEST(Polish1, StaysWhenTheFirstStepRaisesTheResidual) {
    // On a circle seen from (1, 0, 0), f = r·sin t; Newton from 1.2 lands at 1.2 − tan 1.2, where
    // |sin| is larger.
    const Curve circle = Circle{math::Frame::world(), 2.0};
    const Target target{Target::Point{{1, 0, 0}}};
    // The step would raise |sin t| from 0.932 to 0.980. Equality is exact because the start itself
    // is returned.
    EXPECT_EQ(polish1(circle, target, 1.2, 0.0, 2 * kPi), 1.2);
}

TEST(Polish1, ConvergesOnAnOpenCurve) {
    const Curve curve = arch();
    const Target target{Target::Point{{0, -3, 0}}};
    EXPECT_NEAR(polish1(curve, target, 0.45, 0.0, 1.0), 0.5, 1e-15);
}

TEST(IsCritical1, AcceptsPerpendicularOffsetsAndStationaryParametrisations) {
    // A quadratic whose first two control points coincide: C'(0) = 0.
    const Curve cusp = *nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}}, {1, 1, 1});
    const Curve circle = Circle{math::Frame::world(), 2.0};
    struct Case {
        const Curve* curve;
        Target target;
        double t;
        bool critical;
    };
    // At the cusp the zero derivative makes the residual vanish for any target. For the circle
    // seen from (3, 0, 0), the residual 6·sin t over the speed 2 gives about 3e-6 at t = 1e-6,
    // which is above kTol. A NaN parameter must be rejected.
    const Case cases[] = {
        {&cusp, {Target::Point{{5, -7, 3}}}, 0.0, true},
        {&cusp, {Target::Point{{5, -7, 3}}}, 0.5, false},
        {&circle, {Target::Point{{0, 0, 4}}}, 1.0, true},
        {&circle, {Target::Point{{3, 0, 0}}}, 1e-9, true},   // leans by 3e-9 × 1 ≈ under 1e-7
        {&circle, {Target::Point{{3, 0, 0}}}, 1e-6, false},
        {&circle, {Target::Line{{0, 0, 0}, {0, 0, 1}}}, 2.0, true},
        {&circle, {Target::Plane{{0, 0, 0}, {1, 0, 0}}}, 0.0, true},
        {&circle, {Target::Plane{{0, 0, 0}, {1, 0, 0}}}, 1.0, false},
        {&circle, {Target::Point{{3, 0, 0}}}, std::nan(""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_critical1(*c.curve, c.target, c.t, kTol), c.critical) << c.t;
}

}  // namespace
}  // namespace norve::geom::extrema
