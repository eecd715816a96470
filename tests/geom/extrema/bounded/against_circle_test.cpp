#include "geom/extrema/bounded/against_circle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geom/nurbs/curve.h"
#include "geom/nurbs/exact.h"
#include "math/periodic.h"
#include "support/expect_near.h"
#include "support/geom/extrema_pairs.h"
#include "support/numbers.h"

namespace norve::geom::extrema {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::expect_near;
using testing::segment;

using norve::testing::numbers::kPi;
const math::Tolerance kTol{1e-7, 1e-12};

struct Fixture {
    math::Frame frame;
    double radius;
    Curve circle;
};

Fixture circle_at(math::Frame frame, double radius) { return {frame, radius, Circle{frame, radius}}; }

std::expected<Extrema, GeomError> search(const Curve& other, const Fixture& c, math::Meter& meter) {
    return against_circle(other, c.circle, c.frame, c.radius, kTol, meter);
}

// Every record is consistent with its parameters, and every circle parameter is canonical.
void expect_consistent(const Curve& other, const Fixture& c, const Extrema& e) {
    testing::expect_consistent(other, c.circle, e);
    for (const auto* list : {&e.isolated, &e.continua})
        for (const ExtremumPair& pair : *list) {
            EXPECT_GE(pair.t, 0.0);
            EXPECT_LT(pair.t, 2 * kPi);
        }
}

TEST(AgainstCircle, SegmentThroughTheCentreMeetsTheAxisAndTheCircle) {
    const Fixture c = circle_at(math::Frame::world(), 1.0);
    const Curve line = segment({-2, 0, 0}, {2, 0, 0});
    math::Meter meter;
    const Extrema e = *search(line, c, meter);
    expect_consistent(line, c, e);
    EXPECT_TRUE(e.continua.empty());
    struct Want {
        double s, t, distance;
    };
    const Want want[] = {{0.25, kPi, 0.0}, {0.5, kPi / 2, 1.0}, {0.5, 3 * kPi / 2, 1.0}, {0.75, 0.0, 0.0}};
    ASSERT_EQ(e.isolated.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_NEAR(e.isolated[i].s, want[i].s, 1e-12) << i;
        EXPECT_NEAR(e.isolated[i].t, want[i].t, 1e-12) << i;
        EXPECT_NEAR(e.isolated[i].distance, want[i].distance, 1e-12) << i;
    }
}

TEST(AgainstCircle, ConcentricNurbsCircleIsOneNearAndOneFarFamily) {
    const Fixture c = circle_at(testing::frame({1, -1, 2}, {0, 1, 1}, {1, 0, 0}), 1.0);
    const Curve round = *nurbs::NurbsCurve::circle(c.frame, 2.5, 0.0, 2 * kPi);
    math::Meter meter;
    const Extrema e = *search(round, c, meter);
    expect_consistent(round, c, e);
    EXPECT_TRUE(e.isolated.empty());
    ASSERT_EQ(e.continua.size(), 2u);
    EXPECT_NEAR(e.continua[0].distance, 1.5, 1e-12);
    EXPECT_NEAR(e.continua[1].distance, 3.5, 1e-12);
}

TEST(AgainstCircle, NoFamilyFromResidualsThatAreNotNumbers) {
    // A concentric NURBS circle of radius 1e155 whose weights are scaled down (the same curve) so
    // that its circle polynomial stays finite and vanishes; its speed squared overflows, so every
    // sampled residual off the frame's axes is NaN. At a tolerance of 1e150 (as 10 µm is to a
    // metre) its distances agree, but residuals that are not numbers make no family.
    const Fixture c = circle_at(math::Frame::world(), 1.0);
    const nurbs::NurbsCurve big = *nurbs::NurbsCurve::circle(c.frame, 1e155, 0.0, 2 * kPi);
    std::vector<double> weights = big.weights();
    for (double& w : weights) w *= 1e-100;
    const Curve round = *nurbs::NurbsCurve::make(big.degree(), big.knots(), big.control_points(), weights);
    ASSERT_TRUE(std::isnan(std::abs((round.point(0.5) - c.circle.point(0.5)).dot(round.eval(0.5).d1)) /
                           round.eval(0.5).d1.norm()));
    math::Meter meter;
    const Extrema e = *against_circle(round, c.circle, c.frame, c.radius, {1e150, 1e-12}, meter);
    EXPECT_TRUE(e.continua.empty());
}

TEST(AgainstCircle, ObliqueAxisCrossingGetsTheTwoNormalCirclePoints) {
    // The segment crosses the axis at (0, 0, 1.5) along (2, 0, 1): the offsets to the circle points
    // at ±acos(0.75) are normal to it.
    const Fixture c = circle_at(math::Frame::world(), 1.0);
    const Curve line = segment({-1, 0, 1}, {1, 0, 2});
    math::Meter meter;
    const Extrema e = *search(line, c, meter);
    expect_consistent(line, c, e);
    std::vector<double> at_axis;
    for (const ExtremumPair& pair : e.isolated)
        if ((pair.p - Vec3{0, 0, 1.5}).norm() < 1e-9) at_axis.push_back(pair.t);
    ASSERT_EQ(at_axis.size(), 2u);
    EXPECT_NEAR(at_axis[0], std::acos(0.75), 1e-12);
    EXPECT_NEAR(at_axis[1], 2 * kPi - std::acos(0.75), 1e-12);
}

TEST(AgainstCircle, AxisPointWithTangentAlongTheAxisIsAFamily) {
    // The parabola x = z² in the xz plane touches the axis at the centre with its tangent along
    // the axis: the whole circle is at distance 1 from that point, and the isolated pairs from
    // that point (at distance 1) belong to the family.
    const Fixture c = circle_at(math::Frame::world(), 1.0);
    const Curve parabola =
        *nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{1, 0, -1}, {-1, 0, 0}, {1, 0, 1}}, {1, 1, 1});
    math::Meter meter;
    const Extrema e = *search(parabola, c, meter);
    expect_consistent(parabola, c, e);
    ASSERT_EQ(e.continua.size(), 1u);
    EXPECT_NEAR(e.continua[0].s, 0.5, 1e-12);
    EXPECT_EQ(e.continua[0].t, 0.0);
    EXPECT_NEAR(e.continua[0].distance, 1.0, 1e-12);
    ASSERT_FALSE(e.isolated.empty());
    for (const ExtremumPair& pair : e.isolated) EXPECT_GT(std::abs(pair.distance - 1.0), kTol.linear) << pair.s;
}

