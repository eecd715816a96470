/*
 * Checks polynomials in Bernstein form over [0, 1], held as plain vectors of coefficients: the
 * binomial table, linear combinations, products, evaluation, derivatives and the search for sign
 * changes. A table made for a fixed order goes into combine and mul, and a product needs an order
 * no smaller than the sum of the two degrees. Results that binary arithmetic gives exactly are
 * compared with EXPECT_EQ, rounded ones within a tolerance. Two of the root searches build their
 * input with mul, so they also depend on correct products.
 */
#include "geom/algebra/bernstein.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/algebra/bernstein2.h"
#include "platform/fault.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using Coefficients = std::vector<double>;

// One table type has to serve both coefficient vectors and Poly2; a mismatch stops the build here.
static_assert(BernsteinAlgebra<Binomials, std::vector<double>>);
static_assert(BernsteinAlgebra<Binomials, Poly2>);

TEST(Binomials, RowsArePascalsTriangle) {
    const auto table = Binomials::make(4);
    EXPECT_EQ(table.order(), 4u);
    const std::vector<Coefficients> rows = {{1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}, {1, 4, 6, 4, 1}};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto row = table.row(k);
        EXPECT_EQ(Coefficients(row.begin(), row.end()), rows[k]) << "row " << k;
    }
    const auto single = Binomials::make(0);
    EXPECT_EQ(single.order(), 0u);
    EXPECT_EQ(single.get(0, 0), 1.0);
}

TEST(Binomials, ReadsOutsideTheTableGiveZero) {
    const auto table = Binomials::make(3);
    // Column 4 lies past the end of row 3, while rows 4 and 25 lie past the order; both kinds of
    // read must give zero, not a fault.
    EXPECT_EQ(table.get(3, 4), 0.0);
    EXPECT_EQ(table.get(4, 0), 0.0);
    EXPECT_EQ(table.get(25, 3), 0.0);
    EXPECT_EQ(table.get(3, 2), 3.0);
}

TEST(Binomials, LargeRowsAreExact) {
    const auto table = Binomials::make(75);
    // C(50, 25) is below 2^53, so a double holds it without rounding and strict equality is fair.
    EXPECT_EQ(table.get(50, 25), 126410606437752.0);
    EXPECT_EQ(table.get(75, 1), 75.0);
    EXPECT_EQ(table.get(75, 74), 75.0);
}

TEST(Binomials, RequireRefusesATableTooSmall) {
    const auto table = Binomials::make(3);
    EXPECT_NO_THROW(table.require(3));
    EXPECT_THROW(table.require(4), InternalFault);
}

TEST(Combine, FirstTermsLengthRules) {
    const auto table = Binomials::make(2);
    const Coefficients a = {1, 1}, b = {1, 2, 5};
    const Term<Coefficients> terms[] = {{2.0, a}, {3.0, b}};
    // The first term sets the length: 2 * 1 + 3 * 1 = 5 and 2 * 1 + 3 * 2 = 8, and the 5 in b is
    // dropped. Reversed, a counts as zero past its end, which leaves 3 * 5 = 15 in third place.
    EXPECT_EQ(table.combine(terms), (Coefficients{5, 8}));
    const Term<Coefficients> reversed[] = {{3.0, b}, {2.0, a}};
    EXPECT_EQ(table.combine(reversed), (Coefficients{5, 8, 15}));
    EXPECT_TRUE(table.combine(std::span<const Term<Coefficients>>{}).empty());
}

TEST(Mul, ExactProducts) {
    struct Case {
        Coefficients p, q, product;
    };
    // The middle 0.5 in the third case is 1 * 1 / C(2, 1). An empty factor acts as the constant
    // zero, so the result has the length of the other factor.
    const Case cases[] = {
        {{1}, {3, -4}, {3, -4}},
        {{0, 1}, {0, 1}, {0, 0, 1}},
        {{1, 0}, {0, 1}, {0, 0.5, 0}},
        {{2, 2, 2}, {1, 1}, {2, 2, 2, 2}},
        {{}, {1, 2}, {0, 0}},
        {{1, 2, 3}, {}, {0, 0, 0}},
    };
    const auto table = Binomials::make(6);
    for (const auto& c : cases) EXPECT_EQ(mul(c.p, c.q, table), c.product);
}

TEST(Mul, ValuesMultiply) {
    const Coefficients p = {0.3, -1.2, 2.5, 0.7}, q = {1.5, -0.25, 0.125, 2.0, -3.0};
    const auto table = Binomials::make(7);
    const auto pq = mul(p, q, table);
    ASSERT_EQ(pq.size(), 8u);
    for (double t : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0})
        EXPECT_NEAR(eval(pq, t), eval(p, t) * eval(q, t), 1e-14) << "t = " << t;
}

