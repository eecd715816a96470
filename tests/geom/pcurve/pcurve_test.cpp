/*
 * Checks that pcurve_on finds a curve's image in a surface's (u, v) parameters at the same t as
 * the curve in space. The tests follow its order of work: the tolerance is judged first, then the
 * range, then samples of the curve against the surface, and then a pcurve is built, either exactly
 * or by a fit. An exact line is recognised by its kind and an unused meter, a fit by its degree of
 * 5 and a meter that counted work. The last tests cover the helpers for angles and ellipse axes.
 */
#include "geom/pcurve/pcurve.h"
#include "geom/region/chord_memo.h"
#include "support/expect_near.h"
#include "support/geom/lands_on.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include "math/periodic.h"
#include "platform/ieee.h"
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
using norve::platform::kInf;
using norve::testing::numbers::kNaN;

const math::Tolerance kTol{1e-7, 1e-9};
// World axes at a shifted origin, so that expected parameters read plainly.
const math::Frame kF = frame({1, 2, 3}, {0, 0, 1}, {1, 0, 0});
// A rigid motion under which every pcurve stays the same.
const math::Isometry kMotion({0.2 / 1.0, -0.3, 0.5, std::sqrt(1 - 0.04 - 0.09 - 0.25)}, {4, -1, 2.5});

Line line_through(Vec3 origin, Vec3 direction) { return Line::make(origin, direction).value(); }

// ASSERT_NE returns from this helper only, so after a wrong kind the caller still runs its other
// checks. Both coordinates are compared modulo 2π, even where v is a length; a v that is off by 2π
// there is left to expect_lands_on.
void expect_same_line(const Curve2& got, const Line2& expected, const std::string& what) {
    const auto* line = std::get_if<Line2>(&got);
    ASSERT_NE(line, nullptr) << what << ": kind " << int(got.kind());
    // Parameters may differ by whole turns.
    EXPECT_NEAR(std::remainder(line->origin.x - expected.origin.x, kTwoPi), 0.0, 1e-12) << what << " u";
    EXPECT_NEAR(std::remainder(line->origin.y - expected.origin.y, kTwoPi), 0.0, 1e-12) << what << " v";
    expect_near(line->direction, expected.direction, 1e-12, what + " direction");
}

// The expected line has to agree in t and not just as a set of points: its point at t is origin +
// t·direction, so a curve running the other way needs a negated direction.
struct LineCase {
    const char* name;
    Surface surface;
    Curve curve;
    double t0, t1;
    Line2 expected;
};

