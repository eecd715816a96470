#include "math/frame.h"

#include <algorithm>
#include <cmath>

#include "math/precision.h"

namespace norve::math {

using platform::Quat;
using platform::Vec2;
using platform::Vec3;

namespace {

// The two factors 2^k and 2^(−e−k), k = (−e)/2 toward zero, with e = floor(log2 m): their
// product is 2^−e and neither overflows on its own. e is taken from the binary exponent (ilogb),
// which is floor(log2 m) exactly; log2 rounds up just below a power of two (for the largest double
// it gives 1024), which would leave the largest component below 1.
struct PowerOfTwo {
    double first, second;
};

PowerOfTwo power_of_two_for(double largest) {
    const long long e = std::ilogb(largest);  // finite and nonzero here: within ±1074
    const long long k = -e / 2;
    return {std::ldexp(1.0, static_cast<int>(k)), std::ldexp(1.0, static_cast<int>(-e - k))};
}

double largest_component(Vec3 v) {
    return std::max(std::max(std::fabs(v.x), std::fabs(v.y)), std::fabs(v.z));
}

Vec3 unit(Vec3 v) { return v / v.norm(); }

// Step 2 of every frame constructor: the unit z from an axis of any length.
std::expected<Vec3, FrameError> unit_axis(Vec3 axis) {
    if (!(largest_component(axis) > 0.0)) return std::unexpected(FrameError::ZeroAxis);
    const Vec3 scaled = scaled_by_power_of_two(axis);
    const double s = scaled.norm_squared();
    if (!(s > 0.0)) return std::unexpected(FrameError::ZeroAxis);
    return scaled / std::sqrt(s);
}

}  // namespace

std::string_view message(FrameError e) {
    switch (e) {
        case FrameError::NonFinite: return "frame has a non-finite coordinate";
        case FrameError::ZeroAxis: return "frame axis has zero length";
        case FrameError::DegenerateHint: return "frame x hint is zero or parallel to the axis";
        case FrameError::NotOrthonormal: return "frame axes are not orthonormal";
    }
    return "frame error";
}

std::string_view name(FrameError e) {
    switch (e) {
        case FrameError::NonFinite: return "NonFinite";
        case FrameError::ZeroAxis: return "ZeroAxis";
        case FrameError::DegenerateHint: return "DegenerateHint";
        case FrameError::NotOrthonormal: return "NotOrthonormal";
    }
    return "FrameError";
}

Vec3 scaled_by_power_of_two(Vec3 v) {
    const PowerOfTwo f = power_of_two_for(largest_component(v));
    return {v.x * f.first * f.second, v.y * f.first * f.second, v.z * f.first * f.second};
}

Vec2 scaled_by_power_of_two(Vec2 v) {
    const PowerOfTwo f = power_of_two_for(std::max(std::fabs(v.x), std::fabs(v.y)));
    return {v.x * f.first * f.second, v.y * f.first * f.second};
}

std::expected<Frame, FrameError> Frame::make(Vec3 origin, Vec3 z_axis, Vec3 x_hint) {
    if (!origin.is_finite() || !z_axis.is_finite() || !x_hint.is_finite())
        return std::unexpected(FrameError::NonFinite);
    const auto z = unit_axis(z_axis);
    if (!z) return std::unexpected(z.error());
    if (!(largest_component(x_hint) > 0.0)) return std::unexpected(FrameError::DegenerateHint);
    const Vec3 h = scaled_by_power_of_two(x_hint);
    const Vec3 p = h - h.dot(*z) * *z;
    const double p_squared = p.norm_squared();
    const double p_length = std::sqrt(p_squared);
    if (p_length <= kRelativeZero * h.norm() || !(p_squared > 0.0))
        return std::unexpected(FrameError::DegenerateHint);
    return orthonormalised(origin, p / p_length, *z);
}

std::expected<Frame, FrameError> Frame::from_z(Vec3 origin, Vec3 z_axis) {
    if (!origin.is_finite() || !z_axis.is_finite()) return std::unexpected(FrameError::NonFinite);
    const auto unit_z = unit_axis(z_axis);
    if (!unit_z) return std::unexpected(unit_z.error());
    const Vec3 z = *unit_z;
    const double ax = std::fabs(z.x), ay = std::fabs(z.y), az = std::fabs(z.z);
    // Zero the smallest component; of the other two, a (earlier) and b (later), the rule
    // u_a = b, u_b = −a when |a| ≤ |b|, else u_a = −b, u_b = a.
    Vec3 u;
    if (ay <= ax && ay <= az)
        u = ax <= az ? Vec3{z.z, 0.0, -z.x} : Vec3{-z.z, 0.0, z.x};
    else if (ax <= ay && ax <= az)
        u = ay <= az ? Vec3{0.0, z.z, -z.y} : Vec3{0.0, -z.z, z.y};
    else
        u = ax <= ay ? Vec3{z.y, -z.x, 0.0} : Vec3{-z.y, z.x, 0.0};
    const double s = u.norm_squared();
    if (!(s > 0.0)) return std::unexpected(FrameError::ZeroAxis);
    u = u / std::sqrt(s);
    const Vec3 y = unit(z.cross(u));
    const Vec3 x = unit(y.cross(z));
    return Frame(origin, x, y, z);
}

std::expected<Frame, FrameError> Frame::from_orthonormal(Vec3 origin, Vec3 x, Vec3 y, Vec3 z) {
    if (!origin.is_finite() || !x.is_finite() || !y.is_finite() || !z.is_finite())
        return std::unexpected(FrameError::NonFinite);
    const bool unit_axes = std::fabs(x.norm() - 1.0) <= kRelativeZero &&
                           std::fabs(y.norm() - 1.0) <= kRelativeZero &&
                           std::fabs(z.norm() - 1.0) <= kRelativeZero;
    const bool perpendicular = std::fabs(x.dot(y)) <= kRelativeZero &&
                               std::fabs(y.dot(z)) <= kRelativeZero &&
                               std::fabs(x.dot(z)) <= kRelativeZero;
    if (!unit_axes || !perpendicular || !((x.cross(y) - z).norm() <= kRelativeZero))
        return std::unexpected(FrameError::NotOrthonormal);
    return Frame(origin, x, y, z);
}

Frame Frame::orthonormalised(Vec3 origin, Vec3 x, Vec3 z) {
    const Vec3 y = unit(z.cross(x));
    return Frame(origin, unit(y.cross(z)), y, z);
}

Frame Frame::transformed(const Isometry& motion) const {
    const Vec3 x = unit(motion.apply_vec(x_));
    const Vec3 z = unit(motion.apply_vec(z_));
    return orthonormalised(motion.apply(origin_), x, z);
}

Isometry Frame::as_isometry() const {
    // The quaternion of the matrix whose columns are x, y, z (m_rc: row r, column c).
    const double m00 = x_.x, m10 = x_.y, m20 = x_.z;
    const double m01 = y_.x, m11 = y_.y, m21 = y_.z;
    const double m02 = z_.x, m12 = z_.y, m22 = z_.z;
    const double trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(trace + 1.0);
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, s / 4.0};
    } else if (m00 > m11 && m00 > m22) {
        const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        q = {s / 4.0, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        q = {(m01 + m10) / s, s / 4.0, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        q = {(m02 + m20) / s, (m12 + m21) / s, s / 4.0, (m10 - m01) / s};
    }
    return Isometry(q, origin_);
}

std::expected<Frame2, FrameError> Frame2::make(Vec2 origin, Vec2 x_axis, bool left_handed) {
    if (!origin.is_finite() || !x_axis.is_finite()) return std::unexpected(FrameError::NonFinite);
    const double s = x_axis.x * x_axis.x + x_axis.y * x_axis.y;
    if (!(s > 0.0)) return std::unexpected(FrameError::ZeroAxis);
    // A component beyond about 1e154 overflows the square: normalise the scaled axis instead of
    // dividing by an infinite length (which would give a zero "unit" vector).
    Vec2 x;
    if (std::isfinite(s)) {
        x = x_axis / std::sqrt(s);
    } else {
        const Vec2 scaled = scaled_by_power_of_two(x_axis);
        x = scaled / std::sqrt(scaled.x * scaled.x + scaled.y * scaled.y);
    }
    const Vec2 y = left_handed ? Vec2{x.y, -x.x} : Vec2{-x.y, x.x};
    return Frame2(origin, x, y);
}

std::expected<Frame2, FrameError> Frame2::from_orthonormal(Vec2 origin, Vec2 x, Vec2 y) {
    if (!origin.is_finite() || !x.is_finite() || !y.is_finite())
        return std::unexpected(FrameError::NonFinite);
    if (!(std::fabs(x.norm() - 1.0) <= kRelativeZero && std::fabs(y.norm() - 1.0) <= kRelativeZero &&
          std::fabs(x.dot(y)) <= kRelativeZero))
        return std::unexpected(FrameError::NotOrthonormal);
    return Frame2(origin, x, y);
}

}  // namespace norve::math
