/*
 * Checks root finding at three levels. Polynomials of up to five coefficients go through
 * real_roots or its wrappers and come back as ascending roots with multiplicities, or as a
 * RootError. bracketed_newton is driven directly with end signs stated by the caller, while
 * newton_in_interval finds those signs by evaluating the ends first. Many expectations are exact
 * doubles or call counts, so a changed order of evaluations or stopping test shows up here even
 * when the root stays accurate.
 */
#include "math/roots.h"

#include "platform/fault.h"
#include "platform/ieee.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include "support/numbers.h"

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using norve::platform::kInf;
using norve::testing::numbers::kNaN;

std::vector<Root> list(const Roots& roots) { return {roots.begin(), roots.end()}; }

TEST(RootError, DisplayTexts) {
    EXPECT_EQ(message(RootError::NonFinite), "root finding on a non-finite input");
    EXPECT_EQ(message(RootError::AllZero), "every coefficient is zero: every point is a root");
    EXPECT_EQ(message(RootError::SameSign), "the function has the same sign at both bracket ends");
    EXPECT_EQ(static_cast<int>(RootError::NonFinite), 0);
    EXPECT_EQ(static_cast<int>(RootError::AllZero), 1);
    EXPECT_EQ(static_cast<int>(RootError::SameSign), 2);
}

// Coefficients start at the constant term: {-2, -5, -3, 1, 1} is -2 - 5x - 3x^2 + x^3 + x^4, with
// -1 three times and 2 once. A repeated root must appear as one entry with its count, not as
// several close values, and a non-zero constant is a success with an empty list.
TEST(RealRoots, ExactRootsWithMultiplicities) {
    struct Case {
        const char* name;
        std::vector<double> ascending;
        std::vector<Root> roots;
    };
    const Case cases[] = {
        {"x^2 - 1", {-1, 0, 1}, {{-1, 1}, {1, 1}}},
        {"(x - 1)^2", {1, -2, 1}, {{1, 2}}},
        {"x^3", {0, 0, 0, 1}, {{0, 3}}},
        {"(x^2 - 1)^2", {1, 0, -2, 0, 1}, {{-1, 2}, {1, 2}}},
        {"x^4", {0, 0, 0, 0, 1}, {{0, 4}}},
        {"x^2 + 1", {1, 0, 1}, {}},
        {"2x - 4 with a zero leading term", {-4, 2, 0}, {{2, 1}}},
        {"constant 5 padded with zeros", {5, 0, 0}, {}},
        {"-(x - 3)^3", {27, -27, 9, -1}, {{3, 3}}},
        {"x (x - 2)^2 with a falling lead", {0, -4, 4, -1}, {{0, 1}, {2, 2}}},
        {"(x + 1)^3 (x - 2)", {-2, -5, -3, 1, 1}, {{-1, 3}, {2, 1}}},
        {"x^4 + 1", {1, 0, 0, 0, 1}, {}},
        {"two coefficients", {3, -1.5}, {{2, 1}}},
        {"one coefficient", {7}, {}},
    };
    for (const auto& c : cases) {
        const auto roots = real_roots(c.ascending);
        ASSERT_TRUE(roots.has_value()) << c.name;
        EXPECT_EQ(list(*roots), c.roots) << c.name;
    }
}

// x^2 - 1 has the same roots whichever end the coefficients start from, so it does not settle the
// order. cubic(1, 0, 0, 0) does: as x^3 it has the triple root 0, read backwards it would be the
// constant 1 with no root.
TEST(RealRoots, WrappersTakeHighestPowerFirst) {
    EXPECT_EQ(list(*quadratic(1, 0, -1)), (std::vector<Root>{{-1, 1}, {1, 1}}));
    EXPECT_EQ(list(*quadratic(1, -2, 1)), (std::vector<Root>{{1, 2}}));
    EXPECT_EQ(list(*cubic(1, 0, 0, 0)), (std::vector<Root>{{0, 3}}));
    EXPECT_EQ(list(*quartic(1, 0, -2, 0, 1)), (std::vector<Root>{{-1, 2}, {1, 2}}));
    EXPECT_TRUE(quadratic(1, 0, 1)->empty());
    EXPECT_EQ(list(*quadratic(0, 2, -4)), (std::vector<Root>{{2, 1}}));
    EXPECT_TRUE(quadratic(0, 0, 5)->empty());
    EXPECT_EQ(list(*cubic(2, -4, 0, 0)), (std::vector<Root>{{0, 2}, {2, 1}}));
}

