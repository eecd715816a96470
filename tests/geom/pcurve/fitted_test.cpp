/*
 * Checks two steps: approximating a curve on a surface by a NURBS curve in (u, v), and giving an
 * existing pcurve chosen end points. Fitted results are held against the curve in space by
 * expect_lands_on, and against known values of u or v where the geometry gives them. Refusals are
 * recognised by error type or message. The meter passed along counts fitting work, so its count
 * also tells whether a fit took place.
 */
#include "geom/pcurve/fitted.h"
#include "geom/pcurve/pcurve.h"
#include "support/expect_near.h"
#include "support/geom/lands_on.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include "math/periodic.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using testing::expect_lands_on;
using testing::expect_near;
using testing::frame;

using platform::Vec2;
using platform::Vec3;

using norve::testing::numbers::kPi;
using norve::math::kTwoPi;
using norve::testing::numbers::kNaN;

const math::Frame kF = frame({1, 2, 3}, {0, 0, 1}, {1, 0, 0});

Line line_through(Vec3 origin, Vec3 direction) { return Line::make(origin, direction).value(); }

// The cone r = 1, h = 0.5 about kF, its apex at v = −1/sin h, and its ruling at u = 1.
const double kHalf = 0.5;
// The signed radius at v is 1 + v·sin h, which vanishes at v = −1/sin 0.5 ≈ −2.086. There u no
// longer follows from the point alone.
const Cone kCone{kF, 1.0, kHalf};
const double kApexV = -1.0 / std::sin(kHalf);
// At the apex any u gives the same point, so the 0 is arbitrary. These constants are initialised
// in the order they are written: kF, kCone and kApexV have to stay above this one.
const Vec3 kApex = Surface(kCone).point(0, kApexV);
const Vec3 kRuling{std::sin(kHalf) * std::cos(1.0), std::sin(kHalf) * std::sin(1.0), std::cos(kHalf)};

TEST(FittedOn, ACurveFromTheApexTakesItsStartFromTheTangent) {
    const Line ruling = line_through(kApex, kRuling);
    math::Meter meter;
    const auto pcurve = fitted_on(ruling, kCone, meter, 0, 2, 1e-7);
    ASSERT_TRUE(pcurve.has_value()) << pcurve.error().message();
    ASSERT_TRUE(std::holds_alternative<nurbs::NurbsCurve2>(*pcurve));
    const Vec2 start = pcurve->point(0);
    EXPECT_NEAR(start.y, kApexV, 1e-7);
    // The apex itself gives no u, so 1.0 has to come from the ruling's direction. The bound is
    // wider than the fit tolerance because the cone is narrow near the apex: at t = 0.5 the radius
    // is about 0.24, so 1e-7 in space can be 4e-7 in u.
    EXPECT_NEAR(start.x, 1.0, 1e-6);
    // Away from the apex u stays on the ruling.
    for (double t : {0.5, 1.0, 2.0}) EXPECT_NEAR(pcurve->point(t).x, 1.0, 1e-6) << t;
    expect_lands_on(*pcurve, ruling, kCone, 0, 2, 1e-7, "ruling from the apex");
}

TEST(FittedOn, ACurveThroughASingularPointIsRefused) {
    // The apex is at t = 0: on a grid point of [−1, 1], between grid points of [−0.7, 1.3].
    for (auto [t0, t1] : {std::pair{-1.0, 1.0}, std::pair{-0.7, 1.3}}) {
        math::Meter meter;
        const auto result = fitted_on(line_through(kApex, kRuling), kCone, meter, t0, t1, 1e-7);
        ASSERT_FALSE(result.has_value()) << t0;
        const auto* through = result.error().get_if<GeomError::ThroughSingularity>();
        ASSERT_NE(through, nullptr) << result.error().message();
        EXPECT_EQ(through->curve, GeomKind::curve(CurveKind::Line));
        EXPECT_EQ(through->surface, GeomKind::surface(SurfaceKind::Cone));
        // Both ranges have a grid step of 2/256. From −0.7 the apex is 0.7·128 = 89.6 steps away,
        // and the nearest sample misses it by 0.003, so this bound requires the point to be
        // located between samples.
        EXPECT_NEAR(through->t, 0.0, 1e-9) << t0;
    }
}

