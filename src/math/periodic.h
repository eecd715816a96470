// math/periodic.h
#pragma once
#include <optional>

#include "platform/vec.h"

namespace norve::math {

// 2π as the kernel's periodic code uses it, and its half and quarter.
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;

// An angle wrapped into [0, 2π). Infinite and NaN angles pass through, −0.0 stays −0.0, and a
// tiny negative angle whose wrap would round up to 2π gives 0.
double wrap_angle(double angle);

// A difference of periodic parameters wrapped into [−p/2, p/2), for a period p > 0; +p/2 maps to
// −p/2. Non-finite offsets pass through.
double wrap_offset(double offset, double period);

// The whole-period shifts (s_u, s_v) that bring a parameter point within half a period of 0 on
// each periodic direction: round(x / P)·P, halves away from zero; 0 for a direction without a
// period. Callers subtract them.
platform::Vec2 shift_nearest_uv(platform::Vec2 uv, std::optional<double> period_u,
                                std::optional<double> period_v);

}  // namespace norve::math