// Rulings, parallels and meridians: exact lines in (u, v), unchanged by a rigid motion of the pair.
TEST(PcurveOn, StandardPositionsGiveExactLines) {
    // The cone's signed radius 1 + v·sin h is about 1.959 at v = 2 but −0.918 at v = −4. Below the
    // apex the circle of radius 0.918 therefore starts half a turn round, and its expected u is π
    // where the one above has 0.
    const double h = 0.5, sh = std::sin(h), ch = std::cos(h);
    const Vec3 o = kF.origin();
    auto cone_point = [&](double u, double v) { return Surface(Cone{kF, 1.0, h}).point(u, v); };
    const double e1 = std::cos(1.0), s1 = std::sin(1.0);
    // The same circle through the poles appears twice. Over [−π/2, π/2] its middle, t = 0, is at u
    // = 0, v = 0, and v equals t. Over [0, 2π] the middle, t = π, is at u = π, v = 0, so v is π −
    // t and runs past both poles while u stays fixed. The latitude cases sit at height 1 on a
    // radius of 2, so v = asin(1/2) = π/6.
    const LineCase cases[] = {
        {"plane line", Plane{kF}, line_through({2, 5, 3}, {0.6, 0.8, 0}), -1, 2, {{1, 3}, {0.6, 0.8}}},
        {"cylinder ruling down", Cylinder{kF, 2.0}, line_through({3, 2, 8}, {0, 0, -1}), 0, 3, {{0, 5}, {0, -1}}},
        {"cylinder ruling up", Cylinder{kF, 2.0}, line_through({1, 4, 0}, {0, 0, 1}), 0, 3,
         {{kPi / 2, -3}, {0, 1}}},
        {"cylinder parallel", Cylinder{kF, 2.0}, Circle{frame({1, 2, 7}, {0, 0, 1}, {0, 1, 0}), 2.0}, 0, kTwoPi,
         {{kPi / 2, 4}, {1, 0}}},
        {"cylinder parallel facing down", Cylinder{kF, 2.0}, Circle{frame({1, 2, 7}, {0, 0, -1}, {1, 0, 0}), 2.0},
         0, 4, {{0, 4}, {-1, 0}}},
        {"elliptic cylinder ruling", EllipticCylinder{kF, 3.0, 1.5},
         line_through({1 + 3 * e1, 2 + 1.5 * s1, 3}, {0, 0, 1}), -2, 2, {{1, 0}, {0, 1}}},
        {"elliptic cylinder parallel", EllipticCylinder{kF, 3.0, 1.5},
         Ellipse{frame({1, 2, 5}, {0, 0, 1}, {-1, 0, 0}), 3.0, 1.5}, 0, kTwoPi, {{kPi, 2}, {1, 0}}},
        {"cone ruling above the apex", Cone{kF, 1.0, h}, line_through(cone_point(0, 1), {sh, 0, ch}), -1, 1,
         {{0, 1}, {0, 1}}},
        {"cone ruling below the apex", Cone{kF, 1.0, h}, line_through(cone_point(0, -4), {-sh, 0, -ch}), 0, 1,
         {{0, -4}, {0, -1}}},
        {"cone circle above the apex", Cone{kF, 1.0, h},
         Circle{frame(o + Vec3{0, 0, 2 * ch}, {0, 0, 1}, {1, 0, 0}), 1 + 2 * sh}, 0, kTwoPi, {{0, 2}, {1, 0}}},
        {"cone circle below the apex", Cone{kF, 1.0, h},
         Circle{frame(o + Vec3{0, 0, -4 * ch}, {0, 0, 1}, {1, 0, 0}), 4 * sh - 1}, 0, kTwoPi, {{kPi, -4}, {1, 0}}},
        {"sphere latitude", Sphere{kF, 2.0}, Circle{frame({1, 2, 4}, {0, 0, 1}, {1, 0, 0}), std::sqrt(3.0)}, 0,
         kTwoPi, {{0, kPi / 6}, {1, 0}}},
        {"sphere latitude facing down", Sphere{kF, 2.0},
         Circle{frame({1, 2, 4}, {0, 0, -1}, {1, 0, 0}), std::sqrt(3.0)}, 0, kTwoPi, {{0, kPi / 6}, {-1, 0}}},
        {"sphere great circle through the poles", Sphere{kF, 2.0}, Circle{frame(o, {0, -1, 0}, {1, 0, 0}), 2.0}, 0,
         kTwoPi, {{kPi, kPi}, {0, -1}}},
        {"sphere meridian arc", Sphere{kF, 2.0}, Circle{frame(o, {0, -1, 0}, {1, 0, 0}), 2.0}, -kPi / 2, kPi / 2,
         {{0, 0}, {0, 1}}},
        {"torus outer equator", Torus{kF, 3.0, 1.0}, Circle{frame(o, {0, 0, 1}, {0, 1, 0}), 4.0}, 0, kTwoPi,
         {{kPi / 2, 0}, {1, 0}}},
        {"torus top", Torus{kF, 3.0, 1.0}, Circle{frame({1, 2, 4}, {0, 0, 1}, {1, 0, 0}), 3.0}, 0, kTwoPi,
         {{0, kPi / 2}, {1, 0}}},
        {"torus inner equator", Torus{kF, 3.0, 1.0}, Circle{frame(o, {0, 0, 1}, {1, 0, 0}), 2.0}, 0, kTwoPi,
         {{0, kPi}, {1, 0}}},
        {"torus tube circle", Torus{kF, 3.0, 1.0}, Circle{frame({4, 2, 3}, {0, -1, 0}, {1, 0, 0}), 1.0}, 0, kTwoPi,
         {{0, 0}, {0, 1}}},
    };
    for (const LineCase& c : cases) {
        for (bool moved : {false, true}) {
            // Curve and surface move together, so the expected (u, v) line is unchanged. A result
            // that leaned on the world axes would fail in the moved pass only.
            const Surface surface = moved ? c.surface.transformed(kMotion) : c.surface;
            const Curve curve = moved ? c.curve.transformed(kMotion) : c.curve;
            const std::string what = std::string(c.name) + (moved ? " (moved)" : "");
            math::Meter meter;
            const auto pcurve = pcurve_on(curve, c.t0, c.t1, surface, kTol, meter);
            ASSERT_TRUE(pcurve.has_value()) << what << ": " << pcurve.error().message();
            expect_same_line(*pcurve, c.expected, what);
            expect_lands_on(*pcurve, curve, surface, c.t0, c.t1, 1e-9, what);
            EXPECT_EQ(meter.count(), 0u) << what;
        }
    }
}