TEST(FittedOn, AnEndOnAPoleNeedsATangent) {
    // The first two control points coincide at the north pole: the derivative there is zero.
    const auto stalled = nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{1, 2, 4}, {1, 2, 4}, {2, 2, 3}}, {1, 1, 1})
                             .value();
    math::Meter meter;
    // The pole leaves u open and the zero derivative gives no direction to take it from, so the
    // fit has to refuse instead of picking a value.
    const auto result = fitted_on(stalled, Sphere{kF, 1.0}, meter, 0, 1, 1e-7);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "degenerate NURBS curve: arrives at a singular point with no tangent");
}

TEST(FittedOn, FastTurnsAreHalvedUntilTheyAreContinuous) {
    // 80 turns of a parallel: about 0.31 of a turn between grid samples, so every step is halved.
    const Cylinder cylinder{kF, 1.0};
    const Circle parallel{frame({1, 2, 4}, {0, 0, 1}, {1, 0, 0}), 1.0};
    const double t1 = 80 * kTwoPi;
    math::Meter meter;
    const auto pcurve = fitted_on(parallel, cylinder, meter, 0, t1, 1e-5);
    ASSERT_TRUE(pcurve.has_value()) << pcurve.error().message();
    // A whole turn lost or gained while unwrapping u would show here as an error of 2π, far above
    // 1e-4.
    EXPECT_NEAR(pcurve->point(t1).x - pcurve->point(0).x, t1, 1e-4);
    for (double t : {0.0, 100.0, 300.0, t1}) EXPECT_NEAR(pcurve->point(t).y, 1.0, 1e-5) << t;
    expect_lands_on(*pcurve, parallel, cylinder, 0, t1, 1e-5, "80 turns");
}

TEST(FittedOn, WindingFasterThanTheHalvingsResolveIsRefused) {
    // A chord passing 1e-13 from the cylinder's axis: u turns by half a turn there, over a
    // parameter step far below what 32 halvings of a grid step reach.
    math::Meter meter;
    // The grid step is 2.3/256 ≈ 0.009. Halved 32 times it is about 2e-12, still some twenty times
    // the 1e-13 gap to the axis, so u can change by almost half a turn within one step.
    const auto result =
        fitted_on(line_through({1, 2 + 1e-13, 3.5}, {1, 0, 0}), Cylinder{kF, 1.0}, meter, -1.0, 1.3, 1e-7);
    ASSERT_FALSE(result.has_value());
    // The digits of the fraction depend on rounding, so only the text before and after them is
    // compared.
    const std::string message = result.error().message();
    const std::string head = "degenerate line curve: winds 0.";
    const std::string tail =
        " of a turn around the axis between two of 256 samples halved 32 times: faster than the pcurve sampling "
        "resolves";
    EXPECT_EQ(message.substr(0, head.size()), head) << message;
    ASSERT_GE(message.size(), tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail) << message;
}

TEST(FittedOn, PassingNearAPoleStaysOnTheCurve) {
    // A great circle whose plane misses the poles of a unit sphere by 1e-5.
    const Sphere sphere{kF, 1.0};
    const double tilt = 1e-5;
    // The circle's x axis points almost at the pole, so t = 0 is its nearest point and [−1, 1]
    // spans it evenly. The circle crosses from x < 1 to x > 1 there, which is why u differs by
    // about π between the ends.
    const Circle near_pole{
        frame(kF.origin(), {0, std::cos(tilt), std::sin(tilt)}, {0, -std::sin(tilt), std::cos(tilt)}), 1.0};
    math::Meter meter;
    const auto pcurve = fitted_on(near_pole, sphere, meter, -1.0, 1.0, 1e-7);
    ASSERT_TRUE(pcurve.has_value()) << pcurve.error().message();
    expect_lands_on(*pcurve, near_pole, sphere, -1.0, 1.0, 1e-7, "near the pole");
    // u turns by half a turn across the pole.
    EXPECT_NEAR(std::fabs(pcurve->point(1.0).x - pcurve->point(-1.0).x), kPi, 1e-3);
}

