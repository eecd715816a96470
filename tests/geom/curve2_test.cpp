/*
 * Checks that Curve2 gives lines, circles, ellipses and NURBS curves one common behaviour:
 * evaluation with two derivatives, mirroring, translation, projection of a point and speed bounds.
 * The shared kCurves table runs mirroring and translation over all four kinds, with the circle in
 * both orientations; the other tests pick their own cases per kind. Projection yields a foot or an
 * error, and the tests check the error both as text and as typed fields.
 */
#include "geom/curve2.h"
#include "support/expect_near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include "math/periodic.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using testing::expect_near;
using testing::frame;

using platform::Vec2;

using norve::testing::numbers::kPi;
using norve::math::kTwoPi;
using norve::testing::numbers::kNaN;

const math::Frame2 kRight = math::Frame2::make({1, 2}, {3, 4}, false).value();
const math::Frame2 kLeft = math::Frame2::make({1, 2}, {3, 4}, true).value();

// A quadratic with middle weight sqrt(0.5), the cosine of 45 degrees, traces an exact quarter of
// the unit circle from (1, 0) to (0, 1).
nurbs::NurbsCurve2 arc_curve() {
    return nurbs::NurbsCurve2::make(2, {0, 0, 0, 1, 1, 1}, {{1, 0}, {1, 1}, {0, 1}}, {1, std::sqrt(0.5), 1}).value();
}

const struct {
    const char* name;
    Curve2 curve;
} kCurves[] = {
    {"line", Line2{{0.5, -1}, {0.6, 0.8}}},
    {"circle", Circle2{kRight, 2}},
    {"clockwise circle", Circle2{kLeft, 2}},
    {"ellipse", Ellipse2{kLeft, 3, 1}},
    {"NURBS", arc_curve()},
};

TEST(Curve2Eval, FollowsEachKindsFormulas) {
    const double c = std::cos(0.7), s = std::sin(0.7);
    const Vec2 o = kLeft.origin(), x = kLeft.x(), y = kLeft.y();
    struct Case {
        const char* name;
        Curve2 curve;
        Curve2Eval expected;
    };
    // The expected triples hold the point and its first and second derivative. For circle and
    // ellipse the second derivative is the frame's origin minus the point.
    const Case cases[] = {
        {"line", Line2{{0.5, -1}, {0.6, 0.8}}, {{0.5 + 0.7 * 0.6, -1 + 0.7 * 0.8}, {0.6, 0.8}, {0, 0}}},
        {"clockwise circle", Circle2{kLeft, 2},
         {o + 2.0 * (c * x + s * y), 2.0 * (c * y - s * x), -2.0 * (c * x + s * y)}},
        {"ellipse", Ellipse2{kLeft, 3, 1}, {o + 3.0 * c * x + 1.0 * s * y, -3.0 * s * x + 1.0 * c * y, -(3.0 * c * x + 1.0 * s * y)}},
    };
    for (const Case& k : cases) {
        const Curve2Eval e = k.curve.eval(0.7);
        expect_near(e.point, k.expected.point, 1e-15, k.name);
        expect_near(e.d1, k.expected.d1, 1e-15, k.name);
        expect_near(e.d2, k.expected.d2, 1e-15, k.name);
    }
    // A left-handed frame runs clockwise: the tangent at 0 turns the radius by −90 degrees.
    const Vec2 r = Curve2(Circle2{kLeft, 1}).eval(0).point - kLeft.origin();
    EXPECT_LT(r.cross(Curve2(Circle2{kLeft, 1}).eval(0).d1), 0.0);
    const auto n = arc_curve().eval(0.5);
    EXPECT_EQ(Curve2(arc_curve()).eval(0.5).point, n.point);
    EXPECT_EQ(Curve2(arc_curve()).kind(), Curve2Kind::Nurbs);
}

