#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include <numbers>

#include "geom/trace/torus/tracer.h"
#include "math/periodic.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::trace::torus {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::frame;

using norve::testing::numbers::kPi;
using norve::testing::numbers::kNaN;
const math::Tolerance kTol{1e-7, 1e-9};
const Surface kTorus = Torus{math::Frame::world(), 3.0, 1.0};

// The plane through the torus axis that holds the meridians u0 and u0 + π.
Surface axial_plane(double u0) { return Plane{frame({0, 0, 0}, {-std::sin(u0), std::cos(u0), 0}, {0, 0, 1})}; }

// A sphere through the meridian u = u0, centred off its plane by λ (λ = 0: it touches the torus
// along the whole meridian).
Surface sphere_through_meridian(double u0, double lambda) {
    const Vec3 c{3.0 * std::cos(u0), 3.0 * std::sin(u0), 0.0};
    const Vec3 tangent{-std::sin(u0), std::cos(u0), 0.0};
    return Sphere{frame(c + lambda * tangent, {0, 0, 1}, {1, 0, 0}), std::sqrt(1.0 + lambda * lambda)};
}

// A cone through the meridian u = u0 whose axis is the meridian's tangent line: it crosses the
// torus along that meridian only.
Surface cone_through_meridian(double u0) {
    const Vec3 c{3.0 * std::cos(u0), 3.0 * std::sin(u0), 0.0};
    const Vec3 tangent{-std::sin(u0), std::cos(u0), 0.0};
    return Cone{frame(c, tangent, {0, 0, 1}), 1.0, 0.5};
}

Tracer traced(const Surface& other) {
    Tracer tracer = *Tracer::make(kTorus, other, kTol);
    EXPECT_TRUE(tracer.tube_circles().has_value());
    return tracer;
}

TEST(TubeCircles, AnAxialPlaneHoldsTwoCrossingMeridians) {
    struct Case {
        double u0;
        std::array<double, 2> want;
    };
    // Within 1e-9 of a quarter boundary the circles snap to it; near 2π they wrap to 0.
    const Case cases[] = {
        {0.3, {0.3, 0.3 + kPi}},
        {kPi / 2, {kPi / 2, 3 * kPi / 2}},
        {0.0, {0.0, kPi}},
        {2e-10, {0.0, kPi}},
        {-2e-10, {0.0, kPi}},
        {2.0 + kPi, {2.0, 2.0 + kPi}},
    };
    for (const auto& c : cases) {
        Tracer tracer = traced(axial_plane(c.u0));
        ASSERT_EQ(tracer.tube_factors.size(), 2u) << c.u0;
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(tracer.tube_factors[i].u0, c.want[i], 1e-9) << c.u0;
            EXPECT_EQ(tracer.tube_factors[i].order, 1u) << c.u0;
        }
        if (std::fabs(c.u0) < 1e-9) {
            EXPECT_EQ(tracer.tube_factors[0].u0, 0.0);
            EXPECT_EQ(tracer.tube_factors[1].u0, kPi);
        }

        const auto divided = tracer.divide_tube_circles();
        ASSERT_TRUE(divided.has_value()) << c.u0;
        ASSERT_TRUE(divided->has_value()) << c.u0;
        const SectionTrace& trace = **divided;
        EXPECT_TRUE(trace.branches.empty());
        EXPECT_TRUE(trace.points.empty());
        ASSERT_EQ(trace.circles.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(trace.circles[i].kind, MeetKind::Crossing);
            const Circle& circle = geom::get<Circle>(trace.circles[i].curve);
            EXPECT_DOUBLE_EQ(circle.radius, 1.0);
            // The circle's point at θ is the torus point (u0, θ).
            for (const double theta : {0.0, 1.0, 4.0})
                testing::expect_near(circle.frame.to_world({std::cos(theta), std::sin(theta), 0.0}),
                                     kTorus.point(tracer.tube_factors[i].u0, theta), 1e-12);
        }
        // Both factors divided out: the quotient has one sign over the whole square.
        EXPECT_TRUE(tracer.section.sign_over(SignProbe::Value, 0.0, 2 * kPi, 0.0, 2 * kPi).has_value()) << c.u0;
        EXPECT_FALSE(tracer.section.flipped);
    }
}

