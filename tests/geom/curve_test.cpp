/*
 * Checks that one curve type answers the same questions for lines, circles, ellipses and NURBS
 * curves: evaluation, domain, bounding box, chord count, nearest point, and images under motions
 * and reflections. Expected values come from closed formulas or from small curves whose control
 * points can be checked by hand. The tests share constants and builders but no changing state, so
 * their order does not matter. Exact comparison is used where a result must be passed on or
 * reached without rounding, a tolerance where rounding is expected. Projection and line
 * construction report failure as a value, and its text is checked too.
 */
#include "geom/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/periodic.h"
#include "platform/ieee.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using testing::expect_near;
using testing::frame;

using platform::Vec3;

using norve::testing::numbers::kPi;
using norve::platform::kInf;
using norve::testing::numbers::kNaN;

// Origin, then z direction, then x direction. The directions are perpendicular (1 - 1 + 0 = 0),
// and none of the axes lines up with a world axis, so a formula that mixes up the frame's axes
// shows in the numbers.
const math::Frame kTilted = frame({1, -2, 0.5}, {1, 1, 1}, {1, -1, 0});
const math::Frame kWorld = math::Frame::world();

// Degree 2, clamped, knots 0, 0, 0, 1, 2, 3, 3, 3.
nurbs::NurbsCurve clamped_curve() {
    // Eight knots go with five control points: points + degree + 1. The weight 2 on the middle
    // point makes the curve rational, so the tests also cover the division by the weight.
    return nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 2, 3, 3, 3},
                                   {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0, 4}, {4, 1, 0}}, {1, 1, 2, 1, 1})
        .value();
}

// A periodic degree-1 loop A, B, C, D, A: knots 0..6, period 4, domain [1, 5]; C(k + 1) = P_k.
nurbs::NurbsCurve periodic_loop() {
    // The last control point repeats the first, which closes the loop: C(1) and C(5) are both (0,
    // 0, 0).
    return nurbs::NurbsCurve::make(1, {0, 1, 2, 3, 4, 5, 6},
                                   {{0, 0, 0}, {1, 0, 0}, {2, 2, 0}, {0, 1, 0}, {0, 0, 0}}, {1, 1, 1, 1, 1})
        .value();
}

TEST(CurveNurbs, EvalDomainAndKind) {
    const Curve c = clamped_curve();
    EXPECT_EQ(c.kind(), CurveKind::Nurbs);
    EXPECT_EQ(c.domain(), (ParamRange{0, 3}));
    // The wrapped curve must hand on the NURBS evaluation untouched, so the point and both
    // derivatives are compared without a tolerance.
    const auto e = clamped_curve().eval(1.3);
    EXPECT_EQ(c.eval(1.3).point, e.point);
    EXPECT_EQ(c.eval(1.3).d1, e.d1);
    EXPECT_EQ(c.eval(1.3).d2, e.d2);
    const Curve loop = periodic_loop();
    ASSERT_TRUE(periodic_loop().period().has_value());
    EXPECT_EQ(loop.domain(), (ParamRange{1, 5})) << "the knot domain even when periodic";
}

TEST(CurveNurbs, BoundsOfActiveControlPoints) {
    const Curve c = clamped_curve();
    struct Case {
        const char* name;
        const Curve* curve;
        double t0, t1;
        std::optional<math::Aabb> expected;
    };
    const Curve loop = periodic_loop();
    // For the loop the range is first brought back by whole periods: 8.5..9.5 less 4 is 4.5..5.5,
    // which crosses the seam at 5 and uses the last two points and the first two. A range longer
    // than the period takes the whole loop, but an infinite end gives no box.
    const Case cases[] = {
        {"two spans", &c, 0.5, 1.5, math::Aabb{{0, -1, 0}, {3, 2, 4}}},
        {"a knot shared by two spans", &c, 2, 2, math::Aabb{{1, -1, 0}, {4, 2, 4}}},
        {"the last span", &c, 2.5, 3, math::Aabb{{2, -1, 0}, {4, 1, 4}}},
        {"outside the knots", &c, 5, 6, std::nullopt},
        {"periodic, longer than the period", &loop, 0, 10, math::Aabb{{0, 0, 0}, {2, 2, 0}}},
        {"periodic, inside one span", &loop, 2.2, 2.8, math::Aabb{{1, 0, 0}, {2, 2, 0}}},
        {"periodic, across the domain's end", &loop, 4.5, 5.5, math::Aabb{{0, 0, 0}, {1, 1, 0}}},
        {"periodic, shifted by a period", &loop, 8.5, 9.5, math::Aabb{{0, 0, 0}, {1, 1, 0}}},
        {"periodic, infinite end", &loop, 1, kInf, std::nullopt},
    };
    for (const Case& k : cases) EXPECT_EQ(k.curve->bounds(k.t0, k.t1), k.expected) << k.name;
}

