/*
 * Does arithmetic on one-variable polynomials held as Bernstein coefficient vectors on [0, 1],
 * where a vector of n + 1 entries has degree n. Products take their weights from a prebuilt
 * binomial table, which must reach the sum of both degrees. Evaluation repeatedly interpolates
 * between neighbouring coefficients and needs no table.
 */
#include "geom/bernstein.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/fault.h"

namespace norve::geom {

Binomials Binomials::make(std::size_t n) {
    std::vector<std::vector<double>> rows;
    rows.reserve(n + 1);
    rows.push_back({1.0});
    for (std::size_t k = 1; k <= n; ++k) {
        const auto& above = rows.back();
        std::vector<double> row(k + 1, 1.0);
        for (std::size_t i = 1; i < k; ++i) row[i] = above[i - 1] + above[i];
        rows.push_back(std::move(row));
    }
    return Binomials(std::move(rows));
}

void Binomials::require(std::size_t degree) const {
    if (degree > order())
        throw InternalFault("kernel bug: a binomial table of order " + std::to_string(order()) +
                            " cannot serve a product of degree " + std::to_string(degree));
}

// Adds index by index without raising degrees, so terms must share one degree for the result to be
// their polynomial sum. The first term fixes the length: longer terms are cut, shorter ones count
// as zero beyond their end.
std::vector<double> Binomials::combine(std::span<const Term<std::vector<double>>> terms) const {
    if (terms.empty()) return {};
    std::vector<double> out(terms.front().poly.size(), 0.0);
    for (std::size_t k = 0; k < out.size(); ++k) {
        double sum = 0.0;
        for (const auto& term : terms)
            if (k < term.poly.size()) sum += term.weight * term.poly[k];
        out[k] = sum;
    }
    return out;
}

std::vector<double> mul(std::span<const double> p, std::span<const double> q, const Binomials& binomials) {
    const std::size_t dp = p.empty() ? 0 : p.size() - 1;
    const std::size_t dq = q.empty() ? 0 : q.size() - 1;
    binomials.require(dp + dq);
    std::vector<double> out(dp + dq + 1, 0.0);
    if (p.empty() || q.empty()) return out;
    const auto rp = binomials.row(dp), rq = binomials.row(dq), rpq = binomials.row(dp + dq);
    // The binomial ratio converts products of basis functions to the higher degree: {1, 0} times
    // {0, 1} gives {0, 0.5, 0}, since 1 * 1 / 2 = 0.5.
    for (std::size_t i = 0; i <= dp; ++i)
        for (std::size_t j = 0; j <= dq; ++j) out[i + j] += rp[i] * rq[j] / rpq[i + j] * p[i] * q[j];
    return out;
}

// Overwrites the caller's coefficients. Ascending i matters, because b[i + 1] must still hold the
// previous round's value: {0, 0, 1} at 0.5 becomes {0, 0.5, 1}, then b[0] = 0.25.
double eval_in_place(std::span<double> b, double t) {
    if (b.empty()) return 0.0;
    const std::size_t n = b.size() - 1;
    const double s = 1.0 - t;
    for (std::size_t r = 1; r <= n; ++r)
        for (std::size_t i = 0; i + r <= n; ++i) b[i] = b[i + 1] * t + b[i] * s;
    return b[0];
}

double eval(std::span<const double> c, double t) {
    // Degrees met in practice fit the stack; larger ones pay one allocation.
    constexpr std::size_t kInline = 96;
    if (c.size() <= kInline) {
        std::array<double, kInline> b;
        std::copy(c.begin(), c.end(), b.begin());
        // The span stops at c.size() because the rest of the array is uninitialised.
        return eval_in_place(std::span<double>(b.data(), c.size()), t);
    }
    std::vector<double> b(c.begin(), c.end());
    return eval_in_place(b, t);
}

std::vector<double> derivative(std::span<const double> c) {
    // Constants and empty input both give the zero polynomial; this also keeps size() - 1 from
    // wrapping.
    if (c.size() < 2) return {0.0};
    const std::size_t n = c.size() - 1;
    const double scale = static_cast<double>(n);
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = scale * (c[i + 1] - c[i]);
    return out;
}

}  // namespace norve::geom