TEST(TubeCircles, ATouchingSphereGivesOneDoubleFactorAndTheTube) {
    for (const double u0 : {0.7, 3.9, 6.0}) {
        Tracer tracer = traced(sphere_through_meridian(u0, 0.0));
        ASSERT_EQ(tracer.tube_factors.size(), 1u) << u0;
        EXPECT_NEAR(tracer.tube_factors[0].u0, u0, 1e-7);
        EXPECT_EQ(tracer.tube_factors[0].order, 2u);
        const auto divided = tracer.divide_tube_circles();
        ASSERT_TRUE(divided.has_value());
        EXPECT_FALSE(divided->has_value());
        ASSERT_TRUE(tracer.walker.tube.has_value());
        EXPECT_EQ(tracer.walker.tube->u0, tracer.tube_factors[0].u0);
        EXPECT_EQ(tracer.walker.tube->order, 2u);
        // The sphere touches the torus only there: the quotient is positive everywhere.
        EXPECT_EQ(tracer.section.sign_over(SignProbe::Value, 0.0, 2 * kPi, 0.0, 2 * kPi), true) << u0;
        EXPECT_FALSE(tracer.section.flipped);
        const auto circles = tracer.section_circles();
        ASSERT_TRUE(circles.has_value());
        ASSERT_EQ(circles->size(), 1u);
        EXPECT_EQ((*circles)[0].kind, MeetKind::Tangent);
    }
}

TEST(TubeCircles, DividedNumeratorsAgreeWithTheWalkerQuotient) {
    // A cone crossing the torus along the meridian u0 and along another curve: one simple
    // factor, whose division must leave one consistent function, of the walker quotient's sign,
    // in this turn and (through `flipped`, reversed) in the next.
    for (const double u0 : {0.7, 5.9}) {
        Tracer tracer = traced(cone_through_meridian(u0));
        ASSERT_EQ(tracer.tube_factors.size(), 1u) << u0;
        EXPECT_EQ(tracer.tube_factors[0].order, 1u);
        ASSERT_TRUE(tracer.divide_tube_circles().has_value());
        EXPECT_TRUE(tracer.section.flipped);
        int compared = 0;
        for (double u = 0.05; u < 2 * kPi; u += 0.29)
            for (double v = 0.05; v < 2 * kPi; v += 0.31) {
                const double f = tracer.walker.value(u, v).f;
                if (std::fabs(f) < 1e-3) continue;
                const auto sign = tracer.section.sign_over(SignProbe::Value, u, u, v, v);
                if (!sign) continue;
                ++compared;
                EXPECT_EQ(*sign, f > 0.0) << u0 << ": " << u << ", " << v;
                // One turn on, the divisor sin((u − u0)/2) has changed sign, and so has F.
                const double next = tracer.walker.value(u + 2 * kPi, v).f;
                EXPECT_EQ(tracer.section.sign_over(SignProbe::Value, u + 2 * kPi, u + 2 * kPi, v, v), next > 0.0);
                EXPECT_EQ(next > 0.0, f < 0.0);
            }
        EXPECT_GT(compared, 300) << u0;
    }
}

TEST(TubeCircles, ASphereThroughTwoMeridiansCrossesAlongBoth) {
    // Centred off the meridian's plane by λ on its tangent line, the sphere also holds the
    // meridian whose tangent passes through its centre, 2·atan(λ/3) away.
    Tracer tracer = traced(sphere_through_meridian(0.7, 0.6));
    ASSERT_EQ(tracer.tube_factors.size(), 2u);
    EXPECT_NEAR(tracer.tube_factors[0].u0, 0.7, 1e-7);
    EXPECT_NEAR(tracer.tube_factors[1].u0, 0.7 + 2 * std::atan(0.2), 1e-7);
    EXPECT_EQ(tracer.tube_factors[0].order, 1u);
    EXPECT_EQ(tracer.tube_factors[1].order, 1u);
}

TEST(TubeCircles, ThreeCirclesAreATangencyAlongACurve) {
    Tracer tracer = *Tracer::make(kTorus, axial_plane(0.3), kTol);
    const std::vector<TubeFactor> three{{4.0, 1}, {1.0, 2}, {2.0, 1}};
    EXPECT_EQ(tracer.keep_tube_factors(three), std::unexpected(SectionFault::TangentAlongCurve));
    EXPECT_TRUE(tracer.tube_factors.empty());
    // Two are kept, sorted by u0.
    ASSERT_TRUE(tracer.keep_tube_factors({{4.0, 1}, {1.0, 2}}).has_value());
    EXPECT_EQ(tracer.tube_factors, (std::vector<TubeFactor>{{1.0, 2}, {4.0, 1}}));
}

