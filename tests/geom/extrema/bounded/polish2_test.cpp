#include "geom/extrema/bounded/polish2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geom/nurbs/curve.h"
#include "math/periodic.h"
#include "support/expect_near.h"
#include "support/numbers.h"

namespace norve::geom::extrema {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;

using norve::testing::numbers::kPi;

Curve line(Vec3 origin, Vec3 direction) { return Line{origin, direction}; }
Curve unit_circle() { return Circle{math::Frame::world(), 1.0}; }

// A uniform periodic quadratic through a square's corners: domain [2, 6], period 4.
Curve periodic_quadratic() {
    return *nurbs::NurbsCurve::make(2, {0, 1, 2, 3, 4, 5, 6, 7, 8},
                                    {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}},
                                    {1, 1, 1, 1, 1, 1});
}

double residual(const Curve& a, const Curve& b, double s, double t) {
    const CurveEval p = a.eval(s), q = b.eval(t);
    const Vec3 d = p.point - q.point;
    return std::hypot(d.dot(p.d1), d.dot(q.d1));
}

TEST(Polish2, ConvergesToTheCommonNormal) {
    struct Case {
        const char* what;
        Curve a, b;
        double s, t, want_s, want_t;
    };
    const Case cases[] = {
        {"skew lines", line({0, 0, 0}, {1, 0, 0}), line({1, 2, 1}, {0, 1, 0}), 0.3, 0.4, 1.0, -2.0},
        {"circle and a line above its rim", unit_circle(), line({2, 0, 1}, {0, 1, 0}), 0.2, 0.5, 0.0, 0.0},
        {"circle and a far line, far side", unit_circle(), line({3, 0, 0}, {0, 0, 1}), 3.0, 0.5, kPi, 0.0},
    };
    for (const Case& c : cases) {
        const auto [s, t] = polish2(c.a, c.b, c.s, c.t);
        EXPECT_NEAR(s, c.want_s, 1e-12) << c.what;
        EXPECT_NEAR(t, c.want_t, 1e-12) << c.what;
        EXPECT_LT(residual(c.a, c.b, s, t), 1e-14) << c.what;
    }
}

TEST(Polish2, KeepsAnExactStartApartFromItsCanonicalForm) {
    // Crossing lines meet exactly at (3, −5).
    const auto [s, t] = polish2(line({0, 0, 0}, {1, 0, 0}), line({3, 5, 0}, {0, 1, 0}), 3.0, -5.0);
    EXPECT_EQ(s, 3.0);
    EXPECT_EQ(t, -5.0);
    // Every circle point has its foot at the centre of the axis: −0.5 comes back as 2π − 0.5.
    const Curve axis = line({0, 0, 0}, {0, 0, 1});
    const auto [theta, height] = polish2(unit_circle(), axis, -0.5, 0.0);
    EXPECT_EQ(theta, math::wrap_angle(-0.5));
    EXPECT_NEAR(theta, 2 * kPi - 0.5, 1e-15);
    EXPECT_EQ(height, 0.0);
    // A periodic NURBS parameter comes back within [start, start + period) = [2, 6).
    const Curve quadratic = periodic_quadratic();
    const Curve spine = line({0, 0, 0}, {0, 0, 1});
    for (double u : {-3.5, 7.25, 13.0}) {
        const auto [w, h] = polish2(quadratic, spine, u, 0.0);
        EXPECT_GE(w, 2.0) << u;
        EXPECT_LT(w, 6.0) << u;
    }
}

TEST(Polish2, ReturnsTheStartWhenNewtonCannotImprove) {
    // Parallel lines: every pair on a common normal has residual 0 and the Jacobian is singular.
    const Curve x_axis = line({0, 0, 0}, {1, 0, 0}), above = line({0, 1, 0}, {1, 0, 0});
    const auto [s, t] = polish2(x_axis, above, 0.3, 0.7);
    EXPECT_EQ(s, 0.3);
    EXPECT_EQ(t, 0.7);

    // The parabola y = x² against the line x = 0, y = 2 along z, started next to an extremum of
    // G: the Jacobian is nearly singular, the first step lands about 1e12 away, and the 16 steps
    // back never come below the start's residual.
    const Curve parabola =
        *nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{-1, 1, 0}, {0, -1, 0}, {1, 1, 0}}, {1, 1, 1});
    const Curve rail = line({0, 2, 0}, {0, 0, 1});
    const double start = 0.85355339059325375;
    const CurveEval p = parabola.eval(start);
    const double gs = p.d1.norm_squared() + (p.point - Vec3{0, 2, 0}).dot(p.d2);
    ASSERT_NE(gs, 0.0);
    ASSERT_LT(std::abs(gs), 1e-11);
    const auto [u, w] = polish2(parabola, rail, start, 0.0);
    EXPECT_EQ(u, start);
    EXPECT_EQ(w, 0.0);
}

TEST(PolishFoot, FindsTheFootOverTheOtherCurvesWholeDomain) {
    const Curve x_axis = line({0, 0, 0}, {1, 0, 0});
    const Curve driving = line({0, 1, 0}, {1, 0, 0});
    // A line has no window: the foot of (1000, 1, 0) is found from 0.
    const auto [s, foot] = polish_foot(driving, x_axis, 1000.0, 0.0);
    EXPECT_EQ(s, 1000.0);
    EXPECT_NEAR(foot, 1000.0, 1e-9);
    // The driving parameter is evaluated first, then put in canonical form.
    const auto [theta, t] = polish_foot(unit_circle(), x_axis, 2 * kPi + kPi / 2, 0.5);
    EXPECT_NEAR(theta, kPi / 2, 1e-15);
    EXPECT_NEAR(t, 0.0, 1e-12);
}

TEST(CriticalPair, TestsEachCurveWhoseTangentDoesNotVanish) {
    // A quadratic with a zero derivative at its start (0, 0, 0), against the line y = 1.
    const Curve cusp = *nurbs::NurbsCurve::make(2, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {1, 1, 1});
    const Curve rail = line({0, 1, 0}, {1, 0, 0});
    struct Case {
        const char* what;
        double s, t, tolerance;
        bool critical;
    };
    const Case cases[] = {
        {"zero tangent not tested, the other condition holds", 0.0, 0.0, 1e-7, true},
        {"zero tangent not tested, the other condition fails", 0.0, 0.5, 1e-7, false},
        {"offset leaning within the tolerance", 0.0, 1e-8, 1e-7, true},
        {"a common normal away from the cusp", 0.5, 0.25, 1e-7, true},
        {"both tangents tested", 0.5, 0.5, 1e-7, false},
        {"NaN fails", 0.0, std::nan(""), 1e-7, false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_critical2(cusp, rail, c.s, c.t, c.tolerance), c.critical) << c.what;
    EXPECT_TRUE(is_critical2(rail, cusp, 0.0, 0.0, 1e-7));
}

}  // namespace
}  // namespace norve::geom::extrema