TEST(CurveNurbs, ChordSegmentsCountSpansAndBending) {
    const Curve c = clamped_curve();
    EXPECT_EQ(c.chord_segments(0, 3, kInf), 6u) << "two steps for each of three spans";
    // A finite chord tolerance may add steps for bending but may not go below the two per span.
    EXPECT_GE(c.chord_segments(0, 3, 1e-4), 6u);
    const std::uint32_t fine = c.chord_segments(0, 3, 1e-6);
    EXPECT_GT(fine, c.chord_segments(0, 3, 1e-4));
    EXPECT_EQ(c.chord_segments(0, 1, kInf), 2u) << "no break strictly inside (0, 1)";
    // Two spans of degree 1 have no second derivative to bound, so even a tolerance of 1e-9 leaves
    // 2 * 2 = 4 steps.
    const Curve straight =
        nurbs::NurbsCurve::make(1, {0, 0, 1, 2, 2}, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {1, 1, 1}).value();
    EXPECT_EQ(straight.chord_segments(0, 2, 1e-9), 4u) << "no bending: the least count";
    // A tolerance that is not a number leads to the largest count, not the smallest.
    EXPECT_EQ(c.chord_segments(0, 3, kNaN), 65536u);
}

TEST(CurveNurbs, ProjectAndMoves) {
    const Curve c = clamped_curve();
    // A clamped curve starts at its first control point, so this foot is known exactly: t = 0 and
    // distance 0.
    const auto start = c.project({0, 0, 0});
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->t, 0.0);
    EXPECT_EQ(start->distance, 0.0);
    // No closed value is known for this foot. The test instead holds the result together: the
    // point is the curve at the returned t, and the distance is measured to that very point.
    const auto off = c.project({1, 5, -2});
    ASSERT_TRUE(off.has_value());
    EXPECT_EQ(off->point, c.point(off->t));
    EXPECT_EQ(off->distance, (Vec3{1, 5, -2} - off->point).norm());

    // The squares of the four rotation numbers add up to one (0.5 + 0.5), as a pure rotation
    // needs.
    const auto motion = math::Isometry({0, 0, std::sqrt(0.5), std::sqrt(0.5)}, {1, 2, 3});
    const auto mirror = math::Reflection::make({0.5, 0, 0}, {1, 2, -1}).value();
    for (double t : {0.0, 0.7, 2.9}) {
        expect_near(c.transformed(motion).point(t), motion.apply(c.point(t)), 1e-14, "moved");
        expect_near(c.mirrored(mirror).point(t), mirror.apply(c.point(t)), 1e-14, "mirrored");
    }
    // Equal knots mean that the mirrored curve runs through its parameters in the same direction,
    // without reversal.
    EXPECT_EQ(std::get<nurbs::NurbsCurve>(c.mirrored(mirror)).knots(), clamped_curve().knots());
}

