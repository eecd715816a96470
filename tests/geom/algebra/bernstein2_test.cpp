/*
 * Checks polynomials in two variables stored as a flat grid of Bernstein coefficients, with the v
 * index running fastest. Small grids worked by hand are compared exactly; larger ones are compared
 * by value at sample points, within a rounding allowance. eval is first pinned to the corner
 * coefficients and to products of one-variable polynomials, and then serves as the reference for
 * splitting, restricting, growing and multiplying. Products and division by a linear factor also
 * take a table of binomials, which must be large enough for the degrees involved.
 */
#include "geom/algebra/bernstein2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/fault.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using Coefficients = std::vector<double>;

// Copies the flat coefficients into a vector that can be compared and printed. The degrees are
// lost here, so tests that care about the shape check them separately.
Coefficients of(const Poly2& p) { return Coefficients(p.coefficients().begin(), p.coefficients().end()); }

// A polynomial of degrees (2, 3) with unremarkable coefficients.
Poly2 sample() {
    // Degrees (2, 3) mean 3 rows of 4 coefficients, with entry (i, j) at position 4i + j. The
    // corners are therefore positions 0, 3, 8 and 11: 0.3, 0.5, -2.4 and -0.1.
    return Poly2({2, 3}, {0.3, -1.1, 2.0, 0.5, 1.7, 0.2, -0.9, 1.3, -2.4, 0.6, 0.8, -0.1});
}

TEST(Poly2, RefusesAWrongCoefficientCount) {
    // Degrees (1, 1) need (1 + 1)(1 + 1) = 4 coefficients.
    EXPECT_THROW(Poly2({1, 1}, {1, 2, 3}), InternalFault);
    EXPECT_NO_THROW(Poly2({1, 1}, {1, 2, 3, 4}));
}

TEST(Poly2, OuterIsTheTensorProduct) {
    const auto p = Poly2::outer(Coefficients{1, 2}, Coefficients{3});
    EXPECT_EQ(p.degrees(), (Poly2::Degrees{1, 0}));
    EXPECT_EQ(of(p), (Coefficients{3, 6}));
    // Entry (i, j) is a[i] * b[j]: the first row is 1 * {3, 4, 5} and the second 2 * {3, 4, 5}.
    // Empty factors give degrees (0, 0) rather than a negative degree.
    const auto q = Poly2::outer(Coefficients{1, 2}, Coefficients{3, 4, 5});
    EXPECT_EQ(q.degrees(), (Poly2::Degrees{1, 2}));
    EXPECT_EQ(of(q), (Coefficients{3, 4, 5, 6, 8, 10}));
    EXPECT_EQ(Poly2::outer(Coefficients{}, Coefficients{}).degrees(), (Poly2::Degrees{0, 0}));
    EXPECT_EQ(q.at(1, 2), 10.0);
}

// At a corner a single Bernstein basis function is 1 and the others are 0, so the values can be
// compared exactly.
TEST(Poly2, EvalAtCornersGivesCornerCoefficients) {
    const auto p = sample();
    EXPECT_EQ(p.eval(0, 0), 0.3);
    EXPECT_EQ(p.eval(0, 1), 0.5);
    EXPECT_EQ(p.eval(1, 0), -2.4);
    EXPECT_EQ(p.eval(1, 1), -0.1);
}

TEST(Poly2, EvalAndAcrossAgreeWithTheTensorProduct) {
    const Coefficients a = {1.5, -0.5, 2.0}, b = {0.25, 3.0};
    const auto p = Poly2::outer(a, b);
    for (double u : {0.0, 0.2, 0.65, 1.0})
        for (double v : {0.0, 0.4, 0.9}) {
            EXPECT_NEAR(p.eval(u, v), eval(a, u) * eval(b, v), 1e-15) << u << ", " << v;
            // across fixes u and leaves the coefficients of a polynomial in v, two of them here
            // because b has degree 1.
            EXPECT_NEAR(eval(p.across(u), v), p.eval(u, v), 1e-15) << u << ", " << v;
        }
    EXPECT_EQ(p.across(0.3).size(), 2u);
}

TEST(Poly2, TransposedExchangesTheVariables) {
    const auto p = sample();
    const auto t = p.transposed();
    EXPECT_EQ(t.degrees(), (Poly2::Degrees{3, 2}));
    for (std::size_t i = 0; i <= 2; ++i)
        for (std::size_t j = 0; j <= 3; ++j) EXPECT_EQ(t.at(j, i), p.at(i, j));
    const auto back = t.transposed();
    EXPECT_EQ(back.degrees(), p.degrees());
    EXPECT_EQ(of(back), of(p));
}