TEST(PcurveOn, GreatCircleThroughThePolesKeepsItsMiddleWithinHalfATurn) {
    const Sphere sphere{kF, 2.0};
    const math::Frame through_poles = frame(kF.origin(), {1, 1, 0}, {0, 0, 1});
    // Along such a circle v can be written as π/2 − t, which grows without bound. In the last
    // range the middle is t = −8.25, where that gives about 9.82, so whole turns have to come off:
    // 9.82 − 4π ≈ −2.75 is within the half turn checked below.
    for (auto [t0, t1] : {std::pair{0.0, kTwoPi}, std::pair{3.0, 3.0 + kTwoPi}, std::pair{-9.0, -7.5}}) {
        math::Meter meter;
        const Circle circle{through_poles, 2.0};
        const auto pcurve = pcurve_on(circle, t0, t1, sphere, kTol, meter);
        ASSERT_TRUE(pcurve.has_value()) << t0;
        ASSERT_TRUE(std::holds_alternative<Line2>(*pcurve)) << t0;
        const double mid = pcurve->point((t0 + t1) / 2).y;
        EXPECT_GE(mid, -kPi) << t0;
        EXPECT_LE(mid, kPi) << t0;
        expect_lands_on(*pcurve, circle, sphere, t0, t1, 1e-9, "great circle");
    }
}

TEST(PcurveOn, PlanarConicsKeepTheirParameter) {
    struct Case {
        const char* name;
        Curve curve;
        Curve2 expected;
    };
    // Centres become relative to kF: (2, 2, 3) − (1, 2, 3) leaves (1, 0) in the plane. A circle
    // whose normal is −z runs clockwise there, which the true passed to Frame2::make expresses;
    // with false the points would agree only at t = 0 and π.
    const Case cases[] = {
        {"circle", Circle{frame({2, 2, 3}, {0, 0, 1}, {0, 1, 0}), 2.0},
         Circle2{math::Frame2::make({1, 0}, {0, 1}, false).value(), 2.0}},
        {"circle facing down", Circle{frame({2, 2, 3}, {0, 0, -1}, {1, 0, 0}), 2.0},
         Circle2{math::Frame2::make({1, 0}, {1, 0}, true).value(), 2.0}},
        {"ellipse", Ellipse{frame({1, 2, 3}, {0, 0, 1}, {1, 1, 0}), 3.0, 1.0},
         Ellipse2{math::Frame2::make({0, 0}, {1, 1}, false).value(), 3.0, 1.0}},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const auto pcurve = pcurve_on(c.curve, 0, kTwoPi, Plane{kF}, kTol, meter);
        ASSERT_TRUE(pcurve.has_value()) << c.name;
        ASSERT_EQ(pcurve->kind(), c.expected.kind()) << c.name;
        for (double t : {0.0, 1.0, 2.5, 4.0}) expect_near(pcurve->point(t), c.expected.point(t), 1e-12, c.name);
        expect_lands_on(*pcurve, c.curve, Plane{kF}, 0, kTwoPi, 1e-12, c.name);
    }
}