TEST(TubeCircles, AGroupWithoutANumberIsNoCircle) {
    // Every sample of the tube at a NaN angle is NaN: nothing shows a circle there.
    const Tracer tracer = *Tracer::make(kTorus, axial_plane(0.3), kTol);
    EXPECT_EQ(tracer.tube_circle_of({kNaN, 0.0, 0.0}), std::nullopt);
    // The real circle of the same plane is found from its group.
    const auto real = tracer.tube_circle_of({0.3 + 1e-12, -1e-12, 1e-12});
    ASSERT_TRUE(real.has_value());
    EXPECT_NEAR(real->u0, 0.3, 1e-12);
    EXPECT_EQ(real->order, 1u);
}

TEST(TubeCircles, SamplesSortByClearanceWithNaNLast) {
    // Clearances 1, 3 (a NaN side counts as the other), 2, 3; NaN on both sides goes last.
    std::vector<TubeSample> samples{{kNaN, kNaN, 0}, {1, 5, 1}, {kNaN, -3, 2}, {kNaN, kNaN, 3},
                                    {2, -7, 4},      {-3, 4, 5}, {kNaN, kNaN, 6}, {0.5, kNaN, 7}};
    sort_by_clearance(samples);
    std::vector<double> order;
    for (const TubeSample& s : samples) order.push_back(s.v);
    EXPECT_EQ(order, (std::vector<double>{2, 5, 4, 1, 7, 0, 3, 6}));
}

TEST(TubeCircles, NoneWhereNoMeridianLiesOnTheOther) {
    const Surface others[] = {
        Plane{frame({0, 0, 0.3}, {0, 0, 1}, {1, 0, 0})},
        Sphere{frame({3, 0, 0}, {0, 0, 1}, {1, 0, 0}), 1.5},
        Cylinder{frame({0.5, 0, 0}, {0, 1, 0}, {1, 0, 0}), 1.2},
    };
    for (const Surface& other : others) {
        Tracer tracer = traced(other);
        EXPECT_TRUE(tracer.tube_factors.empty()) << other.geom_kind().text();
        const auto divided = tracer.divide_tube_circles();
        ASSERT_TRUE(divided.has_value());
        EXPECT_FALSE(divided->has_value());
        EXPECT_FALSE(tracer.walker.tube.has_value());
    }
}

TEST(TubeCircles, AMeridianOfParallelPointsATolerancePlusARoundingOffIsOneTouchingCircle) {
    // A pipe standing on the end disc u = 0 of a tube of radius 0.8, its radius off the tube's
    // by the tolerance: the distance along the meridian rounds to just past the tolerance. The
    // search took it as no circle while the critical points along it were close to the section
    // (the surfaces tangent along a curve); and, split into two groups by a sample between them,
    // the one meridian came out as two.
    const Surface torus = Torus{math::Frame::world(), 3.0, 0.8};
    for (const double radius : {0.8 + 1e-7, 0.8 - 1e-7}) {
        const Surface pipe = Cylinder{math::Frame::from_z({3, 0, 0}, {0, 1, 0}).value(), radius};
        Tracer tracer = *Tracer::make(torus, pipe, kTol);
        ASSERT_TRUE(tracer.tube_circles().has_value()) << radius;
        ASSERT_EQ(tracer.tube_factors.size(), 1u) << radius;
        EXPECT_EQ(tracer.tube_factors[0].u0, 0.0) << radius;
        EXPECT_EQ(tracer.tube_factors[0].order, 2u) << radius;
        math::Meter meter;
        const auto trace = Tracer::run(*Tracer::make(torus, pipe, kTol), meter);
        ASSERT_TRUE(trace.has_value()) << radius;
        ASSERT_EQ(trace->circles.size(), 1u) << radius;
        EXPECT_EQ(trace->circles[0].kind, MeetKind::Tangent) << radius;
    }
}

}  // namespace
}  // namespace norve::geom::trace::torus