TEST(RealRoots, SimpleRootsAscendingWithinTolerance) {
    struct Case {
        std::vector<double> ascending;
        std::vector<double> roots;
        double tolerance;
    };
    // Each tolerance fits the size of its roots. Neighbouring doubles near 1.414 are about 2.2e-16
    // apart, so 4e-16 lets the square root miss by one step; near 0.03 they are about 3.5e-18
    // apart, hence 1e-17.
    const Case cases[] = {
        {{24, -50, 35, -10, 1}, {1, 2, 3, 4}, 1e-13},                     // (x-1)(x-2)(x-3)(x-4)
        {{-6, 11, -6, 1}, {1, 2, 3}, 1e-14},                              // (x-1)(x-2)(x-3)
        {{-2, 0, 1}, {-std::sqrt(2.0), std::sqrt(2.0)}, 4e-16},
        {{0.0009, 0, -1, 0, 0}, {-0.03, 0.03}, 1e-17},                    // trailing zeros stripped
        {{1e-6, -1.000001, 1}, {1e-6, 1}, 1e-15},                         // widely spread roots
        {{-1, -1, 1}, {(1 - std::sqrt(5.0)) / 2, (1 + std::sqrt(5.0)) / 2}, 1e-15},
    };
    for (const auto& c : cases) {
        const auto roots = real_roots(c.ascending);
        ASSERT_TRUE(roots.has_value());
        // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
        ASSERT_EQ(roots->size(), c.roots.size()) << c.ascending[0];
        for (std::size_t i = 0; i < c.roots.size(); ++i) {
            EXPECT_NEAR((*roots)[i].value, c.roots[i], c.tolerance) << "root " << i;
            EXPECT_EQ((*roots)[i].multiplicity, 1u);
        }
    }
}

TEST(RealRoots, RefusesNonFiniteAndZeroPolynomials) {
    struct Case {
        std::vector<double> ascending;
        RootError error;
    };
    // Zeros at the high end must not hide a NaN: {NaN, 0, 0, 0, 0} is non-finite, not a constant
    // without roots. No coefficients at all count as the zero polynomial. The last three rows have
    // finite input and are refused because the work itself overflows.
    const Case cases[] = {
        {{1, kNaN, 1}, RootError::NonFinite},
        {{1, 0, kInf}, RootError::NonFinite},  // even as the leading coefficient
        {{-kInf, 1}, RootError::NonFinite},
        {{kNaN, 0, 0, 0, 0}, RootError::NonFinite},
        {{0, 0, 0}, RootError::AllZero},
        {{0, 0}, RootError::AllZero},
        {{}, RootError::AllZero},
        // The root of 1 + 1e-308·x is -1e308·... past the largest double.
        {{1e300, 1e-300}, RootError::NonFinite},
        // A tiny leading coefficient makes the root bound overflow.
        {{1, 1e300, 1e-300}, RootError::NonFinite},
        // Σ|aᵢ|Bⁱ overflows although B itself is finite.
        {{1e300, 0, 0, 0, 1}, RootError::NonFinite},
    };
    for (const auto& c : cases) {
        const auto roots = real_roots(c.ascending);
        ASSERT_FALSE(roots.has_value()) << (c.ascending.empty() ? 0.0 : c.ascending[0]);
        EXPECT_EQ(roots.error(), c.error);
    }
    EXPECT_EQ(quadratic(0, 0, 0).error(), RootError::AllZero);
    EXPECT_EQ(quartic(kNaN, 1, 1, 1, 1).error(), RootError::NonFinite);
}

// Degree 4 is the limit. A sixth coefficient throws instead of returning a RootError, so a caller
// that only inspects the result does not catch this misuse.
TEST(RealRoots, MoreThanFiveCoefficientsIsAKernelBug) {
    const double six[] = {1, 2, 3, 4, 5, 6};
    EXPECT_THROW((void)real_roots(six), InternalFault);
}