TEST(Poly2, SplitHalvesALinearRow) {
    // The value at the split, (0 + 2) / 2 = 1, ends the lower half and starts the upper one, so
    // the halves meet there.
    const auto halves = Poly2({0, 1}, {0, 2}).split_v(0.5);
    EXPECT_EQ(of(halves.lower), (Coefficients{0, 1}));
    EXPECT_EQ(of(halves.upper), (Coefficients{1, 2}));
    const auto columns = Poly2({1, 0}, {0, 2}).split_u(0.5);
    EXPECT_EQ(of(columns.lower), (Coefficients{0, 1}));
    EXPECT_EQ(of(columns.upper), (Coefficients{1, 2}));
}

TEST(Poly2, SplitUMatchesSplittingTheTransposedRows) {
    const auto p = sample();
    // 1.125 and -0.2 lie outside [0, 1], so a split must also work as an extrapolation. The
    // comparison is exact, which requires both routes to do the same arithmetic in the same order.
    for (double t : {0.5, 0.3, 1.125, -0.2}) {
        const auto direct = p.split_u(t);
        const auto through = p.transposed().split_v(t);
        EXPECT_EQ(of(direct.lower), of(through.lower.transposed())) << t;
        EXPECT_EQ(of(direct.upper), of(through.upper.transposed())) << t;
    }
}

TEST(Poly2, SplitHalvesReparametrise) {
    const auto p = sample();
    const double t = 0.3;
    const auto v = p.split_v(t);
    const auto u = p.split_u(t);
    for (double x : {0.0, 0.25, 0.5, 1.0})
        for (double y : {0.0, 0.7, 1.0}) {
            // Each half is a polynomial over its own [0, 1]: the lower maps y to t * y, the upper
            // to t + (1 - t) * y. In the u checks the arguments are swapped so that y again runs
            // along the split variable.
            EXPECT_NEAR(v.lower.eval(x, y), p.eval(x, t * y), 1e-14);
            EXPECT_NEAR(v.upper.eval(x, y), p.eval(x, t + (1 - t) * y), 1e-14);
            EXPECT_NEAR(u.lower.eval(y, x), p.eval(t * y, x), 1e-14);
            EXPECT_NEAR(u.upper.eval(y, x), p.eval(t + (1 - t) * y, x), 1e-14);
        }
}

TEST(Poly2, RestrictedToTheSquareReproduces) {
    const auto p = sample();
    const auto r = p.restricted({0, 1}, {0, 1});
    ASSERT_EQ(r.degrees(), p.degrees());
    for (std::size_t k = 0; k < of(p).size(); ++k) EXPECT_NEAR(of(r)[k], of(p)[k], 1e-15);
}

TEST(Poly2, RestrictedCornersAreValuesAtTheBoxCorners) {
    const auto p = sample();
    const auto r = p.restricted({0.25, 0.5}, {0, 1});
    EXPECT_NEAR(r.at(0, 0), p.eval(0.25, 0), 1e-14);
    EXPECT_NEAR(r.at(0, 3), p.eval(0.25, 1), 1e-14);
    EXPECT_NEAR(r.at(2, 0), p.eval(0.5, 0), 1e-14);
    EXPECT_NEAR(r.at(2, 3), p.eval(0.5, 1), 1e-14);
    const auto box = p.restricted({0.1, 0.6}, {0.3, 0.8});
    // The box's sides are both 0.5 long, so x maps to 0.1 + 0.5x and y to 0.3 + 0.5y.
    for (double x : {0.0, 0.4, 1.0})
        for (double y : {0.0, 0.5, 1.0})
            EXPECT_NEAR(box.eval(x, y), p.eval(0.1 + 0.5 * x, 0.3 + 0.5 * y), 1e-14);
}