TEST(CurveEval, FollowsEachKindsFormulas) {
    const Vec3 o = kTilted.origin(), x = kTilted.x(), y = kTilted.y();
    struct Case {
        const char* name;
        Curve curve;
        double t;
        CurveEval expected;
    };
    // The expected values are the circle and ellipse formulas written out: with c = cos t and s =
    // sin t, the circle's point is o + r(c x + s y), and each derivative follows by
    // differentiating c and s. The line at 2.5 is (1, 2 + 1.5, 3 + 2).
    const double c = std::cos(0.7), s = std::sin(0.7);
    const Case cases[] = {
        {"line", Line{{1, 2, 3}, {0, 0.6, 0.8}}, 2.5, {{1, 3.5, 5}, {0, 0.6, 0.8}, {0, 0, 0}}},
        {"circle at 0", Circle{kTilted, 2.0}, 0.0, {o + 2.0 * x, 2.0 * y, -2.0 * x}},
        {"circle at 0.7", Circle{kTilted, 2.0}, 0.7,
         {o + 2.0 * (c * x + s * y), 2.0 * (c * y - s * x), -2.0 * (c * x + s * y)}},
        {"ellipse at 0.7", Ellipse{kTilted, 3.0, 1.0}, 0.7,
         {o + 3.0 * c * x + 1.0 * s * y, -3.0 * s * x + 1.0 * c * y, -(3.0 * c * x + 1.0 * s * y)}},
        {"circle outside the domain", Circle{kTilted, 2.0}, 0.7 + 2 * kPi,
         {o + 2.0 * (c * x + s * y), 2.0 * (c * y - s * x), -2.0 * (c * x + s * y)}},
    };
    for (const Case& k : cases) {
        const CurveEval e = k.curve.eval(k.t);
        expect_near(e.point, k.expected.point, 1e-14, k.name);
        expect_near(e.d1, k.expected.d1, 1e-14, k.name);
        expect_near(e.d2, k.expected.d2, 1e-14, k.name);
        // The point-only road must agree with the full evaluation to the last bit, so callers can
        // switch between them.
        EXPECT_EQ(k.curve.point(k.t), e.point) << k.name;
    }
    EXPECT_EQ(Curve(Line{{1, 2, 3}, {0, 0.6, 0.8}}).eval(-1e9).d2, Vec3{}) << "a line never bends";
}

// The cosine of 0 is exactly 1 and the sine exactly 0, so in the world frame nothing is rounded
// and no tolerance is allowed.
TEST(CurveEval, CircleAtZeroIsExact) {
    const CurveEval e = Curve(Circle{math::Frame::world(), 2.0}).eval(0.0);
    EXPECT_EQ(e.point, (Vec3{2, 0, 0}));
    EXPECT_EQ(e.d1, (Vec3{0, 2, 0}));
    EXPECT_EQ(e.d2, (Vec3{-2, 0, 0}));
}

TEST(CurveKind, IsTheVariantIndex) {
    EXPECT_EQ(Curve(Line{}).kind(), CurveKind::Line);
    EXPECT_EQ(Curve(Circle{math::Frame::world(), 1}).kind(), CurveKind::Circle);
    EXPECT_EQ(Curve(Ellipse{math::Frame::world(), 2, 1}).kind(), CurveKind::Ellipse);
}

// A line is unbounded at both ends; the closed curves run through one turn from 0, whatever their
// frame or radii.
TEST(CurveDomain, AnalyticKinds) {
    EXPECT_EQ(Curve(Line{}).domain(), (ParamRange{-kInf, kInf}));
    EXPECT_EQ(Curve(Circle{kTilted, 1}).domain(), (ParamRange{0, 6.283185307179586}));
    EXPECT_EQ(Curve(Ellipse{kTilted, 2, 1}).domain(), (ParamRange{0, 6.283185307179586}));
}

