/*
 * Checks the knots of a B-spline and evaluates its basis functions on one knot span. The rules of
 * validate are what the rest relies on: find_span turns a parameter into a span of positive
 * length, and values or derivatives then divide by knot differences without testing them. Bad
 * input data comes back as a sentence, whereas a span or size that breaks a precondition throws
 * InternalFault. Nothing is kept between calls.
 */
#include "geom/nurbs/basis.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fault.h"
#include "platform/number_text.h"

namespace norve::geom::nurbs::basis {

using platform::plain;

namespace {

// 2^-1022: knots that differ by less (but are not equal) make a span whose length is subnormal.
constexpr double kSmallestNormal = 2.2250738585072014e-308;

std::string count_text(std::size_t n) { return std::to_string(n); }

}  // namespace

std::expected<void, std::string> validate(std::size_t degree, std::span<const double> knots,
                                          std::size_t count) {
    const std::size_t p = degree;
    const std::size_t n = count;
    const std::size_t length = knots.size();
    if (p < 1 || p > kMaxDegree)
        return std::unexpected("degree " + count_text(p) + " is not in 1..=" + count_text(kMaxDegree));
    if (n < p + 1)
        return std::unexpected(count_text(n) + " control points for degree " + count_text(p) +
                               ": at least " + count_text(p + 1) + " are needed");
    // Together with the check before it, this puts knots[p] and knots[n], read further down,
    // inside the array.
    if (length != n + p + 1)
        return std::unexpected(count_text(length) + " knots for degree " + count_text(p) + " and " +
                               count_text(n) + " control points: " + count_text(n + p + 1) +
                               " are needed");
    // This has to come before the order checks: comparisons with NaN are false, so a NaN knot
    // would pass them unnoticed.
    for (std::size_t i = 0; i < length; ++i)
        if (!std::isfinite(knots[i])) return std::unexpected("knot " + count_text(i) + " is not finite");
    // Every decrease is reported before any subnormal gap, wherever the two lie.
    for (std::size_t i = 1; i < length; ++i)
        if (knots[i - 1] > knots[i])
            return std::unexpected("knots " + count_text(i - 1) + " and " + count_text(i) +
                                   " decrease: " + plain(knots[i - 1]) + " > " + plain(knots[i]));
    // Evaluation divides by knot differences, and 1 divided by a subnormal such as 1e-310
    // overflows to infinity.
    for (std::size_t i = 1; i < length; ++i)
        if (knots[i - 1] < knots[i] && knots[i] - knots[i - 1] < kSmallestNormal)
            return std::unexpected("knots " + count_text(i - 1) + " and " + count_text(i) +
                                   " are a subnormal span apart: " + plain(knots[i - 1]) + " and " +
                                   plain(knots[i]));
    // The domain runs from knots[p] to knots[n], not over all knots. Degree 2 with four points and
    // knots 0 0 0 1 2 2 2 has the domain knots[2] = 0 to knots[4] = 2.
    const double lo = knots[p];
    const double hi = knots[n];
    if (!(lo < hi)) return std::unexpected("the domain [" + plain(lo) + ", " + plain(hi) + "] is empty");
    // find_span clamps a parameter at the domain's end to span n - 1. If that span had no length,
    // the first division in values would be by zero.
    if (knots[n - 1] == hi)
        return std::unexpected("the span ending at the domain's end " + plain(hi) + " is empty");
    // Sorted knots put equal ones side by side, so each run start .. end - 1 is one knot value and
    // its length the multiplicity. For degree 2, 0 0 0 1 1 2 2 2 passes, while a third 1 is
    // refused because 1 lies inside the domain.
    for (std::size_t start = 0; start < length;) {
        std::size_t end = start + 1;
        while (end < length && knots[end] == knots[start]) ++end;
        const double v = knots[start];
        const std::size_t m = end - start;
        if (m > p + 1)
            return std::unexpected("knot " + plain(v) + " has multiplicity " + count_text(m) +
                                   ", above degree + 1 = " + count_text(p + 1));
        if (lo < v && v < hi && m > p)
            return std::unexpected("interior knot " + plain(v) + " has multiplicity " + count_text(m) +
                                   ", above the degree " + count_text(p));
        start = end;
    }
    return {};
}

namespace {

// Out of line and cold, so that the check before every evaluation stays a compare and a branch.
[[noreturn, gnu::cold, gnu::noinline]] void span_fault(const char* what, std::size_t degree, std::size_t knots,
                                                       std::size_t span) {
    throw InternalFault(std::string(what) + " of degree " + std::to_string(degree) + " on span " +
                        std::to_string(span) + " of " + std::to_string(knots) + " knots");
}

// The recurrences read knots[span + 1 - degree] to knots[span + degree] and index work arrays of
// kMaxDegree + 1 entries; these bounds keep both in range.
inline void require_span(const char* what, std::size_t degree, std::span<const double> knots, std::size_t span) {
    if (degree > kMaxDegree || span < degree || span + degree >= knots.size())
        span_fault(what, degree, knots.size(), span);
}

}  // namespace

// Raises the degree one level per pass, starting from the constant 1. Degree 2, knots 0 0 0 1 2 2
// 2, span 2 and t = 0.5 give 0.5 0.5 after the first pass and 0.25 0.625 0.125 after the second;
// each level sums to 1 up to rounding.
Row values(std::size_t degree, std::span<const double> knots, std::size_t span, double t) {
    require_span("basis values", degree, knots, span);
    Row result{};
    const int p = static_cast<int>(degree);
    const int i = static_cast<int>(span);
    // The triangle of `derivatives` kept one level at a time: result[r] holds the basis value of
    // the level below while level j is formed, with the same operations in the same order.
    std::array<double, kMaxDegree + 1> left, right;
    result[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - knots[i + 1 - j];
        right[j] = knots[i + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double q = result[r] / (right[r + 1] + left[j - r]);
            // Each quotient feeds two neighbouring functions. The share of the right one waits in
            // saved, because result[r + 1] still holds the lower level's value that the next turn
            // reads.
            result[r] = saved + right[r + 1] * q;
            saved = left[j - r] * q;
        }
        result[j] = saved;
    }
    return result;
}

// Fills the triangle of basis values first, then builds each function's derivatives as weighted
// sums of lower-degree values from that triangle. The factors that depend on the degree alone are
// multiplied in at the end.
Table derivatives(std::size_t degree, std::span<const double> knots, std::size_t span, double t,
                  std::size_t max_orders) {
    require_span("basis derivatives", degree, knots, span);
    Table result{};
    const int p = static_cast<int>(degree);
    const int i = static_cast<int>(span);
    // A constant has no derivatives, so rows 1 and 2 stay 0.
    if (p == 0) {
        result[0][0] = 1.0;
        return result;
    }
    // ndu: knot differences below the diagonal, basis values of growing degree on and above it.
    // Every entry read below is written first, so the 26 × 26 table is not cleared: clearing it
    // would cost more than the whole evaluation of a low-degree spline.
    std::array<std::array<double, kMaxDegree + 1>, kMaxDegree + 1> ndu;
    std::array<double, kMaxDegree + 1> left, right;
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - knots[i + 1 - j];
        right[j] = knots[i + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // The denominator is stored because the derivative coefficients divide by the same
            // knot differences.
            ndu[j][r] = right[r + 1] + left[j - r];
            const double q = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * q;
            saved = left[j - r] * q;
        }
        ndu[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j) result[0][j] = ndu[j][p];

    // Orders above the degree are identically zero, so they are not computed: for degree 1 row 2
    // keeps its initial zeros.
    const int orders = std::min(p, static_cast<int>(std::min<std::size_t>(max_orders, 2)));
    // Two rows of coefficients are enough, since order d needs only those of order d - 1; s1 names
    // the previous row, s2 the one being written, and they swap after each order.
    std::array<std::array<double, kMaxDegree + 1>, 2> a{};
    for (int r = 0; r <= p; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int d = 1; d <= orders; ++d) {
            double sum = 0.0;
            const int rk = r - d;
            const int pk = p - d;
            if (r >= d) {
                a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                sum = a[s2][0] * ndu[rk][pk];
            }
            // These limits drop terms whose lower-degree function lies outside the triangle, which
            // also keeps rk + j from going negative. For p = 2, r = 0, d = 2, j1 = 2 and j2 = 1,
            // so the loop is empty and only the closing term counts.
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = r - 1 <= pk ? d - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                sum += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][d] = -a[s1][d - 1] / ndu[pk + 1][r];
                sum += a[s2][d] * ndu[r][pk];
            }
            result[d][r] = sum;
            std::swap(s1, s2);
        }
    }
    // The sums above lack the factor p for the first derivative and p(p - 1) for the second; for
    // degree 3 these are 3 and 6.
    if (orders >= 1)
        for (int j = 0; j <= p; ++j) result[1][j] *= p;
    if (orders == 2)
        for (int j = 0; j <= p; ++j) result[2][j] *= p * (p - 1);
    return result;
}

std::size_t find_span(std::size_t degree, std::span<const double> knots, std::size_t count, double t) {
    if (count < degree + 1 || knots.size() < count + 1)
        throw InternalFault("span lookup of degree " + std::to_string(degree) + " with " +
                            std::to_string(count) + " control points on " +
                            std::to_string(knots.size()) + " knots");
    // The search covers knots[degree] to knots[count], both ends of the domain included; the size
    // check above keeps that range inside the array.
    const auto first = knots.begin() + static_cast<std::ptrdiff_t>(degree);
    const auto last = knots.begin() + static_cast<std::ptrdiff_t>(count) + 1;
    // Sorted knots make `k <= t` a prefix for every t; a NaN t makes it empty.
    const auto above = std::partition_point(first, last, [t](double k) { return k <= t; });
    const std::size_t m = static_cast<std::size_t>(above - first);
    // No domain knot is at or below t. The formula below would give degree - 1, a span before the
    // domain.
    if (m == 0) return degree;
    // With degree 2, four points and knots 0 0 0 1 2 2 2, t = 1 finds m = 2 and span 3; t = 2
    // finds m = 3, and the resulting 4 is clamped to 3.
    return std::min(degree + m - 1, count - 1);
}

}  // namespace norve::geom::nurbs::basis
