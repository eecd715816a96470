// mesh/skip_nan.h
#pragma once

#include <cmath>

namespace norve::mesh {

// std::fmin and std::fmax, inline for the common case. Unequal ordered operands and equal
// nonzero ones (which share one bit pattern) give the same result as the library call; a NaN
// operand or a tie of zeros (whose sign the library decides) still goes through the library.
inline double skip_nan_min(double x, double y) {
    if (x < y) return x;
    if (y < x || (x == y && x != 0.0)) return y;
    return std::fmin(x, y);
}

inline double skip_nan_max(double x, double y) {
    if (x > y) return x;
    if (y > x || (x == y && x != 0.0)) return y;
    return std::fmax(x, y);
}

}  // namespace norve::mesh
