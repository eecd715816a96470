/*
 * Exercises three steps of spline evaluation: checking a knot vector against a degree and a number
 * of control points, finding the knot span that holds a parameter, and tabulating the basis
 * functions on that span with their first two derivatives. The steps chain, since the span found
 * for a parameter is what the derivative table is then built from. Unfit knot data comes back from
 * validate as an error text, while a broken precondition in the later steps throws InternalFault.
 * Expected values come from closed forms or from identities that hold at every degree.
 */
#include "geom/nurbs/basis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::geom::nurbs::basis {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using norve::platform::kInf;

// Returns count + degree + 1 knots: each end degree + 1 times, the integers between them once.
// clamped(2, 4) gives 0, 0, 0, 1, 2, 2, 2. The count must exceed the degree, because the
// difference is unsigned.
std::vector<double> clamped(std::size_t degree, std::size_t count) {
    // Clamped uniform knots 0..count − degree.
    std::vector<double> k;
    for (std::size_t i = 0; i <= degree; ++i) k.push_back(0.0);
    for (std::size_t i = 1; i < count - degree; ++i) k.push_back(static_cast<double>(i));
    for (std::size_t i = 0; i <= degree; ++i) k.push_back(static_cast<double>(count - degree));
    return k;
}

TEST(BasisValidate, ReportsTheFirstBrokenRule) {
    struct Case {
        std::size_t degree;
        std::vector<double> knots;
        std::size_t count;
        std::string message;
    };
    // Some rows break several rules at once, which fixes the order of the checks. The second row
    // has 52 knots where degree 26 with 27 points needs 54, yet the degree is what gets reported.
    const Case cases[] = {
        {0, {0, 1}, 1, "degree 0 is not in 1..=25"},
        {26, clamped(25, 26), 27, "degree 26 is not in 1..=25"},
        {3, {0, 0, 0, 0, 1, 1, 1}, 3, "3 control points for degree 3: at least 4 are needed"},
        {2, {0, 0, 0, 1, 1, 1}, 4, "6 knots for degree 2 and 4 control points: 7 are needed"},
        // Finiteness is scanned before any decrease.
        {2, {0, 2, 1, kNaN, 3, 4, 5}, 4, "knot 3 is not finite"},
        {2, {0, 0, 0, 1, 1, kInf, kInf}, 4, "knot 5 is not finite"},
        {2, {0, 0, 1, 0.5, 2, 2, 2}, 4, "knots 2 and 3 decrease: 1 > 0.5"},
        // A late decrease wins over an early subnormal gap.
        {2, {0, 1e-310, 1, 2, 3, 4, 3.5}, 4, "knots 5 and 6 decrease: 4 > 3.5"},
        {2, {0, 0, 0, 1e-310, 1, 1, 1}, 4,
         "knots 2 and 3 are a subnormal span apart: 0 and 0." + std::string(309, '0') + "1"},
        {1, {0, 1, 1, 1}, 2, "the domain [1, 1] is empty"},
        {1, {0, 0, 1, 1, 1}, 3, "the span ending at the domain's end 1 is empty"},
        {2, {0, 0, 0, 0, 1, 2, 2, 2}, 5, "knot 0 has multiplicity 4, above degree + 1 = 3"},
        {2, {0, 0, 0, 1, 1, 1, 2, 2, 2}, 6, "interior knot 1 has multiplicity 3, above the degree 2"},
    };
    for (const auto& c : cases) {
        const auto r = validate(c.degree, c.knots, c.count);
        ASSERT_FALSE(r.has_value()) << c.message;
        EXPECT_EQ(r.error(), c.message);
    }
}

TEST(BasisValidate, AcceptsValidVectors) {
    struct Case {
        std::size_t degree;
        std::vector<double> knots;
        std::size_t count;
    };
    // These rows sit on the limits: the highest degree with the fewest points it allows, then an
    // interior knot repeated exactly as often as the degree.
    const Case cases[] = {
        {25, clamped(25, 26), 26},
        {2, {0, 0, 0, 1, 1, 2, 2, 2}, 5},
        {2, {0, 1, 2, 3, 4, 5, 6}, 4},        // unclamped: domain [2, 4]
        {1, {-5, 0, 1, 1}, 2},                // knots outside the domain may repeat
        {2, {0, 0, 0, 1e-300, 1, 1, 1}, 4},   // a tiny but normal gap
    };
    for (const auto& c : cases) EXPECT_TRUE(validate(c.degree, c.knots, c.count).has_value());
}