TEST(FittedOn, CurvesOnANurbsSurface) {
    // A bilinear patch that is a saddle: z = (2u − 1)(2v − 1)/4 over the unit square.
    const auto saddle = nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, {0, 0, 1, 1}},
                                                  {{0, 0, 0.25}, {0, 1, -0.25}, {1, 0, -0.25}, {1, 1, 0.25}},
                                                  {1, 1, 1, 1})
                            .value();
    // Its rulings are lines; the diagonal u = v is the parabola z = (2u − 1)²/4.
    const auto diagonal = nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{0, 0, 0.25}, {0.5, 0.5, -0.25}, {1, 1, 0.25}},
                                                  {1, 1, 1})
                              .value();
    struct Case {
        const char* name;
        Curve curve;
        double t0, t1;
    };
    // At u = 0.2 the saddle gives z = −0.6·(2v − 1)/4 = 0.15 − 0.3v, the line of the first case.
    // Both curves are straight in (u, v), yet the expected result is a NURBS curve and not a
    // Line2.
    const Case cases[] = {
        {"ruling", line_through({0.2, 0, 0.15}, {0, 1, -0.3}), 0.1, 0.9},
        {"diagonal", diagonal, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const auto pcurve = pcurve_on(c.curve, c.t0, c.t1, saddle, {1e-7, 1e-9}, meter);
        ASSERT_TRUE(pcurve.has_value()) << c.name << ": " << pcurve.error().message();
        EXPECT_EQ(pcurve->kind(), Curve2Kind::Nurbs) << c.name;
        expect_lands_on(*pcurve, c.curve, saddle, c.t0, c.t1, 1e-7, c.name);
    }
}

TEST(PcurveEndingOn, LinesBecomeStraightDegreeOneCurves) {
    const Curve2 line = Line2{{1, 2}, {0.6, 0.8}};
    struct Case {
        std::optional<Vec2> start, end;
        std::vector<Vec2> points;
    };
    // An absent end takes the line's own point: at t = 3 that is (1 + 1.8, 2 + 2.4) = (2.8, 4.4).
    // A given end replaces it however far off it is: the line at t = −2 is at (−0.2, 0.4), yet
    // (0.5, 0.5) becomes the start despite the tolerance of 1e-7.
    const Case cases[] = {
        {Vec2{0.5, 0.5}, Vec2{3, 4}, {{0.5, 0.5}, {3, 4}}},
        {Vec2{0.5, 0.5}, std::nullopt, {{0.5, 0.5}, {1 + 0.6 * 3, 2 + 0.8 * 3}}},
        {std::nullopt, std::nullopt, {{1 + 0.6 * -2, 2 + 0.8 * -2}, {1 + 0.6 * 3, 2 + 0.8 * 3}}},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const auto pinned = pcurve_ending_on(line, c.start, c.end, Plane{kF}, meter, -2, 3, 1e-7);
        ASSERT_TRUE(pinned.has_value()) << pinned.error().message();
        const auto& n = std::get<nurbs::NurbsCurve2>(*pinned);
        EXPECT_EQ(n.degree(), 1u);
        EXPECT_EQ(n.knots(), (std::vector<double>{-2, -2, 3, 3}));
        EXPECT_EQ(n.weights(), (std::vector<double>{1, 1}));
        ASSERT_EQ(n.control_points().size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) expect_near(n.control_points()[i], c.points[i], 1e-15, "end");
        EXPECT_EQ(meter.count(), 0u);
    }
}

TEST(PcurveEndingOn, AClampedNurbsOverTheRangeKeepsItsKnotsAndWeights) {
    const auto cubic = nurbs::NurbsCurve2::make(3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1},
                                                {{0, 0}, {1, 2}, {2, -1}, {3, 1}, {4, 0}}, {1, 2, 1, 0.5, 1})
                           .value();
    math::Meter meter;
    // A clamped curve starts and ends on its outer control points, so replacing those two sets the
    // ends and leaves the knots, weights and inner points alone. The end weights are 1, so
    // evaluating at 0 and 1 returns the given points exactly.
    const auto pinned = pcurve_ending_on(cubic, Vec2{-0.5, 0.1}, Vec2{4.2, 0.3}, Plane{kF}, meter, 0, 1, 1e-7);
    ASSERT_TRUE(pinned.has_value()) << pinned.error().message();
    const auto& n = std::get<nurbs::NurbsCurve2>(*pinned);
    EXPECT_EQ(n.knots(), cubic.knots());
    EXPECT_EQ(n.weights(), cubic.weights());
    EXPECT_EQ(n.control_points(), (std::vector<Vec2>{{-0.5, 0.1}, {1, 2}, {2, -1}, {3, 1}, {4.2, 0.3}}));
    EXPECT_EQ(Curve2(n).point(0), (Vec2{-0.5, 0.1}));
    EXPECT_EQ(Curve2(n).point(1), (Vec2{4.2, 0.3}));
    EXPECT_EQ(meter.count(), 0u);
}

