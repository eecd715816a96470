// math/serial/frame_serial.h
#pragma once
#include <expected>

#include "math/frame.h"
#include "platform/serial/serial.h"

namespace norve::math {

// The stored fields of a frame, unchecked; a `Frame` is read only through `Frame::from_orthonormal`.
struct FrameRepr {
    platform::Vec3 origin, x, y, z;
};

// The stored fields of a `Frame2`, unchecked; read only through `Frame2::from_orthonormal`
// (either handedness).
struct Frame2Repr {
    platform::Vec2 origin, x, y;
};

}  // namespace norve::math

template <>
struct norve::platform::Serial<norve::math::FrameRepr> {
    using R = norve::math::FrameRepr;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct FrameRepr";
    static constexpr auto fields =
        std::tuple{field("origin", &R::origin), field("x", &R::x), field("y", &R::y), field("z", &R::z)};
};

template <>
struct norve::platform::Serial<norve::math::Frame2Repr> {
    using R = norve::math::Frame2Repr;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Frame2Repr";
    static constexpr auto fields = std::tuple{field("origin", &R::origin), field("x", &R::x), field("y", &R::y)};
};

// A frame is its twelve coordinates (96 bytes in binary, no length or tag); a refused repr fails
// with the `FrameError` text in JSON and the generic refusal in binary.
template <>
struct norve::platform::Serial<norve::math::Frame> {
    using Repr = norve::math::FrameRepr;
    static Repr to_repr(const norve::math::Frame& f) { return {f.origin(), f.x(), f.y(), f.z()}; }
    static std::expected<norve::math::Frame, norve::math::FrameError> from_repr(const Repr& r) {
        return norve::math::Frame::from_orthonormal(r.origin, r.x, r.y, r.z);
    }
};

// A `Frame2` is its six coordinates (48 bytes in binary).
template <>
struct norve::platform::Serial<norve::math::Frame2> {
    using Repr = norve::math::Frame2Repr;
    static Repr to_repr(const norve::math::Frame2& f) { return {f.origin(), f.x(), f.y()}; }
    static std::expected<norve::math::Frame2, norve::math::FrameError> from_repr(const Repr& r) {
        return norve::math::Frame2::from_orthonormal(r.origin, r.x, r.y);
    }
};