TEST(BasisFindSpan, PicksTheLastSpanStartingAtOrBelowT) {
    const std::vector<double> k = {0, 0, 0, 1, 1, 2, 2, 2};  // degree 2, 5 points
    struct Case {
        double t;
        std::size_t span;
    };
    // At t = 1 the answer is 4, not 3, because knots 3 and 4 are both 1 and the span between them
    // is empty. The domain's end, and anything beyond it, belongs to the last span that has
    // length; values below the domain and NaN go to the first.
    const Case cases[] = {{0.0, 2}, {0.5, 2}, {1.0, 4}, {1.5, 4}, {2.0, 4},
                          {-3.0, 2}, {7.0, 4}, {kNaN, 2}, {-kInf, 2}, {kInf, 4}};
    for (const auto& c : cases) EXPECT_EQ(find_span(2, k, 5, c.t), c.span) << c.t;
    const std::vector<double> unclamped = {0, 1, 2, 3, 4, 5, 6};  // domain [2, 4]
    // On unclamped knots the limits are still the domain's: 1.0 lies in span 1 but is raised to
    // span 2, and the end 4.0 stays in span 3.
    EXPECT_EQ(find_span(2, unclamped, 4, 1.0), 2u);
    EXPECT_EQ(find_span(2, unclamped, 4, 3.0), 3u);
    EXPECT_EQ(find_span(2, unclamped, 4, 4.0), 3u);
}

TEST(BasisDerivatives, RowsSumToOneAndZero) {
    for (std::size_t p = 1; p <= kMaxDegree; ++p) {
        // Three more points than the degree give three unit spans on [0, 3], so the parameters
        // reach both ends and each span.
        const std::vector<double> k = clamped(p, p + 3);
        for (double t : {0.0, 0.3, 1.7, 2.9, 3.0}) {
            const std::size_t span = find_span(p, k, p + 3, t);
            const Table table = derivatives(p, k, span, t);
            double s0 = 0.0, s1 = 0.0, s2 = 0.0;
            for (std::size_t j = 0; j <= p; ++j) s0 += table[0][j], s1 += table[1][j], s2 += table[2][j];
            EXPECT_NEAR(s0, 1.0, 1e-12) << p << " " << t;
            // The functions add up to the constant 1, so their derivatives add up to 0. The bounds
            // grow with the degree because the derivatives do, and rounding with them.
            EXPECT_NEAR(s1, 0.0, 1e-9 * p * p) << p << " " << t;
            EXPECT_NEAR(s2, 0.0, 1e-7 * p * p * p * p) << p << " " << t;
            // Columns above the degree have to read as zero, since the table has room for
            // kMaxDegree whatever degree was asked for.
            for (std::size_t j = p + 1; j <= kMaxDegree; ++j)
                EXPECT_EQ(table[0][j] + table[1][j] + table[2][j], 0.0);
        }
    }
}

TEST(BasisDerivatives, MatchesTheQuadraticBernsteinBasis) {
    // On clamped knots 0,0,0,1,1,1 the basis is (1−t)², 2t(1−t), t².
    const std::vector<double> k = {0, 0, 0, 1, 1, 1};
    const double t = 0.25;
    const Table table = derivatives(2, k, 2, t);
    // At t = 0.25 the rows are 0.5625, 0.375, 0.0625, then -1.5, 1, 0.5, then 2, -4, 2.
    const double expected[3][3] = {{(1 - t) * (1 - t), 2 * t * (1 - t), t * t},
                                   {-2 * (1 - t), 2 - 4 * t, 2 * t},
                                   {2, -4, 2}};
    for (int d = 0; d < 3; ++d)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(table[d][j], expected[d][j], 1e-15) << d << j;
}

TEST(BasisDerivatives, DegreeOneHasNoSecondDerivativeAndDegreeZeroIsOne) {
    const std::vector<double> k = {0, 0, 1, 2, 2};
    // Span 2 is [1, 2], so 1.5 is halfway along it and the slopes are -1 and 1 over its unit
    // length.
    const Table table = derivatives(1, k, 2, 1.5);
    EXPECT_EQ(table[0][0], 0.5);
    EXPECT_EQ(table[0][1], 0.5);
    EXPECT_EQ(table[1][0], -1.0);
    EXPECT_EQ(table[1][1], 1.0);
    for (double v : table[2]) EXPECT_EQ(v, 0.0);
    // Degree 0 is accepted here although validate refuses it.
    const Table zero = derivatives(0, k, 1, 0.5);
    EXPECT_EQ(zero[0][0], 1.0);
    EXPECT_EQ(std::accumulate(zero[0].begin(), zero[0].end(), 0.0), 1.0);
    for (double v : zero[1]) EXPECT_EQ(v, 0.0);
}

TEST(BasisDerivatives, BrokenPreconditionsAreInternalFaults) {
    const std::vector<double> k = {0, 0, 0, 1, 1, 1};
    // The functions on a span read knots from span - degree + 1 to span + degree, so both ends of
    // that window must exist: span 4 would need knot 6 of a vector that ends at knot 5.
    EXPECT_THROW(derivatives(2, k, 1, 0.5), InternalFault);   // span below the degree
    EXPECT_THROW(derivatives(2, k, 4, 0.5), InternalFault);   // span + degree past the knots
    EXPECT_THROW(derivatives(26, clamped(26, 27), 26, 0.5), InternalFault);
    EXPECT_THROW(find_span(2, k, 6, 0.5), InternalFault);     // too few knots for the count
    EXPECT_THROW(find_span(3, k, 3, 0.5), InternalFault);     // too few points for the degree
}

}  // namespace
}  // namespace norve::geom::nurbs::basis