TEST(PcurveEndingOn, OtherPcurvesAreRefittedFirst) {
    const auto cubic = nurbs::NurbsCurve2::make(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {1, 2}, {2, -1}, {3, 1}},
                                                {1, 1, 1, 1})
                           .value();
    struct Case {
        const char* name;
        Curve2 pcurve;
        double t0, t1;
    };
    const Case cases[] = {
        {"circle", Circle2{math::Frame2::make({1, 1}, {1, 0}, false).value(), 2.0}, 0.5, 2.5},
        {"NURBS over a shorter range", cubic, 0.25, 0.75},
    };
    for (const Case& c : cases) {
        // The ends move by 1e-9, a hundredth of the tolerance: enough to tell them from the
        // curve's own ends by exact comparison, and small enough for the result to stay within
        // 1e-7.
        const Vec2 start = c.pcurve.point(c.t0) + Vec2{1e-9, 0}, end = c.pcurve.point(c.t1) + Vec2{0, -1e-9};
        math::Meter meter;
        const auto pinned = pcurve_ending_on(c.pcurve, start, end, Plane{kF}, meter, c.t0, c.t1, 1e-7);
        ASSERT_TRUE(pinned.has_value()) << c.name << ": " << pinned.error().message();
        const auto& n = std::get<nurbs::NurbsCurve2>(*pinned);
        EXPECT_EQ(n.degree(), 5u) << c.name;
        EXPECT_EQ(n.domain_start(), c.t0) << c.name;
        EXPECT_EQ(n.domain_end(), c.t1) << c.name;
        EXPECT_EQ(n.control_points().front(), start) << c.name;
        EXPECT_EQ(n.control_points().back(), end) << c.name;
        EXPECT_GT(meter.count(), 0u) << c.name;
        for (int i = 0; i <= 16; ++i) {
            const double t = c.t0 + (c.t1 - c.t0) * i / 16;
            EXPECT_LE((Curve2(n).point(t) - c.pcurve.point(t)).norm(), 1e-7) << c.name << " t " << t;
        }
    }
}

TEST(PcurveEndingOn, Refusals) {
    const Curve2 line = Line2{{1, 2}, {0.6, 0.8}};
    math::Meter meter;
    // The NaN end becomes the first control point, and the refusal comes from building the NURBS
    // curve, hence its wording.
    const auto bad_end = pcurve_ending_on(line, Vec2{kNaN, 0}, std::nullopt, Plane{kF}, meter, 0, 1, 1e-7);
    ASSERT_FALSE(bad_end.has_value());
    EXPECT_EQ(bad_end.error().message(), "degenerate NURBS pcurve: control point 0 is not finite");

    // With a budget of 0 the meter stops the fit that a circle needs. A line would not do for this
    // check, since it is built without charging the meter.
    math::Meter stopped(0);
    const Curve2 circle = Circle2{math::Frame2::identity(), 1.0};
    const auto interrupted = pcurve_ending_on(circle, std::nullopt, std::nullopt, Plane{kF}, stopped, 0, 1, 1e-7);
    ASSERT_FALSE(interrupted.has_value());
    EXPECT_TRUE(interrupted.error().is<GeomError::Interrupted>()) << interrupted.error().message();

    const auto bad_tolerance = pcurve_ending_on(circle, std::nullopt, std::nullopt, Plane{kF}, meter, 0, 1, -1);
    ASSERT_FALSE(bad_tolerance.has_value());
    EXPECT_TRUE(bad_tolerance.error().is<GeomError::Fit>()) << bad_tolerance.error().message();
}

}  // namespace
}  // namespace norve::geom