TEST(Curve2Reflected, MirrorsUAndUndoesItself) {
    for (const auto& k : kCurves) {
        const Curve2 once = k.curve.reflected();
        const Curve2 twice = once.reflected();
        EXPECT_EQ(once.kind(), k.curve.kind());
        for (double t : {0.0, 0.3, 0.9}) {
            const Vec2 p = k.curve.point(t);
            // Mirroring maps u to 2π - u at the same t, so the parameter is not reversed; a
            // right-handed circle therefore has to become left-handed.
            expect_near(once.point(t), {kTwoPi - p.x, p.y}, 1e-14, k.name);
            expect_near(twice.point(t), p, 1e-14, k.name);
        }
    }
    const Curve2 line = Line2{{0.5, -1}, {0.6, 0.8}};
    EXPECT_EQ(std::get<Line2>(line.reflected()), (Line2{{kTwoPi - 0.5, -1}, {-0.6, 0.8}}));
    EXPECT_EQ(line.reflected().reflected(), line) << "2π − (2π − 0.5) is exact";
    EXPECT_TRUE(Curve2(Circle2{kRight, 2}).reflected().get_if<Circle2>()->frame.left_handed());
}

TEST(Curve2Translated, MovesEveryPoint) {
    const Vec2 w{-3, 0.25};
    for (const auto& k : kCurves)
        for (double t : {0.0, 0.4})
            expect_near(k.curve.translated(w).point(t), k.curve.point(t) + w, 1e-15, k.name);
}

