/*
 * Tests a trigonometric polynomial of degree two: its value, derivative, roots within one turn and
 * the Newton polishing of an angle. Roots are compared with closed forms first, then with the sign
 * changes on a fine grid, which needs no known answer. Zero or non-finite coefficients must give
 * an empty root list, and polishing must not raise the absolute value even where no root exists.
 */
#include "geom/trace/trig2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "math/periodic.h"
#include "support/numbers.h"

namespace norve::geom::trace {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;

TEST(Trig2, ValueAndDerivative) {
    const Trig2 t{{0.5, -1.25, 2.0, 0.75, -0.3}};
    const Trig2 dt = t.derivative();
    // The coefficients weigh 1, cos θ, sin θ, cos 2θ and sin 2θ, so {a, b, c, d, e} differentiates
    // to {0, c, −b, 2e, −2d}: here 2·(−0.3) = −0.6 and −2·0.75 = −1.5. Negation and doubling do
    // not round, so exact equality holds.
    EXPECT_EQ(dt, (Trig2{{0.0, 2.0, 1.25, -0.6, -1.5}}));
    for (double theta : {0.0, 0.4, 2.0, 4.5, -1.0}) {
        const double expected = 0.5 - 1.25 * std::cos(theta) + 2.0 * std::sin(theta) + 0.75 * std::cos(2 * theta) -
                                0.3 * std::sin(2 * theta);
        EXPECT_NEAR(t(theta), expected, 1e-15) << theta;
        const double h = 1e-6;
        EXPECT_NEAR(dt(theta), (t(theta + h) - t(theta - h)) / (2 * h), 1e-8) << theta;
    }
}

TEST(Trig2, RootsOfKnownPolynomials) {
    struct Case {
        const char* name;
        Trig2 t;
        std::vector<double> roots;
        // A double root shifts by about the square root of a rounding error, 1e-16 becoming 1e-8,
        // hence the looser 1e-7 in those cases.
        double tol;
    };
    const Case cases[] = {
        {"cos", {{0, 1, 0, 0, 0}}, {kPi / 2, 3 * kPi / 2}, 1e-13},
        {"sin", {{0, 0, 1, 0, 0}}, {0, kPi}, 1e-13},
        {"cos 2θ", {{0, 0, 0, 1, 0}}, {kPi / 4, 3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4}, 1e-13},
        {"cos θ + 1/2", {{0.5, 1, 0, 0, 0}}, {2 * kPi / 3, 4 * kPi / 3}, 1e-13},
        {"positive", {{2, 1, 0, 0.5, 0}}, {}, 0},
        {"sin 2θ − sin θ", {{0, 0, -1, 0, 1}}, {0, kPi / 3, kPi, 5 * kPi / 3}, 1e-13},
        // Double roots count once, also at 0 where they may come out just below 2π.
        {"1 − cos θ", {{1, -1, 0, 0, 0}}, {0}, 1e-7},
        {"1 − cos 2θ", {{1, 0, 0, -1, 0}}, {0, kPi}, 1e-7},
        {"1 + cos θ", {{1, 1, 0, 0, 0}}, {kPi}, 1e-7},
    };
    for (const auto& c : cases) {
        const Angles roots = c.t.roots();
        ASSERT_EQ(roots.size(), c.roots.size()) << c.name;
        for (std::size_t i = 0; i < roots.size(); ++i)
            EXPECT_NEAR(math::wrap_offset(roots[i] - c.roots[i], math::kTwoPi), 0.0, c.tol) << c.name << " " << i;
    }
}

TEST(Trig2, RootsMatchTheSignChangesOfAGrid) {
    const Trig2 cases[] = {
        {{0.1, 0.3, -0.7, 1.1, 0.4}}, {{-0.2, 1.0, 1.0, 0.05, -0.6}}, {{1e6, -3e6, 2e5, 1.5e6, 7e5}},
        {{0.3, 0.0, 0.0, 0.0, -1.0}},
    };
    for (const auto& t : cases) {
        const Angles roots = t.roots();
        int changes = 0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            const double a = math::kTwoPi * i / n, b = math::kTwoPi * (i + 1) / n;
            // An exact zero counts as not negative, so a crossing on a grid point is counted once.
            // Two roots within one step, 2π/20000 ≈ 3.1e-4, would cancel, so the cases need well
            // separated simple roots.
            if ((t(a) < 0) != (t(b) < 0)) ++changes;
        }
        EXPECT_EQ(static_cast<int>(roots.size()), changes) << t.c[0];
        // Residuals grow with the coefficients: the third case sums to 6.4e6, which allows 6.4e-8.
        const double scale = std::fabs(t.c[0]) + std::fabs(t.c[1]) + std::fabs(t.c[2]) + std::fabs(t.c[3]) +
                             std::fabs(t.c[4]);
        for (std::size_t i = 0; i < roots.size(); ++i) {
            EXPECT_GE(roots[i], 0.0);
            EXPECT_LT(roots[i], math::kTwoPi);
            if (i > 0) {
                EXPECT_LT(roots[i - 1], roots[i]);
            }
            EXPECT_LT(std::fabs(t(roots[i])), 1e-14 * scale) << roots[i];
        }
    }
}

TEST(Trig2, NegligibleOrNonFinitePolynomialsHaveNoRoots) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Trig2 cases[] = {
        {{0, 0, 0, 0, 0}},
        {{nan, 1, 0, 0, 0}},
        {{0, inf, 0, 0, 0}},
        {{0, 1e308, 1e308, 1e308, 1e308}},  // the coefficient sum overflows
    };
    for (const auto& t : cases) EXPECT_TRUE(t.roots().empty()) << t.c[0] << " " << t.c[1];
}

TEST(Trig2, PolishingNeverIncreasesTheValue) {
    const Trig2 cos_theta{{0, 1, 0, 0, 0}};
    const Trig2 d = cos_theta.derivative();
    // From near a root, Newton converges; at a flat point (sin 0 = 0) the angle is kept.
    EXPECT_NEAR(Trig2::polished(cos_theta, d, 1.5), kPi / 2, 1e-15);
    EXPECT_EQ(Trig2::polished(cos_theta, d, 0.0), 0.0);
    // This polynomial stays above 1.28, so Newton has no root to converge to and only the bound on
    // the absolute value can be checked.
    const Trig2 t{{2.0, 1.0, 0.0, 0.3, 0.0}};
    for (double theta : {0.1, 1.0, 2.5, 4.0}) {
        const double p = Trig2::polished(t, t.derivative(), theta);
        EXPECT_LE(std::fabs(t(p)), std::fabs(t(theta))) << theta;
    }
}

}  // namespace
}  // namespace norve::geom::trace
