// platform/ieee.h
#pragma once
#include <cmath>

// Doubles as IEEE 754 has them, NaN included: helpers that several layers would otherwise write
// again.
namespace norve::platform {

// The larger of two values, a NaN losing to any number; of two equal values (+0 and -0 among
// them), the first.
inline double larger(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return b > a ? b : a;
}

}  // namespace norve::platform
