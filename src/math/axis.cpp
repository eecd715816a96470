#include "math/axis.h"

#include <cmath>
#include <limits>

namespace norve::math {

using platform::Vec3;

std::expected<Axis, FrameError> Axis::make(Vec3 origin, Vec3 direction) {
    if (!origin.is_finite() || !direction.is_finite()) return std::unexpected(FrameError::NonFinite);
    const double s = direction.norm_squared();
    if (!(s > 0.0)) return std::unexpected(FrameError::ZeroAxis);
    if (std::isfinite(s) && s >= std::numeric_limits<double>::min())
        return Axis(origin, direction / std::sqrt(s));
    // A component beyond about 1e154 overflows the square: normalise the scaled direction
    // instead of dividing by an infinite length (which would give a zero "unit" vector). A
    // subnormal square has lost most of its digits, so it is scaled the same way.
    const Vec3 scaled = scaled_by_power_of_two(direction);
    return Axis(origin, scaled / scaled.norm());
}

}  // namespace norve::math