TEST(AgainstCircle, SegmentAlongTheAxisIsCriticalOnlyInTheCirclesPlane) {
    // Every point of the segment sees the whole circle at one distance, but the offset is normal
    // to the segment only at the centre.
    const Fixture c = circle_at(math::Frame::world(), 2.0);
    const Curve along = segment({0, 0, -1}, {0, 0, 2});
    math::Meter meter;
    const Extrema e = *search(along, c, meter);
    expect_consistent(along, c, e);
    EXPECT_TRUE(e.isolated.empty());
    ASSERT_EQ(e.continua.size(), 1u);
    EXPECT_NEAR(e.continua[0].s, 1.0 / 3, 1e-12);
    EXPECT_NEAR(e.continua[0].distance, 2.0, 1e-12);
}

TEST(AgainstCircle, MeterStopWhileTheSecondPieceIsSearchedReturnsNothing) {
    const Fixture c = circle_at(math::Frame::world(), 1.0);
    const Curve ellipse = Ellipse{testing::frame({0.2, 0, 0.5}, {0, 0.2, 1}, {1, 0, 0}), 2.0, 1.0};
    math::Meter meter(1);
    const auto result = search(ellipse, c, meter);
    ASSERT_FALSE(result);
    const auto* stop = std::get_if<GeomError::Interrupted>(&result.error().value);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->record, *meter.stop());
    EXPECT_EQ(meter.count(), 1u);
}

}  // namespace
}  // namespace norve::geom::extrema
