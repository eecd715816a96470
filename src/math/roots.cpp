#include "math/roots.h"

#include "platform/fault.h"
#include "platform/try.h"

#include <algorithm>

namespace norve::math {

namespace {

constexpr std::size_t kMaxCoefficients = 5;
// |p(c)| at or below this fraction of Σ|aᵢ||c|ⁱ makes the critical point c a multiple root.
constexpr double kMultipleRootRatio = 0x1p-44;
// The bracket-width floor relative to the larger end: one unit in the last place.
constexpr double kRelativeWidth = 0x1p-52;
constexpr int kMaxIterations = 1100;

// A polynomial of degree d held as its d + 1 ascending coefficients, evaluated highest power first.
struct Polynomial {
    std::array<double, kMaxCoefficients> a{};
    std::size_t degree = 0;

    double operator()(double x) const {
        double v = a[degree];
        for (std::size_t i = degree; i-- > 0;) v = v * x + a[i];
        return v;
    }

    // Σ |aᵢ|·xⁱ for x ≥ 0: the scale against which a value near zero is judged.
    double absolute(double x) const {
        double v = std::fabs(a[degree]);
        for (std::size_t i = degree; i-- > 0;) v = v * x + std::fabs(a[i]);
        return v;
    }

    Polynomial derivative() const {
        Polynomial d;
        d.degree = degree - 1;
        for (std::size_t i = 1; i <= degree; ++i) d.a[i - 1] = static_cast<double>(i) * a[i];
        return d;
    }
};

}  // namespace

void Roots::push(Root root) {
    if (count_ == kCapacity) throw InternalFault("kernel bug: a polynomial search found more than four roots");
    slots_[count_++] = root;
}

std::string message(RootError e) {
    switch (e) {
        case RootError::NonFinite: return "root finding on a non-finite input";
        case RootError::AllZero: return "every coefficient is zero: every point is a root";
        case RootError::SameSign: return "the function has the same sign at both bracket ends";
    }
    throw InternalFault("kernel bug: unknown RootError");
}

std::expected<double, RootError> bracketed_newton(RealFunction f, RealFunction df, bool negative_at_lo,
                                                  double lo, double hi, double tol) {
    double x = (lo + hi) / 2;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        const double v = f(x);
        if (!std::isfinite(v)) return std::unexpected(RootError::NonFinite);
        if (v == 0.0) return x;
        if ((v < 0.0) == negative_at_lo)
            lo = x;
        else
            hi = x;
        // fmax ignores a NaN operand, as the width test must.
        if (std::fmax(tol, kRelativeWidth * std::fmax(std::fabs(lo), std::fabs(hi))) >= hi - lo) return x;
        const double slope = df(x);
        const double step = x - v / slope;
        const double next = (slope != 0.0 && lo < step && step < hi) ? step : (lo + hi) / 2;
        if (next == x) return x;
        x = next;
    }
    return x;
}

std::expected<Roots, RootError> real_roots(std::span<const double> coefficients) {
    if (coefficients.size() > kMaxCoefficients)
        throw InternalFault("kernel bug: real_roots takes at most five coefficients");
    for (double c : coefficients)
        if (!std::isfinite(c)) return std::unexpected(RootError::NonFinite);

    std::size_t n = coefficients.size();
    while (n > 0 && coefficients[n - 1] == 0.0) --n;
    if (n == 0) return std::unexpected(RootError::AllZero);

    Polynomial p;
    p.degree = n - 1;
    std::copy_n(coefficients.begin(), n, p.a.begin());
    Roots roots;
    if (p.degree == 0) return roots;
    if (p.degree == 1) {
        // A tiny leading coefficient can push the root past the largest double: refused, not inf.
        const double root = -p.a[0] / p.a[1];
        if (!std::isfinite(root)) return std::unexpected(RootError::NonFinite);
        roots.push({root, 1});
        return roots;
    }

    const Polynomial dp = p.derivative();
    const Roots critical = NORVE_TRY(real_roots(std::span<const double>(dp.a.data(), dp.degree + 1)));

    const double lead = p.a[p.degree];
    double ratio = 0.0;
    for (std::size_t i = 0; i < p.degree; ++i) ratio = std::fmax(ratio, std::fabs(p.a[i] / lead));
    const double bound = 1.0 + ratio;  // every real root lies in (-bound, bound)
    if (!std::isfinite(bound) || !std::isfinite(p.absolute(bound))) return std::unexpected(RootError::NonFinite);

    const RealFunction f = p;
    const RealFunction df = dp;
    // The sign at -bound is the sign of the leading term there, so it is known without evaluating.
    double lower = -bound;
    bool lower_negative = (p.degree % 2 == 1) == (lead > 0.0);
    bool after_multiple = false;
    for (const Root& c : critical) {
        if (!(-bound < c.value && c.value < bound)) continue;
        const double v = p(c.value);
        if (!std::isfinite(v)) return std::unexpected(RootError::NonFinite);
        if (std::fabs(v) <= kMultipleRootRatio * p.absolute(std::fabs(c.value))) {
            // p is monotonic on both sides of c, so neither neighbouring interval holds another root.
            roots.push({c.value, c.multiplicity + 1});
            after_multiple = true;
            continue;
        }
        if (!after_multiple && (v < 0.0) != lower_negative)
            roots.push({NORVE_TRY(bracketed_newton(f, df, lower_negative, lower, c.value, 0.0)), 1});
        lower = c.value;
        lower_negative = v < 0.0;
        after_multiple = false;
    }
    if (!after_multiple && lower_negative != (lead < 0.0))
        roots.push({NORVE_TRY(bracketed_newton(f, df, lower_negative, lower, bound, 0.0)), 1});
    return roots;
}

std::expected<Roots, RootError> quadratic(double a, double b, double c) {
    const double ascending[] = {c, b, a};
    return real_roots(ascending);
}

std::expected<Roots, RootError> cubic(double a, double b, double c, double d) {
    const double ascending[] = {d, c, b, a};
    return real_roots(ascending);
}

std::expected<Roots, RootError> quartic(double a, double b, double c, double d, double e) {
    const double ascending[] = {e, d, c, b, a};
    return real_roots(ascending);
}

}  // namespace norve::math
