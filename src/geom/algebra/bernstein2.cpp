/*
 * Implements two-variable Bernstein polynomials by running one-variable schemes along the rows or
 * columns of a flat coefficient grid. A small layout description lets one de Casteljau routine
 * serve both variables, and splitting, restriction and growth are all built from it. Products and
 * the division by a linear factor work on coefficients scaled by binomials, and ask the lent table
 * for its order before reading it. The constructor checks the grid size, which the index
 * arithmetic everywhere else depends on.
 */
#include "geom/algebra/bernstein2.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <initializer_list>
#include <limits>
#include <string>

#include "platform/fault.h"
#include "platform/ieee.h"

namespace norve::geom {
namespace {

using platform::larger;

// The coefficient layout seen along one variable: `lines` lines of `length` coefficients, line k
// starting at k * line_step, consecutive coefficients `step` apart.
struct Lines {
    std::size_t lines, length, line_step, step;
};

// For degrees (1, 2) the grid has two rows of three: along v there are 2 lines starting at 0 and 3
// with neighbours 1 apart, along u there are 3 lines starting at 0, 1 and 2 with neighbours 3
// apart.
Lines along_v(Poly2::Degrees d) { return {d.u + 1, d.v + 1, d.v + 1, 1}; }
Lines along_u(Poly2::Degrees d) { return {d.v + 1, d.u + 1, 1, d.v + 1}; }

// De Casteljau subdivision of every line at t: lower covers [0, t], upper [t, 1]. Either output
// may be null when the caller keeps only one half.
void split_lines(std::span<const double> c, Lines l, double t, double* lower, double* upper) {
    const std::size_t n = l.length - 1;
    const double s = 1.0 - t;
    // One scratch line serves all lines, since each is copied in before its rounds begin and the
    // input is never written.
    std::vector<double> b(l.length);
    for (std::size_t k = 0; k < l.lines; ++k) {
        const std::size_t base = k * l.line_step;
        for (std::size_t i = 0; i <= n; ++i) b[i] = c[base + i * l.step];
        if (lower) lower[base] = b[0];
        if (upper) upper[base + n * l.step] = b[n];
        for (std::size_t r = 1; r <= n; ++r) {
            // After round r, b[0] is entry r of the lower half and b[n - r] is entry n - r of the
            // upper half, so both must be stored before the next round overwrites them.
            for (std::size_t i = 0; i + r <= n; ++i) b[i] = b[i + 1] * t + b[i] * s;
            if (lower) lower[base + r * l.step] = b[0];
            if (upper) upper[base + (n - r) * l.step] = b[n - r];
        }
    }
}

enum class Along { U, V };

// One half of a split, without computing the other.
Poly2 half(const Poly2& p, Along along, double t, bool keep_upper) {
    const auto d = p.degrees();
    std::vector<double> out(p.coefficients().size());
    split_lines(p.coefficients(), along == Along::U ? along_u(d) : along_v(d), t,
                keep_upper ? nullptr : out.data(), keep_upper ? out.data() : nullptr);
    return Poly2(d, std::move(out));
}

// Both halves. Splitting the columns in place gives the same numbers as transposing, splitting
// the rows and transposing back, without the copies.
Poly2::Halves split_along(const Poly2& p, Along along, double t) {
    const auto d = p.degrees();
    std::vector<double> lower(p.coefficients().size()), upper(p.coefficients().size());
    split_lines(p.coefficients(), along == Along::U ? along_u(d) : along_v(d), t, lower.data(), upper.data());
    return {Poly2(d, std::move(lower)), Poly2(d, std::move(upper))};
}

// Re-parametrises [lo, hi] of one variable to [0, 1]: the lower half at hi, then the upper half of
// that at lo / hi.
Poly2 restrict_one(const Poly2& p, Along along, std::pair<double, double> range) {
    const auto [lo, hi] = range;
    const Poly2 below = half(p, along, hi, false);
    double s = 0.0;
    // Once [0, hi] has become [0, 1], lo sits at lo / hi: for [0.25, 0.5] the second split is at
    // 0.5. With hi at 0 the first split already left a constant in this variable, so s stays 0 and
    // no division takes place. A lo above hi is clamped to 1.
    if (hi > 0.0) {
        const double q = lo / hi;
        s = std::isnan(q) ? 1.0 : std::min(q, 1.0);
    }
    return half(below, along, s, true);
}

}  // namespace

Poly2::Poly2(Degrees degrees, std::vector<double> coefficients)
    : degrees_(degrees), coefficients_(std::move(coefficients)) {
    if (coefficients_.size() != (degrees_.u + 1) * (degrees_.v + 1))
        throw InternalFault("kernel bug: a polynomial of degrees (" + std::to_string(degrees_.u) + ", " +
                            std::to_string(degrees_.v) + ") given " + std::to_string(coefficients_.size()) +
                            " coefficients");
}

Poly2 Poly2::zero(Degrees degrees) {
    return Poly2(degrees, std::vector<double>((degrees.u + 1) * (degrees.v + 1), 0.0));
}

// The factors depend on different variables, so coefficients multiply directly without binomial
// weights. An empty factor leaves the grid at zero.
Poly2 Poly2::outer(std::span<const double> a, std::span<const double> b) {
    const Degrees d{a.empty() ? 0 : a.size() - 1, b.empty() ? 0 : b.size() - 1};
    std::vector<double> c((d.u + 1) * (d.v + 1), 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) c[i * (d.v + 1) + j] = a[i] * b[j];
    return Poly2(d, std::move(c));
}

// Terms must share the first one's degrees, because coefficients are matched by flat position:
// degrees (1, 2) and (2, 1) both hold six but arrange them differently.
Poly2 Poly2::combine(std::span<const Term<Poly2>> terms) {
    if (terms.empty()) throw InternalFault("kernel bug: a linear combination of no polynomials");
    const Poly2& first = terms.front().poly;
    std::vector<double> c(first.coefficients_.size(), 0.0);
    for (std::size_t k = 0; k < c.size(); ++k) {
        double sum = 0.0;
        for (const auto& term : terms)
            if (k < term.poly.coefficients_.size()) sum += term.weight * term.poly.coefficients_[k];
        c[k] = sum;
    }
    return Poly2(first.degrees_, std::move(c));
}

// Gives the table the combine that BernsteinAlgebra asks for with two-variable coefficients; the
// binomials themselves are not read.
Poly2 Binomials::combine(std::span<const Term<Poly2>> terms) const { return Poly2::combine(terms); }

// Collapses each row at v to one number; those numbers are the coefficients of a polynomial in u,
// which is then evaluated.
double Poly2::eval(double u, double v) const {
    const std::size_t row = degrees_.v + 1;
    std::vector<double> values(degrees_.u + 1);
    for (std::size_t i = 0; i <= degrees_.u; ++i)
        values[i] = geom::eval(std::span<const double>(coefficients_).subspan(i * row, row), v);
    return eval_in_place(values, u);
}

std::vector<double> Poly2::across(double t) const {
    const std::size_t row = degrees_.v + 1;
    std::vector<double> out(row), column(degrees_.u + 1);
    for (std::size_t j = 0; j < row; ++j) {
        // The column is refilled for every j because eval_in_place overwrites it.
        for (std::size_t i = 0; i <= degrees_.u; ++i) column[i] = coefficients_[i * row + j];
        out[j] = eval_in_place(column, t);
    }
    return out;
}

Poly2 Poly2::transposed() const {
    const std::size_t rows = degrees_.u + 1, cols = degrees_.v + 1;
    std::vector<double> c(coefficients_.size());
    // With degrees (1, 2), coefficient (0, 2) moves from position 2 to position 4, where (2, 0)
    // sits in rows of two.
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < cols; ++j) c[j * rows + i] = coefficients_[i * cols + j];
    return Poly2({degrees_.v, degrees_.u}, std::move(c));
}

