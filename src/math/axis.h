// math/axis.h
#pragma once
#include <expected>

#include "math/frame.h"
#include "platform/vec.h"

namespace norve::math {

// A line through `origin` with a unit `direction` (the axis of a cylinder or a revolution).
class Axis {
public:
    // Refuses a non-finite coordinate (`NonFinite`) and a direction whose squared length
    // d_z² + (d_y² + d_x²) is zero, including one so short that the square underflows (`ZeroAxis`).
    static std::expected<Axis, FrameError> make(platform::Vec3 origin, platform::Vec3 direction);

    platform::Vec3 at(double s) const { return origin_ + s * direction_; }

    platform::Vec3 origin() const { return origin_; }
    platform::Vec3 direction() const { return direction_; }

    friend bool operator==(const Axis&, const Axis&) = default;

private:
    Axis(platform::Vec3 origin, platform::Vec3 direction) : origin_(origin), direction_(direction) {}

    platform::Vec3 origin_, direction_;
};

}  // namespace norve::math
