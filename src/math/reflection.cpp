/*
 * Mirrors points, directions and frames in a plane. The formulas hold only for a unit normal,
 * which make establishes once; frames are rebuilt from their mirrored origin, x and z.
 */
#include "math/reflection.h"

#include <algorithm>
#include <cmath>

namespace norve::math {

using platform::Vec3;

std::expected<Reflection, FrameError> Reflection::make(Vec3 origin, Vec3 normal) {
    if (!origin.is_finite() || !normal.is_finite()) return std::unexpected(FrameError::NonFinite);
    const double largest = std::max(std::max(std::fabs(normal.x), std::fabs(normal.y)), std::fabs(normal.z));
    if (!(largest > 0.0)) return std::unexpected(FrameError::ZeroAxis);
    // Squaring a normal of length 1e-200 directly would underflow to zero, hence the scaling
    // first.
    const Vec3 scaled = scaled_by_power_of_two(normal);
    const double s = scaled.norm_squared();
    if (!(s > 0.0)) return std::unexpected(FrameError::ZeroAxis);
    return Reflection(origin, scaled / std::sqrt(s));
}

Vec3 Reflection::apply(Vec3 point) const {
    const double d = 2.0 * (point - origin_).dot(normal_);
    return point - d * normal_;
}

Vec3 Reflection::apply_unit(Vec3 vector) const {
    // Directions ignore the plane's origin, unlike points.
    const Vec3 mirrored = vector - 2.0 * vector.dot(normal_) * normal_;
    return mirrored / mirrored.norm();
}

Frame Reflection::apply_frame(const Frame& frame) const {
    return Frame::orthonormalised(apply(frame.origin()), apply_unit(frame.x()), apply_unit(frame.z()));
}

Frame Reflection::apply_frame_reversed(const Frame& frame) const {
    // Mirroring flips the sign of z × x, so negating z makes that product the mirrored y.
    return Frame::orthonormalised(apply(frame.origin()), apply_unit(frame.x()), -apply_unit(frame.z()));
}

}  // namespace norve::math
