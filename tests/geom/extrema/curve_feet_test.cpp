/*
 * Tests the feet of a point on a curve: the parameters where the offset from the point is
 * perpendicular to the curve, split into isolated feet and continua, where a whole stretch is
 * equally far. Lines and circles are checked against closed forms with a zero budget. Ellipses and
 * NURBS curves are searched under a meter and checked by the perpendicularity condition, by
 * sampled distances or by known points. Most results also pass through one shared helper that
 * recomputes point and distance from the parameter. The remaining tests pin the errors for bad
 * tolerances, an exhausted budget and a degenerate ellipse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "geom/curve.h"
#include "support/expect_near.h"
#include "geom/nurbs/exact.h"
#include "geom/projection.h"
#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::expect_near;

using norve::testing::numbers::kPi;
// Linear tolerance first, then angular. The ellipse test also uses the linear part as the least
// distance between neighbouring feet.
const math::Tolerance kTol{1e-7, 1e-12};

// Keeps the order of the list, so a failed count can print which parameters were found.
std::vector<double> params(const std::vector<CurveProjection>& feet) {
    std::vector<double> out;
    for (const auto& f : feet) out.push_back(f.t);
    return out;
}

// Every foot is the curve's point at its parameter, at its distance from p.
void expect_consistent(const Curve& curve, Vec3 p, const Feet<CurveProjection>& feet) {
    // Pointers let one loop cover both lists without copying them; an empty list simply adds no
    // checks.
    for (const auto* list : {&feet.isolated, &feet.continua})
        for (const auto& f : *list) {
            expect_near(f.point, curve.point(f.t), 1e-12, "foot point");
            EXPECT_NEAR(f.distance, (p - f.point).norm(), 1e-12);
        }
}

TEST(CurveFeet, RefusesUnusableTolerancesForEveryKind) {
    const Curve curves[] = {Line{{0, 0, 0}, {1, 0, 0}}, Circle{math::Frame::world(), 1.0},
                            Ellipse{math::Frame::world(), 2.0, 1.0}};
    const double nan = std::nan(""), inf = platform::kInf;
    // Each pair has at least one part that is zero, negative, infinite or NaN, so checking only
    // one of the two parts would let some pairs through.
    const math::Tolerance bad[] = {{0.0, 1e-12}, {1e-7, nan}, {-1.0, 1.0}, {inf, 1.0}, {1e-7, 0.0}};
    for (const Curve& curve : curves)
        for (const auto& tol : bad) {
            math::Meter meter;
            const auto result = curve.feet({1, 2, 3}, meter, tol);
            ASSERT_FALSE(result);
            // NaN compares unequal to itself, so the row with a NaN angular part can fail the
            // equality even when the right tolerance is reported. For that row the kind of error
            // is enough.
            EXPECT_TRUE(result.error() == GeomError(GeomError::InvalidTolerance{tol}) ||
                        (std::isnan(tol.angular) && result.error().is<GeomError::InvalidTolerance>()));
        }
    math::Meter meter;
    EXPECT_EQ(curves[0].feet({}, meter, {0.0, 1e-12}).error().message(),
              "tolerance Tolerance { linear: 0.0, angular: 1e-12 } is not finite and positive");
    // The smallest positive double is still finite and positive, so the check must not round it to
    // zero or demand a larger minimum.
    const double subnormal = std::numeric_limits<double>::denorm_min();
    EXPECT_TRUE(curves[0].feet({}, meter, {subnormal, subnormal}));
}

TEST(CurveFeet, LineHasExactlyOneFoot) {
    const Curve line = Line{{1, 0, 0}, {0, 0.6, 0.8}};
    const Vec3 points[] = {{1, 0, 0}, {5, 3, 4}, {-2, -6, -8}, {1e6, 0, 0}};
    for (Vec3 p : points) {
        math::Meter meter(0);  // closed forms cost no tick
        const auto feet = *line.feet(p, meter, kTol);
        ASSERT_EQ(feet.isolated.size(), 1u);
        EXPECT_TRUE(feet.continua.empty());
        // The direction is a unit vector (0.36 + 0.64 = 1), so the dot product is the parameter
        // itself. For p = (5, 3, 4) the offset is (4, 3, 4) and t = 1.8 + 3.2 = 5.
        EXPECT_NEAR(feet.isolated[0].t, (p - Vec3{1, 0, 0}).dot({0, 0.6, 0.8}), 1e-12);
        expect_consistent(line, p, feet);
    }
}

TEST(CurveFeet, CircleClosedForms) {
    const math::Frame frame = testing::frame({1, 1, 1}, {0, 0, 1}, {1, 0, 0});
    const Curve circle = Circle{frame, 2.0};
    struct Case {
        const char* what;
        Vec3 p;
        // Parameters ascend, and distances follow the same order, not their own. A continuum row
        // leaves the parameters empty and gives one distance.
        std::vector<double> isolated, distances;
        bool continuum;
    };
    // The circle has centre (1, 1, 1) and radius 2. For (1, −2, 1), 3 from the centre, the far
    // foot at π/2 comes first with distance 2 + 3 = 5, then the near one at 3π/2 with 1. For (4,
    // 1, 5), 3 out and 4 up, the in-plane gaps are 1 and 5, each combined with the height 4.
    const Case cases[] = {
        {"on the axis above", {1, 1, 4}, {}, {std::hypot(2.0, 3.0)}, true},
        {"at the centre", {1, 1, 1}, {}, {2.0}, true},
        {"on the circle", {1 + 2 * std::cos(1.0), 1 + 2 * std::sin(1.0), 1}, {1.0, 1.0 + kPi}, {0.0, 4.0}, false},
        {"angle wraps", {1, -2, 1}, {kPi / 2, 3 * kPi / 2}, {5.0, 1.0}, false},
        {"off the plane", {4, 1, 5}, {0.0, kPi}, {std::hypot(1.0, 4.0), std::hypot(5.0, 4.0)}, false},
    };
    for (const Case& c : cases) {
        math::Meter meter(0);
        const auto feet = *circle.feet(c.p, meter, kTol);
        EXPECT_EQ(feet.continua.size(), c.continuum ? 1u : 0u) << c.what;
        const auto& list = c.continuum ? feet.continua : feet.isolated;
        if (c.continuum) {
            EXPECT_TRUE(feet.isolated.empty()) << c.what;
            // A full circle of equally distant points is represented by its start, t = 0.
            EXPECT_EQ(list[0].t, 0.0) << c.what;
        } else {
            // Stops the test before the indexing below if a foot is missing.
            ASSERT_EQ(list.size(), 2u) << c.what;
            EXPECT_NEAR(list[0].t, c.isolated[0], 1e-14) << c.what;
            EXPECT_NEAR(list[1].t, c.isolated[1], 1e-14) << c.what;
        }
        for (std::size_t i = 0; i < c.distances.size(); ++i) EXPECT_NEAR(list[i].distance, c.distances[i], 1e-14) << c.what;
        expect_consistent(circle, c.p, feet);
    }
}

TEST(CurveFeet, EllipseCentreGivesTheFourVertices) {
    // The frame's x axis is the world's y, so the vertices at 0 and π lie along y. From the centre
    // the distances alternate 3, 1, 3, 1.
    const Curve ellipse = Ellipse{testing::frame({0, 0, 2}, {0, 0, 1}, {0, 1, 0}), 3.0, 1.0};
    math::Meter meter;
    const auto feet = *ellipse.feet({0, 0, 2}, meter, kTol);
    EXPECT_TRUE(feet.continua.empty());
    const std::vector<double> expected{0.0, kPi / 2, kPi, 3 * kPi / 2};
    ASSERT_EQ(feet.isolated.size(), 4u) << ::testing::PrintToString(params(feet.isolated));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(feet.isolated[i].t, expected[i], 1e-12);
    EXPECT_EQ(meter.count(), 4u);  // one tick per piece
    expect_consistent(ellipse, {0, 0, 2}, feet);
}

TEST(CurveFeet, EllipseFeetAreStationaryAndIncludeTheNearest) {
    const Curve ellipse = Ellipse{math::Frame::world(), 3.0, 1.0};
    // The number of feet depends on where p projects in the plane of the ellipse. Near the centre,
    // as for (0.5, 0.1), there are four; outside the evolute, as for (4, 2), there are two. The
    // test therefore asks only for at least two, since a closed smooth curve has a nearest and a
    // farthest point.
    const Vec3 points[] = {{4, 2, 0}, {0.5, 0.1, 0.3}, {-1, -5, 2}, {2.9, 0.0, 0.0}};
    for (Vec3 p : points) {
        math::Meter meter;
        const auto feet = *ellipse.feet(p, meter, kTol);
        ASSERT_GE(feet.isolated.size(), 2u);
        double nearest = platform::kInf;
        for (std::size_t i = 0; i < feet.isolated.size(); ++i) {
            const auto& f = feet.isolated[i];
            nearest = std::min(nearest, f.distance);
            const CurveEval e = ellipse.eval(f.t);
            // Dividing by the tangent's length leaves the offset's component along the curve, so
            // the bound is a length and does not depend on the speed of the parameter.
            EXPECT_LT(std::abs(e.d1.dot(f.point - p)) / e.d1.norm(), 1e-7);
            if (i > 0) {
                // Strictly ascending parameters and separated points together rule out the same
                // foot being listed twice in a row.
                EXPECT_LT(feet.isolated[i - 1].t, f.t);
                EXPECT_GT((feet.isolated[i - 1].point - f.point).norm(), kTol.linear);
            }
        }
        // Sampled distances never beat the nearest foot.
        for (int k = 0; k < 2000; ++k) EXPECT_GE((ellipse.point(k * 2 * kPi / 2000) - p).norm(), nearest - 1e-12);
        expect_consistent(ellipse, p, feet);
    }
}

TEST(CurveFeet, RationalCircleFeetComeOnceAcrossPieceJoints) {
    // The parameter of a rational circle is not its angle in general, so this test identifies feet
    // by their points and not by t.
    const Curve circle = *nurbs::NurbsCurve::circle(math::Frame::world(), 2.0, 0.0, 2 * kPi);
    struct Case {
        Vec3 p;
        double near_angle;
    };
    // kPi/2 and 0 lie where two pieces meet; 0.3 inside a piece.
    const Case cases[] = {{{0, 3, 0}, kPi / 2}, {{3, 0, 1}, 0.0}, {{3 * std::cos(0.3), 3 * std::sin(0.3), -1}, 0.3}};
    for (const Case& c : cases) {
        math::Meter meter;
        const auto feet = *circle.feet(c.p, meter, kTol);
        // A foot on a joint belongs to both adjoining pieces; exactly two feet in all shows that
        // it was merged into one.
        ASSERT_EQ(feet.isolated.size(), 2u) << c.near_angle;
        EXPECT_TRUE(feet.continua.empty());
        const Vec3 nearest{2 * std::cos(c.near_angle), 2 * std::sin(c.near_angle), 0};
        bool saw_near = false, saw_far = false;
        for (const auto& f : feet.isolated) {
            saw_near |= (f.point - nearest).norm() < 1e-9;
            // The circle is centred at the origin, so the far foot is the negated near one and the
            // sum vanishes.
            saw_far |= (f.point + nearest).norm() < 1e-9;
        }
        EXPECT_TRUE(saw_near && saw_far) << c.near_angle;
    }
    // From the centre every piece is a continuum at the same distance: one entry is left.
    math::Meter meter;
    const auto centre = *circle.feet({0, 0, 0}, meter, kTol);
    EXPECT_TRUE(centre.isolated.empty());
    ASSERT_EQ(centre.continua.size(), 1u);
    EXPECT_NEAR(centre.continua[0].distance, 2.0, 1e-14);
}

// With unit weights the arch is the parabola (2t − 1, 2t(1 − t)), its apex (0, 0.5) at t = 0.5.
// From (0, −3) the apex is 3.5 away and the ends √10 ≈ 3.16, so a search that added the ends as
// candidates would return more than one foot.
TEST(CurveFeet, OpenCurveEndsAreNotFeetUnlessPerpendicular) {
    // Seen from (0, −3), the arch's ends are its nearest points but not stationary: only the
    // apex is a foot.
    const Curve arch =
        *nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {1, 1, 1});
    math::Meter meter;
    const auto feet = *arch.feet({0, -3, 0}, meter, kTol);
    ASSERT_EQ(feet.isolated.size(), 1u);
    EXPECT_NEAR(feet.isolated[0].t, 0.5, 1e-12);
    // Seen from (−3, 2), the offset to the end at t = 0 is perpendicular: that end is a foot.
    const auto end = *arch.feet({-3, 2, 0}, meter, kTol);
    ASSERT_FALSE(end.isolated.empty());
    // At t = 0 the tangent is (2, 2) and the offset from the end (−1, 0) to the point is (−2, 2);
    // their dot product is 0.
    EXPECT_NEAR(end.isolated[0].t, 0.0, 1e-12);
}

TEST(CurveFeet, MeterStopReturnsNothingPartial) {
    const Curve ellipse = Ellipse{math::Frame::world(), 3.0, 1.0};
    // The search of this ellipse needs more than two ticks, so the budget runs out midway. The
    // caller must get the error and no feet found so far.
    math::Meter meter(2);
    const auto result = ellipse.feet({4, 2, 0}, meter, kTol);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), GeomError(math::Interrupted{2, math::StopCause::Budget}));
}

// The expected error names the NURBS kind although the curve is an ellipse: it is passed up as
// raised, not rewritten for the caller's curve.
TEST(CurveFeet, DegenerateEllipseErrorRisesUnchanged) {
    const Curve ellipse = Ellipse{math::Frame::world(), 3.0, 0.0};
    math::Meter meter;
    const auto result = ellipse.feet({4, 2, 0}, meter, kTol);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(),
              GeomError(GeomError::Degenerate{GeomKind::curve(CurveKind::Nurbs),
                                              "minor radius 0 is not finite and positive"})
                  .message());
}

}  // namespace
}  // namespace norve::geom
