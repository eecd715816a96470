// math/reflection.h
#pragma once
#include <expected>

#include "math/frame.h"
#include "platform/vec.h"

namespace norve::math {

// A mirror plane through `origin` with unit `normal`.
class Reflection {
public:
    // The normal may have any nonzero length, however small or large: it is scaled by a power of
    // two before it is normalised.
    static std::expected<Reflection, FrameError> make(platform::Vec3 origin, platform::Vec3 normal);

    platform::Vec3 apply(platform::Vec3 point) const;
    // The mirrored vector divided by its length.
    platform::Vec3 apply_unit(platform::Vec3 vector) const;
    // A mirror makes a frame left-handed; these two restore right-handedness by reversing one
    // mirrored axis: `apply_frame` reverses y (x and z mirrored), `apply_frame_reversed`
    // reverses z (x and y mirrored, so a point x·cos t + y·sin t keeps its parameter t).
    Frame apply_frame(const Frame& frame) const;
    Frame apply_frame_reversed(const Frame& frame) const;

    platform::Vec3 origin() const { return origin_; }
    platform::Vec3 normal() const { return normal_; }

    friend bool operator==(const Reflection&, const Reflection&) = default;

private:
    Reflection(platform::Vec3 origin, platform::Vec3 normal) : origin_(origin), normal_(normal) {}

    platform::Vec3 origin_, normal_;
};

}  // namespace norve::math