TEST(PcurveOn, NurbsInAPlaneMapsItsControlPoints) {
    // A degree-1 curve with a spike that rises between the first two check samples: it passes.
    const double a = 0.5 / 256, b = 1.0 / 256;
    // The samples at 0 and 1/256 fall on the feet of the spike at z = 3, while its top at 0.5/256
    // is at z = 4. Both a and b are powers of two, so subtracting the origin from 1 + a gives back
    // a exactly and the control points can be compared with EXPECT_EQ.
    const auto nurbs = nurbs::NurbsCurve::make(1, {0, 0, a, b, 1, 1}, {{1, 2, 3}, {1 + a, 2, 4}, {1 + b, 2, 3}, {2, 3, 3}},
                                               {1, 1, 1, 1})
                           .value();
    math::Meter meter;
    const auto pcurve = pcurve_on(nurbs, 0, 1, Plane{kF}, kTol, meter);
    ASSERT_TRUE(pcurve.has_value()) << pcurve.error().message();
    const auto* mapped = std::get_if<nurbs::NurbsCurve2>(&*pcurve);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->knots(), nurbs.knots());
    EXPECT_EQ(mapped->weights(), nurbs.weights());
    EXPECT_EQ(mapped->control_points(), (std::vector<Vec2>{{0, 0}, {a, 0}, {b, 0}, {1, 1}}));
}

TEST(PcurveOn, CurvesOutOfStandardPositionAreFitted) {
    const double delta = 1e-3;
    struct Case {
        const char* name;
        Surface surface;
        Curve curve;
        double t0, t1;
        math::Tolerance tolerance;
    };
    // The off-axis arc is about delta·|cos t| away from the cylinder, at most 1e-3·0.02 = 2e-5
    // here and within its 1e-4; near t = 0 it would be 1e-3. The last case is a true parallel of
    // the cone at v = 0, but it comes as an Ellipse with equal semi-axes, and the test expects a
    // fit for it.
    const Case cases[] = {
        // Tilted by 1e-8 against the plane, more than the angular tolerance, yet within 1e-7 over its length.
        {"short tilted line", Plane{kF}, line_through({1, 2, 3}, {1, 0, 1e-8}), 0, 1, kTol},
        // Centred off the axis by more than the linear tolerance; only the arc near ±90° is on it.
        {"off-axis arc", Cylinder{kF, 1.0}, Circle{frame({1 + delta, 2, 3}, {0, 0, 1}, {1, 0, 0}), 1.0},
         kPi / 2 - 0.02, kPi / 2 + 0.02, {1e-4, 1e-9}},
        {"oblique ellipse", Cylinder{kF, 1.0}, Ellipse{frame({1, 2, 3}, {1, 0, 1}, {1, 0, -1}), std::sqrt(2.0), 1.0},
         0, kTwoPi, kTol},
        {"villarceau circle", Torus{kF, 3.0, 1.0},
         Circle{frame({1, 3, 3}, {-1.0 / 3, 0, std::sqrt(8.0) / 3}, {std::sqrt(8.0) / 3, 0, 1.0 / 3}), 3.0}, 0,
         kTwoPi, kTol},
        {"circle on a cone's nappe", Cone{kF, 1.0, 0.5},
         Ellipse{frame({1, 2, 3}, {0, 0, 1}, {1, 0, 0}), 1.0, 1.0}, 0, kTwoPi, kTol},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const auto pcurve = pcurve_on(c.curve, c.t0, c.t1, c.surface, c.tolerance, meter);
        ASSERT_TRUE(pcurve.has_value()) << c.name << ": " << pcurve.error().message();
        const auto* fitted = std::get_if<nurbs::NurbsCurve2>(&*pcurve);
        ASSERT_NE(fitted, nullptr) << c.name;
        EXPECT_EQ(fitted->degree(), 5u) << c.name;
        EXPECT_GT(meter.count(), 0u) << c.name;
        expect_lands_on(*pcurve, c.curve, c.surface, c.t0, c.t1, c.tolerance.linear, c.name);
    }
}

TEST(PcurveOn, ATorusFitIsContinuousInBothParameters) {
    const Torus torus{kF, 3.0, 1.0};
    const Circle villarceau{frame({1, 3, 3}, {-1.0 / 3, 0, std::sqrt(8.0) / 3}, {std::sqrt(8.0) / 3, 0, 1.0 / 3}), 3.0};
    math::Meter meter;
    const auto pcurve = pcurve_on(villarceau, 0, kTwoPi, torus, kTol, meter);
    ASSERT_TRUE(pcurve.has_value()) << pcurve.error().message();
    const Vec2 change = pcurve->point(kTwoPi) - pcurve->point(0);
    EXPECT_NEAR(std::fabs(change.x), kTwoPi, 1e-6);
    EXPECT_NEAR(std::fabs(change.y), kTwoPi, 1e-6);
    for (int i = 0; i < 256; ++i) {
        const Vec2 step = pcurve->point(kTwoPi * (i + 1) / 256) - pcurve->point(kTwoPi * i / 256);
        // This circle goes once round in u and once in v, so the mean step is 2π·√2/256 ≈ 0.035.
        // The bound of 0.2 allows for uneven speed, while a missed unwrapping would jump by about
        // 2π.
        EXPECT_LT(step.norm(), 0.2) << i;
    }
}

