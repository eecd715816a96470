/*
 * Reduces periodic parameters to one base period, by remainder for angles and offsets, by rounding
 * for uv points.
 */
#include "math/periodic.h"

#include <cmath>

namespace norve::math {

double wrap_angle(double angle) {
    if (!std::isfinite(angle)) return angle;
    double r = angle;
    if (!(0.0 <= angle && angle < kTwoPi)) {
        r = std::fmod(angle, kTwoPi);
        // fmod keeps the sign of the angle: -1 stays -1 and becomes 2π - 1 here.
        if (r < 0.0) r += kTwoPi;
    }
    return r >= kTwoPi ? 0.0 : r;
}

double wrap_offset(double offset, double period) {
    const double c = period / 2.0;
    // With period 4, offset 3 gives y = 5, wraps to 1 and returns -1.
    double y = offset + c;
    if (!std::isfinite(y)) return y - c;
    if (!(0.0 <= y && y < period)) {
        y = std::fmod(y, period);
        if (y < 0.0) y += std::fabs(period);
    }
    if (y >= period) y = 0.0;
    return y - c;
}

platform::Vec2 shift_nearest_uv(platform::Vec2 uv, std::optional<double> period_u,
                                std::optional<double> period_v) {
    const auto shift = [](double x, std::optional<double> period) {
        return period ? std::round(x / *period) * *period : 0.0;
    };
    return {shift(uv.x, period_u), shift(uv.y, period_v)};
}

}  // namespace norve::math