TEST(Poly2, RestrictedFromZeroAndByNaNQuotient) {
    // p is u itself, so the two coefficients of a result are the box's end values. The box is cut
    // by taking the lower part at u_hi and then the upper part at u_lo / u_hi. For 0.75 and 0.5
    // that quotient is 1.5 and is clamped to 1.
    const auto p = Poly2({1, 0}, {0, 1});
    // u_hi = 0: s = 0, the box [0, 0] is the single value p(0).
    EXPECT_EQ(of(p.restricted({0, 0}, {0, 1})), (Coefficients{0, 0}));
    // u_lo = u_hi = 0.5: quotient 1, the value at 0.5 twice.
    EXPECT_EQ(of(p.restricted({0.5, 0.5}, {0, 1})), (Coefficients{0.5, 0.5}));
    // A NaN quotient counts as 1: the upper half at 1 of [0, 0.5] is the value at 0.5 twice.
    EXPECT_EQ(of(p.restricted({NAN, 0.5}, {0, 1})), (Coefficients{0.5, 0.5}));
    // u_lo above u_hi clamps the quotient to 1 as well.
    EXPECT_EQ(of(p.restricted({0.75, 0.5}, {0, 1})), (Coefficients{0.5, 0.5}));
}

TEST(Poly2, GrownWidensByAnEighth) {
    // The square grows by 1/8 at both ends, from [0, 1] to [-0.125, 1.125], a width of 1.25. An
    // eighth is exact in binary, so the linear cases can be compared exactly.
    EXPECT_EQ(of(Poly2({1, 0}, {0, 1}).grown()), (Coefficients{-0.125, 1.125}));
    EXPECT_EQ(of(Poly2({0, 1}, {0, 1}).grown()), (Coefficients{-0.125, 1.125}));
    const auto constant = Poly2({2, 1}, Coefficients(6, 0.75)).grown();
    for (double c : of(constant)) EXPECT_EQ(c, 0.75);
    const auto p = sample();
    const auto g = p.grown();
    for (double x : {0.0, 0.3, 1.0})
        for (double y : {0.0, 0.6, 1.0})
            EXPECT_NEAR(g.eval(x, y), p.eval(-0.125 + 1.25 * x, -0.125 + 1.25 * y), 1e-13);
}

TEST(Poly2, Derivatives) {
    const auto p = Poly2({2, 1}, {0, 1, 2, 4, 8, 16});
    // du is the degree times the difference of neighbouring rows: 2 * ({2, 4} - {0, 1}) = {4, 6}
    // and 2 * ({8, 16} - {2, 4}) = {12, 24}. A variable of degree 0 keeps degree 0 and gives
    // zeros.
    const auto pu = p.du();
    EXPECT_EQ(pu.degrees(), (Poly2::Degrees{1, 1}));
    EXPECT_EQ(of(pu), (Coefficients{4, 6, 12, 24}));
    const auto pv = p.dv();
    EXPECT_EQ(pv.degrees(), (Poly2::Degrees{2, 0}));
    EXPECT_EQ(of(pv), (Coefficients{1, 2, 8}));
    const auto flat_u = Poly2({0, 2}, {1, 2, 3}).du();
    EXPECT_EQ(flat_u.degrees(), (Poly2::Degrees{0, 2}));
    EXPECT_EQ(of(flat_u), (Coefficients{0, 0, 0}));
    const auto flat_v = Poly2({1, 0}, {1, 2}).dv();
    EXPECT_EQ(flat_v.degrees(), (Poly2::Degrees{1, 0}));
    EXPECT_EQ(of(flat_v), (Coefficients{0, 0}));
}

TEST(Poly2, MulOfLinearFactors) {
    const auto table = Binomials::make(2);
    const auto u = Poly2({1, 0}, {0, 1});
    const auto uu = u.mul(u, table);
    EXPECT_EQ(uu.degrees(), (Poly2::Degrees{2, 0}));
    EXPECT_EQ(of(uu), (Coefficients{0, 0, 1}));
    const auto v = Poly2({0, 1}, {0, 1});
    const auto uv = u.mul(v, table);
    EXPECT_EQ(uv.degrees(), (Poly2::Degrees{1, 1}));
    EXPECT_EQ(of(uv), (Coefficients{0, 0, 0, 1}));
}

TEST(Poly2, MulValuesMultiply) {
    const auto p = sample();
    const auto q = Poly2({1, 2}, {1.0, -0.5, 0.25, 2.0, 0.75, -1.5});
    const auto table = Binomials::make(5);
    const auto pq = p.mul(q, table);
    EXPECT_EQ(pq.degrees(), (Poly2::Degrees{3, 5}));
    for (double x : {0.0, 0.15, 0.5, 0.9})
        for (double y : {0.0, 0.35, 1.0}) EXPECT_NEAR(pq.eval(x, y), p.eval(x, y) * q.eval(x, y), 1e-13);
}