TEST(PcurveOn, RefusesToleranceBeforeRangeAndRangeBeforeTheCheck) {
    const Line line = line_through({1, 2, 3}, {1, 0, 0});
    const math::Tolerance bad[] = {{0, 1e-9}, {-1e-7, 1e-9}, {1e-7, 0}, {kNaN, 1e-9}, {1e-7, kInf}};
    for (const math::Tolerance& t : bad) {
        math::Meter meter;
        // The range [1, 1] is empty as well, so an InvalidTolerance error shows which check comes
        // first.
        const auto result = pcurve_on(line, 1, 1, Plane{kF}, t, meter);
        ASSERT_FALSE(result.has_value());
        ASSERT_TRUE(result.error().is<GeomError::InvalidTolerance>()) << t.debug_text();
        EXPECT_EQ(result.error().message(), "tolerance " + t.debug_text() + " is not finite and positive");
    }
    math::Meter meter;
    // 5e-324 is the smallest positive double: a tolerance has to be finite and above zero, with no
    // other lower limit. The line can meet it because its z is exactly 3.
    EXPECT_TRUE(pcurve_on(line, 0, 1, Plane{kF}, {5e-324, 5e-324}, meter).has_value());

    struct Range {
        double t0, t1;
        const char* text;
    };
    const Range ranges[] = {
        {0, 0, "[0, 0]"}, {2, 1, "[2, 1]"}, {0, kInf, "[0, inf]"}, {-kInf, 0, "[-inf, 0]"}, {kNaN, 1, "[NaN, 1]"},
    };
    for (const Range& r : ranges) {
        // The circle is nowhere near the sphere: the range is refused before the curve is sampled.
        const auto result =
            pcurve_on(Circle{kF, 1.0}, r.t0, r.t1, Sphere{frame({9, 9, 9}, {0, 0, 1}, {1, 0, 0}), 1.0}, kTol, meter);
        ASSERT_FALSE(result.has_value()) << r.text;
        EXPECT_EQ(result.error().message(),
                  std::string("degenerate circle curve: a pcurve needs a bounded range of positive length, not ") +
                      r.text);
    }
}

TEST(PcurveOn, ReportsTheFirstSampleOffTheSurface) {
    // Rises by 1e-3 per unit: the first of the 257 samples beyond 1e-4 is j = 26.
    const Line line = line_through({1, 2, 3}, {1, 0, 1e-3});
    math::Meter meter;
    const auto result = pcurve_on(line, 0, 1, Plane{kF}, {1e-4, 1e-9}, meter);
    ASSERT_FALSE(result.has_value());
    const auto* off = result.error().get_if<GeomError::NotOnSurface>();
    ASSERT_NE(off, nullptr) << result.error().message();
    EXPECT_EQ(off->curve, GeomKind::curve(CurveKind::Line));
    EXPECT_EQ(off->surface, GeomKind::surface(SurfaceKind::Plane));
    // Sample 25 is 25/256·1e-3 ≈ 9.77e-5 off and passes; sample 26 is about 1.016e-4 off and does
    // not. 26/256 is exact in a double, so t is compared for equality.
    EXPECT_EQ(off->t, 26.0 / 256.0);
    EXPECT_NEAR(off->distance, 26.0 / 256.0 * 1e-3, 1e-9);

    // A point far from every sample of a NURBS surface is measured by its projection.
    const auto patch = nurbs::NurbsSurface::make({1, 1}, {std::vector<double>{0, 0, 1, 1}, {0, 0, 1, 1}},
                                                 {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 1, 1, 1})
                           .value();
    const auto lifted = pcurve_on(line_through({0.5, 0.5, 2}, {1, 0, 0}), -0.25, 0.25, patch, kTol, meter);
    ASSERT_FALSE(lifted.has_value());
    const auto* above = lifted.error().get_if<GeomError::NotOnSurface>();
    ASSERT_NE(above, nullptr) << lifted.error().message();
    EXPECT_EQ(above->t, -0.25);
    EXPECT_NEAR(above->distance, 2.0, 1e-9);
}

