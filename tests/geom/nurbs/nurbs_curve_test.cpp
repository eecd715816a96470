/*
 * Exercises construction, segmenting, moving, reflecting, projecting and copying of the 3D and 2D
 * NURBS curves. Two fixed curves, one clamped and one periodic, serve the segment and motion
 * tests; the other tests build their own data. Refusals are checked by their full message, so the
 * wording is part of what is pinned down. Stored knots and weights are compared exactly, while
 * evaluated points usually get a small tolerance for rounding.
 */
#include "geom/nurbs/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>
#include "support/numbers.h"

namespace norve::geom::nurbs {
namespace NORVE_TEST_NAMESPACE {

using platform::Quat;
using platform::Vec2;
using platform::Vec3;

using norve::testing::numbers::kNaN;

// Five control points of degree 3 need 5 + 3 + 1 = 9 knots. The end knots repeat four times, which
// clamps the curve to its first and last points, and 0.5 is the one interior break. The result is
// dereferenced unchecked, so an edit here must keep the data valid.
NurbsCurve cubic() {
    auto c = NurbsCurve::make(3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1},
                              {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0, 2}, {4, 3, 1}}, {1, 0.5, 2, 1, 1.5});
    return *c;
}

// The domain runs from knot 2 to knot 5, so it is [2, 5] with period 3. For that, the last two
// points and weights have to repeat the first two: points 3 and 4 equal points 0 and 1, and the
// weights 1, 2 return at the end. Changing one end alone loses the period.
NurbsCurve periodic() {
    auto c = NurbsCurve::make(2, {0, 1, 2, 3, 4, 5, 6, 7},
                              {{1, 0, 0}, {0, 1, 1}, {-1, -1, 0}, {1, 0, 0}, {0, 1, 1}}, {1, 2, 1, 1, 2});
    return *c;
}

TEST(NurbsCurve, RefusalsNameTheKind) {
    struct Case {
        std::string curve, pcurve;
        std::vector<double> weights;
        double bad;
    };
    const auto curve = NurbsCurve::make(1, {0, 0, 1, 1}, {{0, 0, 0}, {1, 0, 0}}, {1});
    ASSERT_FALSE(curve.has_value());
    EXPECT_EQ(curve.error(), (GeomError::Degenerate{GeomKind::curve(CurveKind::Nurbs), "1 weights for 2 control points"}));
    EXPECT_EQ(curve.error().message(), "degenerate NURBS curve: 1 weights for 2 control points");
    const auto pcurve = NurbsCurve2::make(1, {0, 0, 1, 1}, {{0, 0}, {1, 0}}, {1});
    ASSERT_FALSE(pcurve.has_value());
    EXPECT_EQ(pcurve.error().message(), "degenerate NURBS pcurve: 1 weights for 2 control points");
    const auto nan = NurbsCurve::make(1, {0, 0, 1, 1}, {{0, 0, 0}, {1, kNaN, 0}}, {1, 1});
    ASSERT_FALSE(nan.has_value());
    EXPECT_EQ(nan.error().message(), "degenerate NURBS curve: control point 1 is not finite");
    // Degree 2 needs at least 2 + 1 = 3 points. Six knots do not fit two points either, since
    // those take 2 + 2 + 1 = 5, yet the message names the point count, so that rule is reported
    // first.
    const auto knots = NurbsCurve2::make(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 0}}, {1, 1});
    EXPECT_EQ(knots.error().message(), "degenerate NURBS pcurve: 2 control points for degree 2: at least 3 are needed");
}

TEST(NurbsCurve, SegmentAndBreaks) {
    const NurbsCurve c = cubic();
    EXPECT_TRUE(c.clamped());
    const auto whole = c.segment(0, 1);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->control_points(), c.control_points());
    const auto part = c.segment(0.25, 0.75);
    ASSERT_TRUE(part.has_value());
    // The step 0.0625 is a power of two, so t reaches 0.75 exactly and the loop takes nine
    // samples, the knot at 0.5 among them. Both curves are evaluated at the same t because a
    // segment keeps the original parameters.
    for (double t = 0.25; t <= 0.75; t += 0.0625) {
        const Vec3 d = part->eval(t).point - c.eval(t).point;
        EXPECT_LT(d.norm(), 1e-13) << t;
    }
    const auto reversed = c.segment(0.75, 0.25);
    ASSERT_FALSE(reversed.has_value());
    EXPECT_EQ(reversed.error().message(), "degenerate NURBS curve: [0.75, 0.25] is no range");
    EXPECT_EQ(c.segment(0.5, 1.5).error().message(),
              "degenerate NURBS curve: [0.5, 1.5] is outside the domain [0, 1]");
    // Breaks that equal a limit of the query are left out: 0 and 1 are returned for (-1, 2) but
    // not for (0, 1).
    EXPECT_EQ(c.breaks_within(-1, 2), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(c.breaks_within(0, 1), (std::vector<double>{0.5}));
    EXPECT_FALSE(periodic().clamped());
}