TEST(Mul, TableTooSmallIsAnInternalFault) {
    const auto table = Binomials::make(3);
    const Coefficients p = {1, 2, 3}, q = {1, 2};
    EXPECT_NO_THROW(mul(p, q, table));
    EXPECT_THROW(mul(p, p, table), InternalFault);
}

TEST(Eval, EndsAreEndCoefficientsAndInteriorIsDeCasteljau) {
    const Coefficients c = {0.3, -7.1, 2.9};
    EXPECT_EQ(eval(c, 0.0), 0.3);
    EXPECT_EQ(eval(c, 1.0), 2.9);
    // 0.3 (1 - t)^2 - 14.2 t (1 - t) + 2.9 t^2 at t = 0.5
    EXPECT_DOUBLE_EQ(eval(c, 0.5), 0.075 - 3.55 + 0.725);
    EXPECT_EQ(eval(Coefficients{4.5}, 0.7), 4.5);
    EXPECT_EQ(eval(Coefficients{}, 0.7), 0.0);
    // Equal coefficients make a constant at whatever degree, so the value at degree 199 must still
    // be 1.
    Coefficients large(200, 1.0);
    EXPECT_DOUBLE_EQ(eval(large, 0.3), 1.0);
}

TEST(Derivative, DifferencesTimesDegree) {
    struct Case {
        Coefficients c, d;
    };
    // With {1, 3, 2} the degree is 2, so 2 * (3 - 1) = 4 and 2 * (2 - 3) = -2. Constant and empty
    // input give a single zero, not an empty vector.
    const Case cases[] = {
        {{7}, {0}},
        {{}, {0}},
        {{1, 3}, {2}},
        {{1, 3, 2}, {4, -2}},
        {{0, 0, 0, 1}, {0, 0, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(derivative(c.c), c.d);
}

}  // namespace
}  // namespace norve::geom

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

TEST(SignChangeCandidates, Table) {
    struct Case {
        Coefficients c;
        double tol;
        Coefficients candidates;
    };
    // A piece wholly within tol is reported by its midpoint, and empty input is answered the same
    // way, hence 0.5 for both.
    const Case cases[] = {
        {{-1, 1}, 1e-12, {0.5}},
        {{1, 2, 3}, 1e-12, {}},
        {{0, 1, 1}, 1e-12, {}},             // a root at the end is not reported
        {{1, 1, 0}, 1e-12, {}},
        {{0.25, -0.25, 0.25}, 1e-12, {0.5}},  // double root found by the split-point test
        {{1e-10, -1e-10, 5e-11}, 1e-9, {0.5}},  // all within tol
        {{}, 1e-12, {0.5}},
        {{-1, 3}, 1e-12, {0.25}},           // 4t - 1: Newton lands on the root exactly
    };
    for (const auto& c : cases) EXPECT_EQ(sign_change_candidates(c.c, c.tol), c.candidates);
}

TEST(SignChangeCandidates, RootsOfAProductAreFoundSortedAndDistinct) {
    // (t - 0.2)(t - 0.5)(t - 0.9) in Bernstein form, built by products of linear factors.
    const auto table = Binomials::make(3);
    const Coefficients a = {-0.2, 0.8}, b = {-0.5, 0.5}, c = {-0.9, 0.1};
    const auto p = mul(mul(a, b, table), c, table);
    const auto roots = sign_change_candidates(p, 1e-14);
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_NEAR(roots[0], 0.2, 1e-15);
    // 0.5 is the first split point: its value there is exactly zero.
    EXPECT_EQ(roots[1], 0.5);
    EXPECT_NEAR(roots[2], 0.9, 1e-15);
}

TEST(SignChangeCandidates, NonFiniteCoefficientsGiveMidpointsNotFailures) {
    const Coefficients c = {-1, NAN, 1};
    const auto r = sign_change_candidates(c, 1e-12);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_GE(r[0], 0.0);
    EXPECT_LE(r[0], 1.0);
}

TEST(SignChangeCandidates, TangentialRootOffTheSplitPointsStopsAtTheDepthLimit) {
    // (t - 0.3)^2, a double root at 0.3, which is never a split point: the search halves around it
    // until a piece vanishes within tol or the depth limit, and reports that piece's midpoint.
    const auto table = Binomials::make(2);
    const Coefficients f = {-0.3, 0.7};
    const auto p = mul(f, f, table);
    const auto r = sign_change_candidates(p, 1e-15);
    ASSERT_FALSE(r.empty());
    // Near a double root the value is the squared distance, so 1e-15 is already met about 3e-8
    // away. Several candidates may come back, and each must lie close to 0.3.
    for (double x : r) EXPECT_NEAR(x, 0.3, 1e-6);
}

}  // namespace
}  // namespace norve::geom