TEST(Curve2Project, FeetByKind) {
    struct Case {
        const char* name;
        Curve2 curve;
        Vec2 p;
        double t, distance;
    };
    const double tiny = 0x1p-40;
    const math::Frame2 origin = math::Frame2::identity();
    // On the line with direction (0, 2), t is the dot product over the squared length: 8 / 4 = 2.
    // Circle angles come back as 3π/2, not -π/2. On the clockwise circle (0, 3) also sits at 3π/2,
    // since the angle grows downwards from (1, 0).
    const Case cases[] = {
        {"line", Line2{{0, 0}, {0.6, 0.8}}, {3, 4}, 5, 0},
        {"line off", Line2{{0, 0}, {1, 0}}, {2, -3}, 2, 3},
        {"line with a non-unit direction", Line2{{0, 0}, {0, 2}}, {1, 4}, 2, 1},
        {"circle", Circle2{origin, 2}, {0, -5}, 3 * kPi / 2, 3},
        {"circle near its centre", Circle2{origin, 2}, {tiny, 0}, 0, 2 - tiny},
        {"clockwise circle", Circle2{math::Frame2::make({0, 0}, {1, 0}, true).value(), 1}, {0, 3}, 3 * kPi / 2, 2},
        {"ellipse", Ellipse2{origin, 3, 1}, {5, 0}, 0, 2},
        {"NURBS at its start", arc_curve(), {2, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        const auto foot = c.curve.project(c.p);
        ASSERT_TRUE(foot.has_value()) << c.name << ": " << foot.error().message();
        EXPECT_NEAR(foot->t, c.t, 1e-14) << c.name;
        EXPECT_NEAR(foot->distance, c.distance, 1e-14) << c.name;
        // Strict equality: the foot has to be the curve's own value at t, not a point that is
        // merely close to it.
        EXPECT_EQ(foot->point, c.curve.point(foot->t)) << c.name;
    }
}

TEST(Curve2Project, AmbiguousAtTheCentreAndOnTheEvolute) {
    struct Case {
        const char* name;
        Curve2 curve;
        Vec2 p;
        std::string message;
    };
    // On the major axis the evolute of this ellipse ends at (9 - 1) / 3, about 2.67. From (1, 0),
    // inside it, the points with cos t = 3 / 8 above and below the axis are equally near, so no
    // single foot exists.
    const Case cases[] = {
        {"circle centre", Circle2{kRight, 2}, {1, 2},
         "projection of {1, 2} onto a circle pcurve is ambiguous: the point is on the centre"},
        {"ellipse centre", Ellipse2{kRight, 3, 1}, {1, 2},
         "projection of {1, 2} onto a ellipse pcurve is ambiguous: the point is on the centre"},
        {"ellipse evolute", Ellipse2{math::Frame2::identity(), 3, 1}, {1, 0},
         "projection of {1, 0} onto a ellipse pcurve is ambiguous: the point is on the major axis inside "
         "the evolute"},
        {"zero line", Line2{{0, 0}, {0, 0}}, {1, 0}, "degenerate line pcurve: a non-finite or zero direction"},
    };
    for (const Case& c : cases) {
        const auto foot = c.curve.project(c.p);
        ASSERT_FALSE(foot.has_value()) << c.name;
        EXPECT_EQ(foot.error().message(), c.message) << c.name;
    }
    const auto centre = Curve2(Circle2{kRight, 2}).project({1, 2});
    const auto* ambiguous = centre.error().get_if<GeomError::AmbiguousUv>();
    ASSERT_NE(ambiguous, nullptr);
    EXPECT_EQ(ambiguous->point, (Vec2{1, 2}));
    EXPECT_EQ(ambiguous->locus, AmbiguousLocus::Centre);
    EXPECT_EQ(ambiguous->kind, GeomKind::pcurve(Curve2Kind::Circle));
}

TEST(Curve2SpeedBounds, ByKind) {
    const Curve2 straight = nurbs::NurbsCurve2::make(1, {0, 0, 1, 1}, {{0, 0}, {2, -1}}, {1, 1}).value();
    struct Case {
        const char* name;
        Curve2 curve;
        double t0, t1;
        Vec2 expected;
    };
    // The bounds are per axis and without sign. Circle and ellipse answer with their largest
    // radius on both axes, and a radius of -2 counts as 2. A NURBS range that is empty, reversed
    // or has a NaN end gives zero.
    const Case cases[] = {
        {"line", Line2{{5, 5}, {-0.6, 0.8}}, 0, 1, {0.6, 0.8}},
        {"circle", Circle2{kLeft, -2}, 0, 1, {2, 2}},
        {"ellipse", Ellipse2{kRight, 3, 1}, 0, 1, {3, 3}},
        {"NURBS", straight, 0, 1, {2, 1}},
        {"NURBS, empty range", straight, 0.5, 0.5, {0, 0}},
        {"NURBS, reversed range", straight, 1, 0, {0, 0}},
        {"NURBS, NaN end", straight, kNaN, 1, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.curve.speed_bounds(c.t0, c.t1), c.expected) << c.name;
    const Vec2 arc = Curve2(arc_curve()).speed_bounds(0, 1);
    double densest = 0.0;
    for (int i = 0; i <= 10000; ++i) densest = std::max(densest, std::fabs(arc_curve().eval(i / 10000.0).d1.x));
    // At t = 1 the derivative is 2 * sqrt(0.5) * ((0, 1) - (1, 1)), about (-1.414, 0).
    EXPECT_GE(arc.x, std::fabs(arc_curve().eval(1.0).d1.x)) << "the range's end is sampled";
    EXPECT_LE(arc.x, densest);
    // The NURBS value rests on samples: it may fall up to 1% short of the largest of these 10001
    // speeds but not exceed it.
    EXPECT_GT(arc.x, 0.99 * densest);
}

TEST(Line2, MakeNormalises) {
    // make scales (0, -5) to unit length; a Line2 built with braces keeps its direction as given,
    // which is how a projection case gets a length of 2.
    const Line2 l = Line2::make({1, 2}, {0, -5}).value();
    EXPECT_EQ(l.direction, (Vec2{0, -1}));
    EXPECT_EQ(Line2::make({1, 2}, {0, 0}).error().message(), "degenerate line pcurve: a non-finite or zero direction");
    EXPECT_EQ(Line2::make({kNaN, 2}, {0, 1}).error().message(), "degenerate line pcurve: a non-finite origin");
}

}  // namespace
}  // namespace norve::geom