Poly2::Halves Poly2::split_v(double t) const { return split_along(*this, Along::V, t); }

Poly2::Halves Poly2::split_u(double t) const { return split_along(*this, Along::U, t); }

Poly2 Poly2::half_u(double t, bool upper) const { return half(*this, Along::U, t, upper); }

Poly2 Poly2::half_v(double t, bool upper) const { return half(*this, Along::V, t, upper); }

Poly2 Poly2::restricted(std::pair<double, double> u, std::pair<double, double> v) const {
    return restrict_one(restrict_one(*this, Along::U, u), Along::V, v);
}

Poly2 Poly2::grown() const {
    // -0.1111111111111111 is the double nearest -1/9: [-1/8, 9/8] seen from [0, 9/8].
    constexpr double kLow = -0.1111111111111111;
    // Splitting at 1.125 weighs neighbours by 1.125 and -0.125, so this extrapolates and the new
    // coefficients may leave the range of the old ones.
    const Poly2 in_u = half(half(*this, Along::U, 1.125, false), Along::U, kLow, true);
    return half(half(in_u, Along::V, 1.125, false), Along::V, kLow, true);
}

Poly2 Poly2::du() const {
    const auto [n, m] = degrees_;
    // The degree cannot drop below 0, so a polynomial constant in u gives a zero one that keeps
    // its degree in v.
    if (n == 0) return zero({0, m});
    const std::size_t row = m + 1;
    const double scale = static_cast<double>(n);
    std::vector<double> c(n * row);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < row; ++j)
            c[i * row + j] = (coefficients_[(i + 1) * row + j] - coefficients_[i * row + j]) * scale;
    return Poly2({n - 1, m}, std::move(c));
}

Poly2 Poly2::dv() const {
    const auto [n, m] = degrees_;
    if (m == 0) return zero({n, 0});
    const std::size_t row = m + 1;
    const double scale = static_cast<double>(m);
    std::vector<double> c((n + 1) * m);
    // Rows are m + 1 long in the source but m long in the result, hence the two strides.
    for (std::size_t i = 0; i <= n; ++i)
        for (std::size_t j = 0; j < m; ++j)
            c[i * m + j] = (coefficients_[i * row + j + 1] - coefficients_[i * row + j]) * scale;
    return Poly2({n, m - 1}, std::move(c));
}

