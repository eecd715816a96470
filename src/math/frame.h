// math/frame.h
#pragma once
#include <cstdint>
#include <expected>
#include <string_view>

#include "math/isometry.h"
#include "platform/vec.h"

namespace norve::math {

// Why a frame (or an axis or mirror plane) was refused. One byte; the order is the serial order.
enum class FrameError : std::uint8_t { NonFinite, ZeroAxis, DegenerateHint, NotOrthonormal };

// The display text, e.g. "frame axis has zero length" (also the error's text form).
std::string_view message(FrameError e);
// The debug form: the variant name, e.g. "ZeroAxis".
std::string_view name(FrameError e);

// A nonzero finite vector multiplied by 2^−floor(log2 M), M its largest absolute component, so
// that its largest component lies in [1, 2) and its squared length neither overflows nor
// underflows. The factor is applied as two powers of two, neither of which overflows.
platform::Vec3 scaled_by_power_of_two(platform::Vec3 v);
platform::Vec2 scaled_by_power_of_two(platform::Vec2 v);

// A right-handed orthonormal frame in space. Local coordinates (u, v, w) name the world point
// origin + u·x + v·y + w·z. Built only through its constructors, so the axes are always unit,
// perpendicular and right-handed (within the tolerance of the constructor that made it).
class Frame {
public:
    // z from the axis (any length), x from the part of the hint perpendicular to it.
    static std::expected<Frame, FrameError> make(platform::Vec3 origin, platform::Vec3 z_axis,
                                                 platform::Vec3 x_hint);
    // z from the axis; x chosen perpendicular to it by a fixed rule (the coordinate axes give
    // the frames one expects: z = (0, 0, 1) gives the world axes).
    static std::expected<Frame, FrameError> from_z(platform::Vec3 origin, platform::Vec3 z_axis);
    // Already orthonormal axes, checked within 2^−49 and kept unchanged (a left-handed triple
    // is refused). This is how a stored frame is read back.
    static std::expected<Frame, FrameError> from_orthonormal(platform::Vec3 origin, platform::Vec3 x,
                                                             platform::Vec3 y, platform::Vec3 z);
    static Frame world() { return Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}); }
    // y = (z × x)/|z × x|, then x = (y × z)/|y × z|, z unchanged. `z` must be unit and `x` a
    // finite direction not parallel to it.
    static Frame orthonormalised(platform::Vec3 origin, platform::Vec3 x, platform::Vec3 z);

    platform::Vec3 to_local(platform::Vec3 point) const {
        const platform::Vec3 d = point - origin_;
        return {d.dot(x_), d.dot(y_), d.dot(z_)};
    }
    platform::Vec3 to_world(platform::Vec3 local) const {
        return origin_ + local.x * x_ + local.y * y_ + local.z * z_;
    }
    platform::Vec3 vec_to_local(platform::Vec3 a) const { return {a.dot(x_), a.dot(y_), a.dot(z_)}; }
    platform::Vec3 vec_to_world(platform::Vec3 local) const {
        return local.x * x_ + local.y * y_ + local.z * z_;
    }

    // The frame moved by a rigid motion, re-orthonormalised so that it stays right-handed.
    Frame transformed(const Isometry& motion) const;
    // The motion that takes local coordinates, as a point, to the world point `to_world` gives.
    Isometry as_isometry() const;

    platform::Vec3 origin() const { return origin_; }
    platform::Vec3 x() const { return x_; }
    platform::Vec3 y() const { return y_; }
    platform::Vec3 z() const { return z_; }

    friend bool operator==(const Frame&, const Frame&) = default;

private:
    Frame(platform::Vec3 origin, platform::Vec3 x, platform::Vec3 y, platform::Vec3 z)
        : origin_(origin), x_(x), y_(y), z_(z) {}

    platform::Vec3 origin_, x_, y_, z_;
};

// An orthonormal frame in a parameter plane: y is x turned by +90 degrees (right-handed) or by
// −90 degrees (left-handed). Local coordinates (u, v) name origin + u·x + v·y.
class Frame2 {
public:
    // x from the axis (any length); y turned from it by the handedness.
    static std::expected<Frame2, FrameError> make(platform::Vec2 origin, platform::Vec2 x_axis,
                                                  bool left_handed);
    // Already orthonormal axes of either handedness, checked within 2^−49 and kept unchanged.
    // This is how a stored frame is read back.
    static std::expected<Frame2, FrameError> from_orthonormal(platform::Vec2 origin, platform::Vec2 x,
                                                              platform::Vec2 y);
    static Frame2 identity() { return Frame2({0, 0}, {1, 0}, {0, 1}); }

    Frame2 translated(platform::Vec2 t) const { return Frame2(origin_ + t, x_, y_); }
    platform::Vec2 to_local(platform::Vec2 point) const {
        const platform::Vec2 d = point - origin_;
        return {d.dot(x_), d.dot(y_)};
    }

    platform::Vec2 origin() const { return origin_; }
    platform::Vec2 x() const { return x_; }
    platform::Vec2 y() const { return y_; }
    bool left_handed() const { return x_.cross(y_) < 0.0; }

    friend bool operator==(const Frame2&, const Frame2&) = default;

private:
    Frame2(platform::Vec2 origin, platform::Vec2 x, platform::Vec2 y) : origin_(origin), x_(x), y_(y) {}

    platform::Vec2 origin_, x_, y_;
};

}  // namespace norve::math
