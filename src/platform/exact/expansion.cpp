#include "platform/exact/expansion.h"

namespace norve::platform {

std::size_t expansion_sum(std::span<const double> e, std::span<const double> f, double* h) {
    // Merge the two by increasing magnitude, then sweep once with exact two-term sums, keeping
    // each non-zero rounding error as a component and the running sum as the last one.
    std::size_t i = 0, j = 0, count = 0;
    auto next = [&]() -> double {
        if (j == f.size() || (i < e.size() && std::fabs(e[i]) < std::fabs(f[j]))) return e[i++];
        return f[j++];
    };
    const std::size_t total = e.size() + f.size();
    if (total == 0) return 0;
    double q = next();
    for (std::size_t k = 1; k < total; ++k) {
        const TwoTerm s = two_sum(q, next());
        if (s.lo != 0.0) h[count++] = s.lo;
        q = s.hi;
    }
    if (q != 0.0) h[count++] = q;
    return count;
}

std::size_t expansion_scale(std::span<const double> e, double b, double* h) {
    std::size_t count = 0;
    if (e.empty()) return 0;
    TwoTerm p = two_product(e[0], b);
    if (p.lo != 0.0) h[count++] = p.lo;
    double q = p.hi;
    for (std::size_t i = 1; i < e.size(); ++i) {
        p = two_product(e[i], b);
        const TwoTerm s = two_sum(q, p.lo);
        if (s.lo != 0.0) h[count++] = s.lo;
        const TwoTerm t = two_sum(p.hi, s.hi);
        if (t.lo != 0.0) h[count++] = t.lo;
        q = t.hi;
    }
    if (q != 0.0) h[count++] = q;
    return count;
}

void expansion_negate(std::span<double> e) {
    for (double& c : e) c = -c;
}

}  // namespace norve::platform