TEST(BracketedNewton, SquareRootOfTwoStopsOneUlpBelow) {
    int f_calls = 0, df_calls = 0;
    auto f = [&](double x) { ++f_calls; return x * x - 2; };
    auto df = [&](double x) { ++df_calls; return 2 * x; };
    // The third argument says that f rises through the root: negative at lo, positive at hi. The
    // search relies on this and does not evaluate the ends; it starts at the midpoint, and the
    // points run 1, 1.5, 1.41667 and so on.
    const auto root = bracketed_newton(f, df, true, 0.0, 2.0, 0.0);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(*root, std::nextafter(std::sqrt(2.0), 0.0));
    // This literal parses to the double just below std::sqrt(2.0), the same one that nextafter
    // gives.
    EXPECT_EQ(*root, 1.414213562373095);
    // Six Newton steps, then the seventh value narrows the bracket below the width floor.
    EXPECT_EQ(df_calls, 6);
    EXPECT_EQ(f_calls, 7);
}

TEST(BracketedNewton, StopsAtExactZeroStalledStepAndTolerance) {
    // The midpoint is the root.
    EXPECT_EQ(*bracketed_newton([](double x) { return x - 1; }, [](double) { return 1.0; }, true, 0, 2, 0), 1.0);
    // A zero derivative falls back to bisection: f = x³ on [-1, 3] with df ≡ 0 halves the bracket.
    int calls = 0;
    const auto cube = bracketed_newton([&](double x) { ++calls; return x * x * x; }, [](double) { return 0.0; },
                                       true, -1, 3, 0.5);
    ASSERT_TRUE(cube.has_value());
    EXPECT_EQ(*cube, 0.0);  // 1, 0: the second midpoint is the root
    EXPECT_EQ(calls, 2);
    // A wide tolerance stops after the first narrowing.
    calls = 0;
    const auto wide = bracketed_newton([&](double x) { ++calls; return x - 0.3; }, [](double) { return 1.0; }, true,
                                       0, 1, 0.5);
    // f(0.5) is 0.2, so the bracket shrinks to [0, 0.5], which is as wide as the tolerance. The
    // result is the point just evaluated, which is within the tolerance of the root 0.3 but not
    // equal to it.
    EXPECT_EQ(*wide, 0.5);
    EXPECT_EQ(calls, 1);
    // A falling function: f positive at lo.
    const auto falling = bracketed_newton([](double x) { return 2 - x * x; }, [](double x) { return -2 * x; },
                                          false, 0, 2, 0);
    EXPECT_EQ(*falling, std::nextafter(std::sqrt(2.0), 0.0));
}

TEST(BracketedNewton, RefusesNonFiniteValues) {
    int calls = 0;
    const auto nan = bracketed_newton([&](double) { ++calls; return kNaN; }, [](double) { return 1.0; }, true, 0, 1, 0);
    EXPECT_EQ(nan.error(), RootError::NonFinite);
    EXPECT_EQ(calls, 1);
    // The first point is 0.5, where f is +inf. Its sign alone would be enough to narrow the
    // bracket, yet an infinite value ends the search with an error.
    const auto inf = bracketed_newton([](double x) { return x < 0.25 ? -1.0 : kInf; }, [](double) { return 1.0; },
                                      true, 0, 1, 0);
    EXPECT_EQ(inf.error(), RootError::NonFinite);
}

TEST(BracketedNewton, IterationCapReturnsTheLastNewPoint) {
    // A derivative that makes every Newton step move up by exactly 2^-40 keeps the bracket wide,
    // so only the cap stops the search: 1100 values, and the point after the last is returned.
    constexpr double step = 0x1p-40;
    int calls = 0;
    auto f = [&](double x) { ++calls; return x - 0.75; };
    // Newton moves by -f / df, which is exactly +step here. f stays negative, so only lo moves up;
    // 1100 steps of 2^-40 cover about 1e-9, far short of the root 0.75. Multiples of 2^-40 near
    // 0.5 are exact doubles, so the final comparison needs no tolerance.
    auto df = [&](double x) { return -(x - 0.75) / step; };
    const auto root = bracketed_newton(f, df, true, 0, 1, 0);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(calls, 1100);
    EXPECT_EQ(*root, 0.5 + 1100 * step);
}