TEST(Poly2, MulWithATableTooSmallIsAnInternalFault) {
    const auto p = sample();
    // p times p has degrees (4, 6), so a table up to 5 is too small and one up to 6 suffices.
    // over_linear needs more than 1 for p, whose u degree is 2.
    EXPECT_THROW(p.mul(p, Binomials::make(5)), InternalFault);
    EXPECT_NO_THROW(p.mul(p, Binomials::make(6)));
    EXPECT_THROW(p.over_linear(Binomials::make(1), 0.5, 0.0), InternalFault);
}

TEST(Poly2, OverLinearDividesByTheFactor) {
    const auto table = Binomials::make(4);
    // {-0.5, 0.5} is u - 0.5, so dividing at t = 0.5 leaves 1. The last argument is the error
    // bound of the input, and the returned bound is that of the quotient.
    const auto [q, bound] = Poly2({1, 0}, {-0.5, 0.5}).over_linear(table, 0.5, 0.0);
    EXPECT_EQ(q.degrees(), (Poly2::Degrees{0, 0}));
    EXPECT_EQ(of(q), (Coefficients{1}));
    EXPECT_EQ(bound, 0.0);

    // With u degree 0 the polynomial and its bound come back unchanged.
    const auto constant = Poly2({0, 2}, {1, 2, 3});
    const auto [same, r] = constant.over_linear(table, 0.3, 0.25);
    EXPECT_EQ(same.degrees(), constant.degrees());
    EXPECT_EQ(of(same), of(constant));
    EXPECT_EQ(r, 0.25);
}

TEST(Poly2, OverLinearRecoversTheQuotient) {
    const auto table = Binomials::make(4);
    const auto quotient = Poly2({2, 1}, {0.5, -1.0, 2.0, 0.25, -0.75, 1.5});
    for (double t : {0.2, 0.5, 0.85}) {
        // (u - t) in Bernstein form is [-t, 1 - t].
        const auto factor = Poly2({1, 0}, {-t, 1 - t});
        const auto p = factor.mul(quotient, table);
        // The product has u degree 3 and the division brings it back to 2. The bound may grow on
        // the way but not shrink, and must stay below 1e-9 even for t near an end.
        const auto [q, bound] = p.over_linear(table, t, 1e-12);
        ASSERT_EQ(q.degrees(), quotient.degrees()) << t;
        for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(of(q)[k], of(quotient)[k], 1e-13) << t;
        EXPECT_GE(bound, 1e-12);
        EXPECT_LT(bound, 1e-9);
    }
}

TEST(Poly2, OverLinearBoundAtTheSwitchIndex) {
    // du = 2, t = 0.25: k = round(0.5) = 1 (halves away from zero), one forward and one backward
    // step: forward e_0 = r / 0.25 = 4r, backward E_1 = r / 0.75, e_1 = E_1 / 1.
    const auto table = Binomials::make(2);
    // These are the degree 2 coefficients of u - 0.25, so the quotient is 1. With r = 1 the
    // forward step gives 4 and the backward one 1 / 0.75 = 1.33; the larger is the bound.
    const auto p = Poly2({2, 0}, {-0.25, 0.25, 0.75});
    const auto [q, bound] = p.over_linear(table, 0.25, 1.0);
    EXPECT_EQ(bound, 4.0);
    EXPECT_NEAR(q.eval(0.6, 0), 1.0, 1e-15);
}

TEST(Poly2, CombineWorksOnTheFlatStorage) {
    const auto p = sample();
    const Term<Poly2> one[] = {{2.0, p}};
    const auto doubled = Binomials::make(0).combine(one);
    EXPECT_EQ(doubled.degrees(), p.degrees());
    for (std::size_t k = 0; k < of(p).size(); ++k) EXPECT_EQ(of(doubled)[k], 2 * of(p)[k]);
    const auto short_term = Poly2({0, 1}, {10, 20});
    // Terms are added position by position in the flat storage, and a shorter one counts as 0 past
    // its end: positions 0 and 1 change, position 2 stays 2.0. The result is the sum of the
    // polynomials only if the terms have equal degrees.
    const Term<Poly2> two[] = {{1.0, p}, {-1.0, short_term}};
    const auto mixed = Poly2::combine(two);
    EXPECT_EQ(of(mixed)[0], 0.3 - 10);
    EXPECT_EQ(of(mixed)[1], -1.1 - 20);
    EXPECT_EQ(of(mixed)[2], 2.0);
    EXPECT_THROW(Poly2::combine(std::span<const Term<Poly2>>{}), InternalFault);
}

}  // namespace
}  // namespace norve::geom