TEST(Line, MakeNormalisesAndRefusesDegenerateInput) {
    // The squares of these components, near 1e-599, underflow to zero. A plain square root of
    // their sum would make the direction look like zero, so the length has to be found after
    // scaling; the result is still (0, 0.6, 0.8).
    const Line l = Line::make({1, 2, 3}, {0, 3e-300, 4e-300}).value();
    EXPECT_EQ(l.origin, (Vec3{1, 2, 3}));
    EXPECT_NEAR(l.direction.y, 0.6, 2e-16);
    EXPECT_NEAR(l.direction.z, 0.8, 2e-16);
    struct Bad {
        Vec3 origin, direction;
        const char* reason;
    };
    const Bad bad[] = {
        {{0, 0, 0}, {0, 0, 0}, "a non-finite or zero direction"},
        {{0, 0, 0}, {kNaN, 0, 1}, "a non-finite or zero direction"},
        {{kInf, 0, 0}, {0, 0, 1}, "a non-finite origin"},
    };
    for (const Bad& b : bad) {
        const auto made = Line::make(b.origin, b.direction);
        ASSERT_FALSE(made.has_value()) << b.reason;
        EXPECT_EQ(made.error().message(), std::string("degenerate line curve: ") + b.reason);
    }
}

TEST(Line, ParameterDividesOnlyNonUnitDirections) {
    const Line unit{{1, 0, 0}, {0, 0.6, 0.8}};
    // For a unit direction the parameter is the bare dot product, here 3.6 + 6.4, and must equal
    // it bit for bit: a division by a squared length that is not exactly 1 could change the last
    // digit.
    EXPECT_EQ(unit.parameter({1, 6, 8}), 0.6 * 6 + 0.8 * 8);
    const Line stretched{{1, 0, 0}, {0, 3, 4}};
    // Here the dot product is 18 + 32 = 50 and the squared length 25, so t = 2. With a zero
    // direction, as below, the quotient is 0 / 0, which is not a number.
    EXPECT_DOUBLE_EQ(stretched.parameter({1, 6, 8}), 2.0);
    EXPECT_TRUE(std::isnan(Line{{0, 0, 0}, {0, 0, 0}}.parameter({1, 1, 1})));
}

TEST(CurveMotion, MirroredCircleKeepsItsParameterAndSense) {
    const Circle c{kTilted, 1.5};
    // A plane through the centre containing the axis.
    const auto mirror = math::Reflection::make(kTilted.origin(), kTilted.y()).value();
    const Curve image = Curve(c).mirrored(mirror);
    const auto& m = geom::get<Circle>(image);
    // This mirror flips the frame's y axis and keeps x and z. For the parameter to run along the
    // mirrored points, the new y must be the mirrored y; a right-handed frame then forces z to be
    // the negative of its mirror image.
    expect_near(m.frame.z(), -mirror.apply_unit(kTilted.z()), 1e-15, "new z");
    expect_near(m.frame.y(), mirror.apply_unit(kTilted.y()), 1e-15, "new y");
    for (double t : {0.0, 0.3, 2.0, 5.5})
        expect_near(image.point(t), mirror.apply(Curve(c).point(t)), 1e-14, "mirrored point");
}

TEST(CurveMotion, InverseMotionsGiveTheParametrisationBack) {
    // The rotation numbers are 1, 2, 3 and 4 over the square root of 30, so their squares add up
    // to one. A reflection needs no separate inverse: applying it twice gives the curve back.
    const auto motion = math::Isometry({0.1825741858350554, 0.3651483716701107, 0.5477225575051661,
                                        0.7302967433402214},
                                       {1, -2, 3});
    const auto mirror = math::Reflection::make({0.5, 0, 0}, {1, 2, -1}).value();
    const Curve curves[] = {Line{{1, 2, 3}, {0, 0.6, 0.8}}, Circle{kTilted, 2}, Ellipse{kTilted, 3, 1}};
    for (const Curve& c : curves) {
        const Curve moved = c.transformed(motion).transformed(motion.inverse());
        const Curve mirrored = c.mirrored(mirror).mirrored(mirror);
        for (double t : {0.0, 1.0, 4.0}) {
            expect_near(moved.point(t), c.point(t), 1e-13, "moved back");
            expect_near(mirrored.point(t), c.point(t), 1e-13, "mirrored back");
            expect_near(c.transformed(motion).point(t), motion.apply(c.point(t)), 1e-13, "moved");
        }
    }
}