TEST(NurbsCurve, MovesMapOnlyTheControlPoints) {
    const NurbsCurve c = periodic();
    ASSERT_TRUE(c.period().has_value());
    const double half = std::sqrt(0.5);
    const math::Isometry motion = math::Isometry::from_rotation(Quat{0, 0, half, half})
                                      .then(math::Isometry::from_translation({1, 2, 3}));
    const auto mirror = *math::Reflection::make({0, 0, 1}, {1, 1, 0});
    // A rational point is a weighted average of control points, and motions and reflections carry
    // averages to averages. Mapping the points alone therefore moves the whole curve, provided
    // knots, weights and degree stay as they were.
    for (const NurbsCurve& moved : {c.transformed(motion), c.mirrored(mirror)}) {
        EXPECT_EQ(moved.knots(), c.knots());
        EXPECT_EQ(moved.weights(), c.weights());
        EXPECT_EQ(moved.degree(), c.degree());
        EXPECT_EQ(moved.period(), c.period());
    }
    const NurbsCurve moved = c.transformed(motion);
    const NurbsCurve mirrored = c.mirrored(mirror);
    for (std::size_t i = 0; i < c.control_points().size(); ++i) {
        EXPECT_EQ(moved.control_points()[i], motion.apply(c.control_points()[i]));
        EXPECT_EQ(mirrored.control_points()[i], mirror.apply(c.control_points()[i]));
    }
    // The samples lie inside the domain [2, 5]. One side maps the control points before evaluation
    // and the other maps the result, so rounding differs and 1e-14 is allowed.
    for (double t : {2.0, 2.5, 3.7, 4.9}) {
        const Vec3 image = mirror.apply(c.eval(t).point);
        EXPECT_LT((mirrored.eval(t).point - image).norm(), 1e-14) << t;
        EXPECT_LT((moved.eval(t).point - motion.apply(c.eval(t).point)).norm(), 1e-14) << t;
    }
}

TEST(NurbsCurve2, TranslatesAndReflects) {
    const double pi = std::numbers::pi;
    const NurbsCurve2 c = *NurbsCurve2::make(2, {0, 0, 0, 1, 1, 1}, {{pi, 1}, {0, 2}, {1.5, -3}}, {1, 2, 1});
    EXPECT_EQ(c.translated({0, 0}), c);
    const NurbsCurve2 moved = c.translated({0.5, -1});
    EXPECT_EQ(moved.control_points()[2], (Vec2{2, -4}));
    // Reflection sends x to 2π − x and keeps y: π stays, 0 becomes 2π and 1.5 becomes 2π − 1.5.
    // Since y values, knots and weights are untouched, y at 0.5 can be compared exactly while x
    // needs a tolerance.
    const NurbsCurve2 r = c.reflected();
    EXPECT_EQ(r.control_points()[0], (Vec2{pi, 1}));
    EXPECT_EQ(r.control_points()[1], (Vec2{6.283185307179586, 2}));
    EXPECT_EQ(r.control_points()[2], (Vec2{6.283185307179586 - 1.5, -3}));
    EXPECT_EQ(r.knots(), c.knots());
    EXPECT_EQ(r.weights(), c.weights());
    const auto e = c.eval(0.5);
    const auto er = r.eval(0.5);
    EXPECT_NEAR(er.point.x, 6.283185307179586 - e.point.x, 1e-15);
    EXPECT_EQ(er.point.y, e.point.y);
    EXPECT_NEAR(c.project(c.eval(0.3).point), 0.3, 1e-12);
}

// The spline is shared between copies: copies, moves and the moved-from source all keep the
// value, and equality compares values, not the shared block.
TEST(NurbsCurve2, CopiesAndMovesKeepTheValueAndEqualityComparesValues) {
    auto make = [] { return *NurbsCurve2::make(2, {0, 0, 0, 1, 1, 1}, {{0, 1}, {2, 2}, {3, -1}}, {1, 2, 1}); };
    const NurbsCurve2 a = make();
    const NurbsCurve2 twin = make();  // equal values in a block of its own
    EXPECT_EQ(a, twin);
    EXPECT_NE(&a.spline(), &twin.spline());
    // Equality has no tolerance: a shift of 1e-12 in x already makes the curves differ.
    EXPECT_FALSE(a == a.translated({1e-12, 0}));

    NurbsCurve2 copy = a;
    EXPECT_EQ(copy, a);
    NurbsCurve2 moved = std::move(copy);
    EXPECT_EQ(moved, a);
    EXPECT_EQ(copy, a);  // NOLINT: a moved-from curve stays whole
    EXPECT_EQ(copy.eval(0.25).point, a.eval(0.25).point);

    // The target starts from a different value, so the check fails if the assignment leaves it
    // alone.
    NurbsCurve2 assigned = a.translated({1, 1});
    assigned = twin;
    EXPECT_EQ(assigned, a);
    NurbsCurve2 target = a.translated({1, 1});
    target = std::move(assigned);
    EXPECT_EQ(target, a);
    EXPECT_EQ(assigned, a);  // NOLINT
}

}  // namespace
}  // namespace norve::geom::nurbs
