// support/numbers.h
#pragma once
#include <limits>

// The constants tests keep using, in one place: a batch of test sources is one translation unit,
// where two copies of a constant would clash.
namespace norve::testing::numbers {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;

}  // namespace norve::testing::numbers