TEST(CurveBounds, FullCircleIsItsSquareExactly) {
    // Centre plus or minus radius gives x from -1 to 3 and y from 0 to 4, with z flat at 3. The
    // comparison is exact, so the sides must not carry the rounding of sines and cosines near
    // multiples of a right angle.
    const auto box = Curve(Circle{frame({1, 2, 3}, {0, 0, 1}, {1, 0, 0}), 2.0}).bounds(0, 2 * kPi);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->min, (Vec3{-1, 0, 3}));
    EXPECT_EQ(box->max, (Vec3{3, 4, 3}));
}

TEST(CurveBounds, ArcsAndLines) {
    const Curve line = Line{{0, 0, 0}, {0.6, 0, 0.8}};
    // The ends may come in either order and give the same box.
    EXPECT_EQ(line.bounds(1, -1), line.bounds(-1, 1));
    EXPECT_EQ(line.bounds(-1, 1)->min, (Vec3{-0.6, 0, -0.8}));
    const auto quarter = Curve(Ellipse{math::Frame::world(), 3, 1}).bounds(0, kPi / 2);
    EXPECT_EQ(quarter->max, (Vec3{3, 1, 0}));
    // Half of the rounded pi is not quite a right angle, so the least x is the end value 3 cos(pi
    // / 2), about 1.8e-16, and not zero.
    EXPECT_EQ(quarter->min, (Vec3{3 * std::cos(kPi / 2), 0, 0}));
}

// Circles and ellipses stay within a finite box for whatever range, yet they too return none here:
// the rule is the same for each analytic kind.
TEST(CurveBounds, NoneForAnInfiniteOrNaNEnd) {
    const Curve curves[] = {Line{{0, 0, 0}, {1, 0, 0}}, Circle{kTilted, 1}, Ellipse{kTilted, 2, 1}};
    for (const Curve& c : curves) {
        EXPECT_FALSE(c.bounds(0, kInf).has_value());
        EXPECT_FALSE(c.bounds(-kInf, 0).has_value());
        EXPECT_FALSE(c.bounds(kNaN, 1).has_value());
    }
}

TEST(ChordSegments, AnalyticKinds) {
    const Curve line = Line{{0, 0, 0}, {1, 0, 0}};
    const Curve circle = Circle{kTilted, 1.0};
    // A negative half axis checks that its magnitude is what counts.
    const Curve ellipse = Ellipse{kTilted, -4.0, 1.0};
    struct Case {
        const Curve* curve;
        double t0, t1, chord;
        std::uint32_t expected;
    };
    // With M the largest second derivative, a step h strays from its chord by at most M h² / 8. A
    // full turn of the unit circle at 1e-3 needs 2 pi sqrt(1 / 0.008) = 70.2, so 71 steps; the
    // ellipse has M = 4 and needs twice that, 140.5, so 141. The count does not fall below one
    // step per eighth of a turn nor rise above 65536. Empty, reversed and infinite ranges give 1.
    const Case cases[] = {
        {&line, 0, 1000, 1e-9, 1},
        {&circle, 0, 2 * kPi, 10.0, 8},
        {&circle, 0, kPi / 2, 10.0, 2},
        {&circle, 0, kPi / 2 + 0.01, 10.0, 3},
        {&circle, 0, 2 * kPi, kInf, 8},
        {&circle, 0, 2 * kPi, 1e-3, 71},
        {&ellipse, 0, 2 * kPi, 1e-3, 141},
        {&circle, 0, 2 * kPi, 0.0, 65536},
        {&circle, 0, 2 * kPi, -1.0, 65536},
        {&circle, 0, 2 * kPi, kNaN, 65536},
        {&circle, 0, 2 * kPi, 1e-300, 65536},
        {&circle, 1, 1, 1e-3, 1},
        {&circle, 2, 1, 1e-3, 1},
        {&circle, 0, kInf, 1e-3, 1},
        {&circle, 0, 1e300, 1.0, 65536},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.curve->chord_segments(c.t0, c.t1, c.chord), c.expected)
            << c.t0 << ".." << c.t1 << " chord " << c.chord;
    EXPECT_EQ(Curve(Circle{kTilted, 0.0}).chord_segments(0, 2 * kPi, 1e-3), 8u) << "M = 0 gives m";
}

