// platform/ieee.h
#pragma once
#include <cmath>
#include <compare>
#include <limits>

// Doubles as IEEE 754 has them, NaN included: helpers that several layers would otherwise write
// again.
namespace norve::platform {

inline constexpr double kInf = std::numeric_limits<double>::infinity();

// The IEEE 754 total order (-NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN), so that sorts and
// ordered maps of doubles are defined for every value.
inline bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

// The larger of two values, a NaN losing to any number; of two equal values (+0 and -0 among
// them), the first.
inline double larger(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return b > a ? b : a;
}

}  // namespace norve::platform