// Under a chord memo a circle is checked at points from the memo's cosines and sines, with the
// bits of its own points: the first sample off the surface and its distance are the same as
// without one, circles of one range share one table, and a circle on the surface gets the same
// pcurve.
TEST(PcurveOn, CirclesCheckedUnderAChordMemoMeasureTheirOwnPoints) {
    const Surface cylinder = Cylinder{math::Frame::world(), 1.0};
    // A shift s takes the points off the cylinder by about s·|cos t|. At t = 1.2 that is 1.1e-5
    // and 1.8e-5 for the two shifts used, both within the tolerance of 2e-5. It is first exceeded
    // near t = 2.30 and t = 1.98, well inside the range.
    const auto off_by = [](double shift) { return Circle{frame({shift, 0, 0.5}, {0, 0, 1}, {1, 0, 0}), 1.0}; };
    const Curve on = Circle{frame({0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}), 1.0};
    const std::vector<Curve> circles = {off_by(3e-5), off_by(5e-5), on};
    math::Meter meter;
    const auto check_each = [&] {
        std::vector<PcurveResult> out;
        for (const Curve& c : circles) out.push_back(pcurve_on(c, 1.2, 6.0, cylinder, {2e-5, 1e-9}, meter));
        return out;
    };
    const std::vector<PcurveResult> want = check_each();
    // The memo is in force from here to the end of the test, so the pass that fills want has to
    // stay above this line.
    const region::ChordMemo::Scope scope;
    const std::vector<PcurveResult> got = check_each();
    // One table serves three circles with different centres, because they share the range [1.2,
    // 6.0].
    EXPECT_EQ(region::ChordMemo::current()->tables(), 1u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_FALSE(want[i].has_value());
        ASSERT_FALSE(got[i].has_value());
        const auto* a = want[i].error().get_if<GeomError::NotOnSurface>();
        const auto* b = got[i].error().get_if<GeomError::NotOnSurface>();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_GT(a->t, 1.2) << i;  // not the first sample
        // The bits are compared because EXPECT_EQ on doubles takes 0 and −0 as equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(b->t), std::bit_cast<std::uint64_t>(a->t)) << i;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(b->distance), std::bit_cast<std::uint64_t>(a->distance)) << i;
    }
    ASSERT_TRUE(want[2].has_value()) << want[2].error().message();
    ASSERT_TRUE(got[2].has_value()) << got[2].error().message();
    EXPECT_EQ(*got[2], *want[2]);
}

TEST(PcurveOn, BuilderRefusals) {
    struct Case {
        const char* name;
        Surface surface;
        Curve curve;
        double t0, t1;
        math::Tolerance tolerance;
        std::string message;
    };
    // The tolerances let unusual inputs reach the step that builds the pcurve. An angular
    // tolerance of 2 exceeds π/2, so even a line along the normal counts as parallel to the plane,
    // and its range of 1e-9 keeps it within the linear 1e-7. With a half-angle of 1e-14 the
    // vertical line strays from the cone by only about 1e-14, but its direction has no radial part
    // to take u from.
    const Case cases[] = {
        {"line along the normal", Plane{kF}, line_through({1, 2, 3}, {0, 0, 1}), 0, 1e-9, {1e-7, 2.0},
         "degenerate line curve: the line is perpendicular to the plane"},
        {"point circle seen edge on", Plane{kF}, Circle{frame({1, 2, 3}, {1, 0, 0}, {0, 0, 1}), 0.0}, 0, 1,
         {1e-7, 2.0}, "degenerate circle curve: conic axes in the plane: ZeroAxis"},
        {"flat cone", Cone{kF, 1.0, 0.0}, line_through({2, 2, 3}, {0, 0, 1}), 0, 1, kTol,
         "degenerate cone surface: a cone's half-angle is in (0, π/2), not 0"},
        {"ruling along the axis", Cone{kF, 1.0, 1e-14}, line_through({2, 2, 3}, {0, 0, 1}), 0, 1, kTol,
         "degenerate line curve: the ruling has no radial direction"},
    };
    for (const Case& c : cases) {
        math::Meter meter;
        const auto result = pcurve_on(c.curve, c.t0, c.t1, c.surface, c.tolerance, meter);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().message(), c.message) << c.name;
    }
}