TEST(CurveProject, FeetByKind) {
    struct Case {
        const char* name;
        Curve curve;
        Vec3 p;
        double t, distance;
    };
    // About 9e-13: close to the axis, yet far enough that the nearest point is still well defined.
    const double tiny = 0x1p-40;
    // Circle feet split the offset into radial and axial parts: (3, 4, 2) is 5 from the axis, so 4
    // outside the circle and 2 above it. Angles come out within one turn from 0, so the point
    // below the x axis gets 7 pi / 4 and not -pi / 4.
    const Case cases[] = {
        {"line", Line{{1, 0, 0}, {0, 0.6, 0.8}}, {1, 6, 8}, 10, 0},
        {"line off", Line{{0, 0, 0}, {1, 0, 0}}, {2, 3, 4}, 2, 5},
        {"line with a non-unit direction", Line{{0, 0, 0}, {2, 0, 0}}, {4, 3, 0}, 2, 3},
        {"circle", Circle{kWorld, 1}, {3, 4, 2}, std::atan2(4.0, 3.0), std::hypot(4.0, 2.0)},
        {"circle below the x axis", Circle{kWorld, 1}, {1, -1, 0}, 7 * kPi / 4, std::sqrt(2.0) - 1},
        {"circle near its axis", Circle{kWorld, 1}, {tiny, 0, 0}, 0, 1 - tiny},
        {"ellipse", Ellipse{kWorld, 3, 1}, {0, 2, 5}, kPi / 2, std::hypot(1.0, 5.0)},
    };
    for (const Case& c : cases) {
        const auto foot = c.curve.project(c.p);
        ASSERT_TRUE(foot.has_value()) << c.name << ": " << foot.error().message();
        EXPECT_NEAR(foot->t, c.t, 1e-14) << c.name;
        EXPECT_NEAR(foot->distance, c.distance, 1e-14) << c.name;
        expect_near(foot->point, c.curve.point(foot->t), 0, c.name);
    }
}

TEST(CurveProject, AmbiguousAndDegenerate) {
    struct Case {
        const char* name;
        Curve curve;
        Vec3 p;
        std::string message;
    };
    // On the major axis the ellipse has two equally near feet while |x| is below (a² - b²) / a,
    // here 8 / 3, and x = 1 is inside that. From the centre the two ends of the minor axis are
    // equally near. The height above the plane changes neither case.
    const Case cases[] = {
        {"circle axis", Circle{kWorld, 1}, {0, 0, 5},
         "projection of {0, 0, 5} onto a circle curve is ambiguous: the point is on the axis"},
        {"ellipse centre", Ellipse{kWorld, 3, 1}, {0, 0, -1},
         "projection of {0, 0, -1} onto a ellipse curve is ambiguous: the point is on the centre"},
        {"ellipse evolute", Ellipse{kWorld, 3, 1}, {1, 0, 0.5},
         "projection of {1, 0, 0.5} onto a ellipse curve is ambiguous: the point is on the major axis "
         "inside the evolute"},
        {"zero line", Line{{0, 0, 0}, {0, 0, 0}}, {1, 0, 0},
         "degenerate line curve: a non-finite or zero direction"},
    };
    for (const Case& c : cases) {
        const auto foot = c.curve.project(c.p);
        ASSERT_FALSE(foot.has_value()) << c.name;
        EXPECT_EQ(foot.error().message(), c.message) << c.name;
    }
    // Mapping through the tilted frame can round the point slightly off the axis, and it must
    // still count as being on it.
    const auto axis = Curve(Circle{kTilted, 2}).project(kTilted.to_world({0, 0, 3}));
    ASSERT_FALSE(axis.has_value());
    const auto* ambiguous = axis.error().get_if<GeomError::Ambiguous>();
    ASSERT_NE(ambiguous, nullptr);
    EXPECT_EQ(ambiguous->kind, GeomKind::curve(CurveKind::Circle));
    EXPECT_EQ(ambiguous->locus, AmbiguousLocus::Axis);
}

}  // namespace
}  // namespace norve::geom
