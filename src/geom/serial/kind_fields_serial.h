// geom/serial/kind_fields_serial.h
#pragma once
#include <tuple>

#include "platform/serial/serial.h"

// The field lists several curve, pcurve and surface kinds share, so that each kind's serial form
// adds only its own `expecting` text: an origin and a direction (lines), a frame and a radius
// (circles, cylinders, spheres), a frame and two radii (ellipses, elliptic cylinders, tori).
namespace norve::geom::kind_fields {

template <class R>
struct OriginDirection {
    using Form = platform::StructVariantForm;
    static constexpr auto fields =
        std::tuple{platform::field("origin", &R::origin), platform::field("direction", &R::direction)};
};

template <class R>
struct FrameRadius {
    using Form = platform::StructVariantForm;
    static constexpr auto fields =
        std::tuple{platform::field("frame", &R::frame), platform::field("radius", &R::radius)};
};

template <class R>
struct FrameRadii {
    using Form = platform::StructVariantForm;
    static constexpr auto fields = std::tuple{platform::field("frame", &R::frame),
                                              platform::field("major_radius", &R::major_radius),
                                              platform::field("minor_radius", &R::minor_radius)};
};

}  // namespace norve::geom::kind_fields