Poly2 Poly2::mul(const Poly2& other, const Binomials& binomials) const {
    const auto [du1, dv1] = degrees_;
    const auto [du2, dv2] = other.degrees_;
    // One table serves both variables, so it must reach the larger of the two product degrees.
    binomials.require(std::max(du1 + du2, dv1 + dv2));
    const Degrees d{du1 + du2, dv1 + dv2};
    const std::size_t row = d.v + 1, row1 = dv1 + 1, row2 = dv2 + 1;
    // The v factor C(dv1, j1) C(dv2, j2) / C(dv1 + dv2, j1 + j2) depends on (j1, j2) only.
    const auto cv1 = binomials.row(dv1), cv2 = binomials.row(dv2), cv = binomials.row(d.v);
    // Computed once and reused for every pair of rows; for two factors linear in v it holds 1,
    // 1/2, 1/2, 1.
    std::vector<double> v_factor(row1 * row2);
    for (std::size_t j1 = 0; j1 < row1; ++j1)
        for (std::size_t j2 = 0; j2 < row2; ++j2) v_factor[j1 * row2 + j2] = cv1[j1] * cv2[j2] / cv[j1 + j2];
    const auto cu1 = binomials.row(du1), cu2 = binomials.row(du2), cu = binomials.row(d.u);
    std::vector<double> c((d.u + 1) * row, 0.0);
    for (std::size_t k = 0; k <= du1; ++k)
        for (std::size_t l = 0; l <= du2; ++l) {
            const double g = cu1[k] * cu2[l] / cu[k + l];
            double* out = &c[(k + l) * row];
            const double* a = &coefficients_[k * row1];
            const double* b = &other.coefficients_[l * row2];
            for (std::size_t j1 = 0; j1 < row1; ++j1)
                for (std::size_t j2 = 0; j2 < row2; ++j2)
                    out[j1 + j2] += v_factor[j1 * row2 + j2] * g * a[j1] * b[j2];
        }
    return Poly2(d, std::move(c));
}

// Writes u - t as s u - t (1 - u), with s = 1 - t. For coefficients multiplied by their binomials,
// P of the dividend and Q of the quotient, this gives P_i = s Q_(i-1) - t Q_i. Solved for Q_i it
// runs forward from 0, solved for Q_(i-1) it runs backward from n.
std::pair<Poly2, double> Poly2::over_linear(const Binomials& binomials, double t, double residual) const {
    const auto [n, m] = degrees_;
    if (n == 0) return {*this, residual};
    binomials.require(n);
    const auto cn = binomials.row(n), cq = binomials.row(n - 1);
    // The switch index: the forward recurrence divides by t, the backward one by 1 - t, so each
    // runs on the side where its divisor is the larger.
    std::size_t k = 0;
    const double nearest = std::round(t * static_cast<double>(n));
    // The range tests come before the cast, since converting an out-of-range double to an integer
    // is undefined; NaN leaves k at 0. For n = 4 and t = 0.3, k is 1: q row 0 comes from the
    // forward pass and rows 3, 2, 1 from the backward one. At t = 0 only the backward pass runs,
    // at t = 1 only the forward one, so neither end divides by zero.
    if (!std::isnan(nearest)) k = nearest <= 0.0 ? 0 : nearest >= static_cast<double>(n) ? n : static_cast<std::size_t>(nearest);
    const std::size_t row = m + 1;
    const double s = 1.0 - t;
    std::vector<double> q(n * row);
    for (std::size_t j = 0; j < row; ++j) {
        double prev = 0.0;
        for (std::size_t i = 0; i < k; ++i) {
            const double p_i = cn[i] * coefficients_[i * row + j];
            prev = (s * prev - p_i) / t;
            q[i * row + j] = prev / cq[i];
        }
        double next = 0.0;
        for (std::size_t i = n; i > k; --i) {
            const double p_i = cn[i] * coefficients_[i * row + j];
            next = (t * next + p_i) / s;
            q[(i - 1) * row + j] = next / cq[i - 1];
        }
    }
    // Repeats both recurrences with absolute values, taking each dividend coefficient to be off by
    // up to residual, and keeps the largest resulting error over the quotient's coefficients.
    const double abs_t = std::abs(t), abs_s = std::abs(s);
    double bound = residual;
    double e = 0.0;
    for (std::size_t i = 0; i < k; ++i) {
        e = (cn[i] * residual + abs_s * e) / abs_t;
        bound = larger(bound, e / cq[i]);
    }
    e = 0.0;
    for (std::size_t i = n; i > k; --i) {
        e = (abs_t * e + cn[i] * residual) / abs_s;
        bound = larger(bound, e / cq[i - 1]);
    }
    return {Poly2({n - 1, m}, std::move(q)), bound};
}

}  // namespace norve::geom
