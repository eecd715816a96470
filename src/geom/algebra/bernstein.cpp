/*
 * Does arithmetic on one-variable Bernstein polynomials held as plain coefficient vectors, and
 * searches them for roots. The binomial table is filled once and lent to mul, which checks its
 * order before reading rows. Evaluation and halving both rest on de Casteljau's repeated
 * averaging. The candidate search keeps pieces of [0, 1] on an explicit stack and halves them
 * until a piece is flat, shows no sign change, shows one that can be bracketed, or reaches the
 * depth limit.
 */
#include "geom/algebra/bernstein.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <string>

#include "math/roots.h"
#include "platform/fault.h"
#include "platform/ieee.h"

namespace norve::geom {

// Fills Pascal's triangle row by row with both ends left at 1, so 1 3 3 1 is followed by 1 4 6 4
// 1. Row k has k + 1 entries.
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

// The product of p[i] and q[j] lands on index i + j with weight C(dp, i) C(dq, j) / C(dp + dq, i +
// j). For (1 - t) times t, [1, 0] and [0, 1] meet at index 1 with weight 1/2, giving [0, 0.5, 0].
std::vector<double> mul(std::span<const double> p, std::span<const double> q, const Binomials& binomials) {
    const std::size_t dp = p.empty() ? 0 : p.size() - 1;
    const std::size_t dq = q.empty() ? 0 : q.size() - 1;
    binomials.require(dp + dq);
    std::vector<double> out(dp + dq + 1, 0.0);
    if (p.empty() || q.empty()) return out;
    const auto rp = binomials.row(dp), rq = binomials.row(dq), rpq = binomials.row(dp + dq);
    for (std::size_t i = 0; i <= dp; ++i)
        for (std::size_t j = 0; j <= dq; ++j) out[i + j] += rp[i] * rq[j] / rpq[i + j] * p[i] * q[j];
    return out;
}

double eval_in_place(std::span<double> b, double t) {
    if (b.empty()) return 0.0;
    const std::size_t n = b.size() - 1;
    const double s = 1.0 - t;
    // Going up in i reads b[i + 1] before this round overwrites it, so one buffer is enough.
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
        return eval_in_place(std::span<double>(b.data(), c.size()), t);
    }
    std::vector<double> b(c.begin(), c.end());
    return eval_in_place(b, t);
}

// Scaled differences of neighbours: t squared is [0, 0, 1], and its derivative comes out as [0,
// 2], which is 2t.
std::vector<double> derivative(std::span<const double> c) {
    if (c.size() < 2) return {0.0};
    const std::size_t n = c.size() - 1;
    const double scale = static_cast<double>(n);
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = scale * (c[i + 1] - c[i]);
    return out;
}

namespace {

// A piece of the interval with the polynomial re-parametrised to it.
struct Piece {
    std::vector<double> c;
    double lo, hi;
    unsigned depth;
};

constexpr unsigned kMaxDepth = 48;

bool negligible(double c, double tol) { return std::abs(c) <= tol; }

// Sign changes among the coefficients above tol (NaN ones skipped), signs being negative or not.
int sign_changes(std::span<const double> c, double tol) {
    int changes = 0;
    bool have = false, negative = false;
    for (double x : c) {
        // A skipped coefficient leaves the last sign standing: with tol 0.1, the list 1, 0.05, -2,
        // 3 has two changes.
        if (std::isnan(x) || negligible(x, tol)) continue;
        const bool n = x < 0.0;
        if (have && n != negative) ++changes;
        have = true;
        negative = n;
    }
    return changes;
}

// The local parameter of the single crossing of a piece.
double crossing(std::span<const double> c) {
    const double f0 = eval(c, 0.0), f1 = eval(c, 1.0);
    // A NaN or infinite coefficient reaches the end values, because eval multiplies even the
    // unused ones by 0; the midpoint then stands in for the root.
    if (!std::isfinite(f0) || !std::isfinite(f1)) return 0.5;
    if (f0 == 0.0) return 0.0;
    if (f1 == 0.0) return 1.0;
    if ((f0 < 0.0) == (f1 < 0.0)) return 0.5;
    const std::vector<double> d = derivative(c);
    const auto root = math::bracketed_newton([&](double t) { return eval(c, t); },
                                             [&](double t) { return eval(d, t); }, f0 < 0.0, 0.0, 1.0, 0.0);
    return root ? *root : 0.5;
}

}  // namespace

std::vector<double> sign_change_candidates(std::span<const double> c, double tol) {
    std::vector<Piece> stack;
    stack.push_back({std::vector<double>(c.begin(), c.end()), 0.0, 1.0, 0});
    std::vector<double> out;
    while (!stack.empty()) {
        Piece piece = std::move(stack.back());
        stack.pop_back();
        const double mid = (piece.lo + piece.hi) * 0.5;
        const auto& p = piece.c;
        // Also true of an empty vector, which therefore yields the one candidate 0.5 and never
        // reaches the size() - 1 below.
        if (std::all_of(p.begin(), p.end(), [tol](double x) { return negligible(x, tol); })) {
            out.push_back(mid);
            continue;
        }
        const int changes = sign_changes(p, tol);
        // The coefficients that clear tol share one sign here, so the polynomial passes zero by at
        // most tol.
        if (changes == 0) continue;
        // One change with both ends clear of tol means end values of opposite sign, the bracket
        // that crossing needs. A local root of 0.5 in the piece [0.5, 0.75] maps to 0.625.
        if (changes == 1 && std::abs(p.front()) > tol && std::abs(p.back()) > tol) {
            out.push_back(piece.lo + (piece.hi - piece.lo) * crossing(p));
            continue;
        }
        if (piece.depth == kMaxDepth) {
            out.push_back(mid);
            continue;
        }
        // Halve by de Casteljau: the left half takes the first entry of every row, the right half
        // the last, from the bottom row up.
        const std::size_t n = p.size() - 1;
        std::vector<double> left(n + 1), right(n + 1), row(p);
        left[0] = row[0];
        right[n] = row[n];
        for (std::size_t r = 1; r <= n; ++r) {
            for (std::size_t i = 0; i + r <= n; ++i) row[i] = (row[i] + row[i + 1]) * 0.5;
            left[r] = row[0];
            right[n - r] = row[n - r];
        }
        // right[0] is the value at mid. A zero there would be skipped as negligible in both
        // halves: [1, -1, 1] splits into [1, 0, 0] and [0, 0, 1], which have no sign change, so
        // 0.5 is recorded here or lost.
        if (negligible(right[0], tol)) out.push_back(mid);
        stack.push_back({std::move(right), mid, piece.hi, piece.depth + 1});
        stack.push_back({std::move(left), piece.lo, mid, piece.depth + 1});
    }
    std::stable_sort(out.begin(), out.end(), [](double a, double b) { return platform::total_less(a, b); });
    // Drops only exactly equal neighbours, which the sort has made adjacent; candidates that
    // differ by rounding stay separate.
    out.erase(std::unique(out.begin(), out.end(), [](double a, double b) { return a == b; }), out.end());
    return out;
}

}  // namespace norve::geom
