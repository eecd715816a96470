/*
 * Checks Bernstein-form arithmetic on coefficient vectors and the binomial table behind it.
 * combine and mul work through a table of fixed order, while eval and derivative take none. The
 * tests pin down results together with the conventions at the edges: empty input, reads past the
 * table and a table too small for a product.
 */
#include "geom/bernstein.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/bernstein2.h"
#include "platform/fault.h"

namespace norve::geom {
namespace {

using Coefficients = std::vector<double>;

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
    // The first read passes the end of a row, the next two pass the last row; all three are
    // answered with zero.
    EXPECT_EQ(table.get(3, 4), 0.0);
    EXPECT_EQ(table.get(4, 0), 0.0);
    EXPECT_EQ(table.get(25, 3), 0.0);
    EXPECT_EQ(table.get(3, 2), 3.0);
}

TEST(Binomials, LargeRowsAreExact) {
    const auto table = Binomials::make(75);
    // This is the largest entry of row 50 and still below 2^53, so the comparison with a double
    // literal is exact.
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
    EXPECT_EQ(table.combine(terms), (Coefficients{5, 8}));
    const Term<Coefficients> reversed[] = {{3.0, b}, {2.0, a}};
    // With b first the result has three places, and a adds nothing to the last: 3 * 5 = 15.
    EXPECT_EQ(table.combine(reversed), (Coefficients{5, 8, 15}));
    EXPECT_TRUE(table.combine(std::span<const Term<Coefficients>>{}).empty());
}

TEST(Mul, ExactProducts) {
    struct Case {
        Coefficients p, q, product;
    };
    // Each product coefficient is a binomially weighted mean: t * t gives {0, 0, 1}, and (1 - t) *
    // t gives 1 / C(2, 1) = 0.5 in the middle.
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
    // Degrees 3 and 4 add up to 7, so there are 8 coefficients and a table of order 7 is just
    // enough.
    ASSERT_EQ(pq.size(), 8u);
    for (double t : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0})
        EXPECT_NEAR(eval(pq, t), eval(p, t) * eval(q, t), 1e-14) << "t = " << t;
}

TEST(Mul, TableTooSmallIsAnInternalFault) {
    const auto table = Binomials::make(3);
    const Coefficients p = {1, 2, 3}, q = {1, 2};
    EXPECT_NO_THROW(mul(p, q, table));
    // p has degree 2, so p * p needs order 4; the product with q needs 3 and fits.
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
    Coefficients large(200, 1.0);
    EXPECT_DOUBLE_EQ(eval(large, 0.3), 1.0);
}

TEST(Derivative, DifferencesTimesDegree) {
    struct Case {
        Coefficients c, d;
    };
    // Each entry is the degree times the step between neighbours: in the last case 3 * (1 - 0) =
    // 3. Input without a step gives {0}.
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