TEST(NewtonInInterval, SettlesEndsAndSearches) {
    // No direction flag is passed, since the end values give it. An end where f is zero is itself
    // the answer, and when both are zero, as for x(x - 1) on [0, 1], the lower one wins.
    struct Case {
        const char* name;
        double (*f)(double);
        double (*df)(double);
        double lo, hi;
        double root;
    };
    const Case cases[] = {
        {"x - 1 on [0, 3]", [](double x) { return x - 1; }, [](double) { return 1.0; }, 0, 3, 1},
        {"x on [0, 1]", [](double x) { return x; }, [](double) { return 1.0; }, 0, 1, 0},
        {"x - 1 on [0, 1]", [](double x) { return x - 1; }, [](double) { return 1.0; }, 0, 1, 1},
        {"x(x - 1) on [0, 1]", [](double x) { return x * (x - 1); }, [](double x) { return 2 * x - 1; }, 0, 1, 0},
        {"x^2 - 2 on [0, 2]", [](double x) { return x * x - 2; }, [](double x) { return 2 * x; }, 0, 2,
         1.414213562373095},
        {"cos on [0, 3]", [](double x) { return std::cos(x); }, [](double x) { return -std::sin(x); }, 0, 3,
         M_PI / 2},
    };
    for (const auto& c : cases) {
        const auto root = newton_in_interval(c.f, c.df, c.lo, c.hi, 0.0);
        ASSERT_TRUE(root.has_value()) << c.name;
        if (c.root == M_PI / 2)
            EXPECT_NEAR(*root, c.root, 4e-16) << c.name;
        else
            EXPECT_EQ(*root, c.root) << c.name;
    }
}

// Both ends are evaluated, lower first, even though f(0) is already zero, and nothing in between.
TEST(NewtonInInterval, EvaluatesTheLowerEndFirst) {
    std::vector<double> points;
    const auto root = newton_in_interval([&](double x) { points.push_back(x); return x * (x - 1); },
                                         [](double x) { return 2 * x - 1; }, 0.0, 1.0, 0.0);
    EXPECT_EQ(*root, 0.0);
    EXPECT_EQ(points, (std::vector<double>{0.0, 1.0}));
}

TEST(NewtonInInterval, RefusesBadInputBeforeCallingF) {
    struct Case {
        double lo, hi, tol;
    };
    // Tolerance and ends are checked before f runs, so calls has to stay 0 in each row.
    const Case cases[] = {
        {0, 1, -1e-9}, {0, 1, kNaN}, {0, 1, kInf}, {-kInf, 1, 0}, {0, kInf, 0}, {kNaN, 1, 0},
    };
    for (const auto& c : cases) {
        int calls = 0;
        const auto root =
            newton_in_interval([&](double x) { ++calls; return x - 0.5; }, [](double) { return 1.0; }, c.lo, c.hi, c.tol);
        EXPECT_EQ(root.error(), RootError::NonFinite) << c.lo << " " << c.hi << " " << c.tol;
        EXPECT_EQ(calls, 0);
    }
    // -0.0 compares equal to 0.0, so it is a valid tolerance and not a negative one.
    const auto negative_zero =
        newton_in_interval([](double x) { return x - 0.5; }, [](double) { return 1.0; }, 0.0, 1.0, -0.0);
    EXPECT_EQ(*negative_zero, 0.5);
}

TEST(NewtonInInterval, RefusesSameSignAndNonFiniteEnds) {
    const auto same = newton_in_interval([](double x) { return x * x + 1; }, [](double x) { return 2 * x; }, -1.0, 1.0, 0.0);
    EXPECT_EQ(same.error(), RootError::SameSign);
    const auto nan_lo = newton_in_interval([](double x) { return x == 0 ? kNaN : x; }, [](double) { return 1.0; }, 0.0,
                                           1.0, 0.0);
    EXPECT_EQ(nan_lo.error(), RootError::NonFinite);
    // f(0) = -1 and f(1) = +inf have opposite signs, so a sign check alone would let this bracket
    // through.
    const auto inf_hi = newton_in_interval([](double x) { return x == 1 ? kInf : -1.0; }, [](double) { return 1.0; },
                                           0.0, 1.0, 0.0);
    EXPECT_EQ(inf_hi.error(), RootError::NonFinite);
}

}  // namespace
}  // namespace norve::math