TEST(PcurveOn, AStoppedMeterEndsTheFitAsAnInterruption) {
    math::Meter meter(0);
    // The tilt of 1e-8 exceeds the angular tolerance of 1e-9, which sends the line to the fit. A
    // line lying exactly in the plane would not touch the meter.
    const auto result = pcurve_on(line_through({1, 2, 3}, {1, 0, 1e-8}), 0, 1, Plane{kF}, kTol, meter);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is<GeomError::Interrupted>()) << result.error().message();
}

TEST(PcurveHelpers, LineAngleIgnoresTheSense) {
    struct Case {
        Vec3 a, b;
        double angle;
    };
    const Case cases[] = {
        {{1, 0, 0}, {2, 0, 0}, 0},          {{1, 0, 0}, {-3, 0, 0}, 0},
        {{1, 0, 0}, {0, 0, 5}, kPi / 2},    {{1, 0, 0}, {-1, 1, 0}, kPi / 4},
    };
    // The last pair is 135° apart as vectors but 45° apart as lines, hence π/4; results stay
    // within [0, π/2].
    for (const Case& c : cases) EXPECT_NEAR(line_angle(c.a, c.b), c.angle, 1e-15);
    EXPECT_TRUE(perpendicular_axes({1, 0, 0}, {0, 1, 1e-10}, 1e-9));
    EXPECT_FALSE(perpendicular_axes({1, 0, 0}, {1e-8, 1, 0}, 1e-9));
}

TEST(PcurveHelpers, PrincipalAxesOfConjugateDiameters) {
    struct Case {
        Vec2 p, q;
        PrincipalAxes axes;
    };
    const double phi = 0.3, c = std::cos(phi), s = std::sin(phi);
    // p and q span the ellipse cos θ·p + sin θ·q. The sign of the minor axis carries the sense:
    // with q = (0, −1) the ellipse runs clockwise and minor is −1. In the third case q is the
    // longer one, so the major axis lies along it, with the angle given as 0 and not π.
    const Case cases[] = {
        {{2, 0}, {0, 1}, {2, 1, 0}},
        {{2, 0}, {0, -1}, {2, -1, 0}},
        {{0, 1}, {-2, 0}, {2, 1, 0}},
        {{3 * c, 3 * s}, {-s, c}, {3, 1, phi}},
    };
    for (const Case& k : cases) {
        const PrincipalAxes a = principal_axes(k.p, k.q);
        EXPECT_NEAR(a.major, k.axes.major, 1e-12);
        EXPECT_NEAR(a.minor, k.axes.minor, 1e-12);
        EXPECT_NEAR(a.angle, k.axes.angle, 1e-12);
    }
    // Conjugate diameters that are not perpendicular: the semi-axes are the extreme radii of the
    // sampled ellipse, the major one in the direction of the angle.
    const Vec2 p{1, 0}, q{1, 1};
    // Known relations give the values in advance: major² + minor² = |p|² + |q|² = 3 and
    // major·minor = 1, the cross product of p and q, so the semi-axes are about 1.618 and 0.618.
    const PrincipalAxes a = principal_axes(p, q);
    double largest = 0, smallest = kInf, along = 0;
    // Steps of 6.3e-5 in theta miss an extreme radius by about 2e-9 at most, which leaves room
    // under the 1e-8 bounds below.
    for (int i = 0; i < 100000; ++i) {
        const double theta = kTwoPi * i / 100000;
        const Vec2 r = std::cos(theta) * p + std::sin(theta) * q;
        largest = std::fmax(largest, r.norm());
        smallest = std::fmin(smallest, r.norm());
        // The reach along the returned angle equals the largest radius only if that angle points
        // along the major axis.
        along = std::fmax(along, std::fabs(r.dot({std::cos(a.angle), std::sin(a.angle)})));
    }
    EXPECT_NEAR(a.major, largest, 1e-8);
    EXPECT_NEAR(a.minor, smallest, 1e-8);
    EXPECT_NEAR(along, largest, 1e-8);
}

}  // namespace
}  // namespace norve::geom
