// platform/exact/expansion.h
#pragma once
#include <cmath>
#include <cstddef>
#include <span>

namespace norve::platform {

// Exact arithmetic on floating-point expansions: a real number held as a sum of doubles, ordered
// by increasing magnitude, no two overlapping and none zero, so that the last (largest) component
// has the sign of the whole. Sums are always exact; products are exact while their factors stay
// below 2^995 in magnitude and no product's rounding error falls below the smallest subnormal.

// hi + lo equals the exact result; hi is the rounded result.
struct TwoTerm {
    double lo = 0.0;
    double hi = 0.0;
};

inline TwoTerm two_sum(double a, double b) {
    const double s = a + b;
    const double b_virtual = s - a;
    const double a_virtual = s - b_virtual;
    return {(a - a_virtual) + (b - b_virtual), s};
}

inline TwoTerm two_diff(double a, double b) { return two_sum(a, -b); }

// a = hi + lo with each half of at most 26 significant bits (Veltkamp's splitting); |a| < 2^995.
inline TwoTerm split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {a - hi, hi};
}

// Dekker's exact product from the halves: no library call where the processor's fused
// multiply-add is not assumed. Requires |a|, |b| < 2^995.
inline TwoTerm two_product(double a, double b) {
    const double p = a * b;
    const TwoTerm as = split(a), bs = split(b);
    const double err = p - as.hi * bs.hi - as.lo * bs.hi - as.hi * bs.lo;
    return {as.lo * bs.lo - err, p};
}

// h = e + f. h holds at least e.size() + f.size() doubles; returns the component count written.
std::size_t expansion_sum(std::span<const double> e, std::span<const double> f, double* h);

// h = b·e. h holds at least 2·e.size() doubles; returns the component count written.
std::size_t expansion_scale(std::span<const double> e, double b, double* h);

// e = -e, in place.
void expansion_negate(std::span<double> e);

// -1, 0 or 1: the sign of the exact value of e.
inline int expansion_sign(std::span<const double> e) {
    if (e.empty()) return 0;
    const double top = e.back();
    return top > 0.0 ? 1 : (top < 0.0 ? -1 : 0);
}

}  // namespace norve::platform
