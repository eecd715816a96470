// geom/serial/surface_serial.h
#pragma once
#include <variant>

#include "geom/nurbs/nurbs_serial.h"
#include "geom/serial/kind_fields_serial.h"
#include "geom/surface.h"
#include "math/serial/frame_serial.h"
#include "platform/serial/serial.h"

// The serial forms read `Surface` as the variant it derives from.
template <>
struct std::variant_size<norve::geom::Surface> : std::variant_size<norve::geom::Surface::variant> {};
template <std::size_t I>
struct std::variant_alternative<I, norve::geom::Surface>
    : std::variant_alternative<I, norve::geom::Surface::variant> {};

// Externally tagged: {"Plane":{"frame":{...}}}, {"Nurbs":{...}}; in binary the variant index,
// then the fields. Radii and half angles are stored as given, unchecked.
template <>
struct norve::platform::Serial<norve::geom::Plane> {
    using R = norve::geom::Plane;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Surface::Plane";
    // No shared field list holds a frame alone, so the plane spells out its own one-element tuple.
    static constexpr auto fields = std::tuple{field("frame", &R::frame)};
};

template <>
struct norve::platform::Serial<norve::geom::Cylinder>
    : norve::geom::kind_fields::FrameRadius<norve::geom::Cylinder> {
    static constexpr std::string_view expecting = "struct variant Surface::Cylinder";
};

// The two radii here are the semi-axes along the frame's x and y. The torus stores different
// lengths under the same keys.
template <>
struct norve::platform::Serial<norve::geom::EllipticCylinder>
    : norve::geom::kind_fields::FrameRadii<norve::geom::EllipticCylinder> {
    static constexpr std::string_view expecting = "struct variant Surface::EllipticCylinder";
};

template <>
struct norve::platform::Serial<norve::geom::Cone> {
    using R = norve::geom::Cone;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Surface::Cone";
    // The radius belongs to the circle at v = 0, not to the apex, and the half angle is in
    // radians, as evaluation passes it straight to the sine and cosine.
    static constexpr auto fields = std::tuple{field("frame", &R::frame), field("radius", &R::radius),
                                              field("half_angle", &R::half_angle)};
};

// A sphere and a cylinder have identical fields, so only the tag or the variant index around them
// tells which one is read.
template <>
struct norve::platform::Serial<norve::geom::Sphere>
    : norve::geom::kind_fields::FrameRadius<norve::geom::Sphere> {
    static constexpr std::string_view expecting = "struct variant Surface::Sphere";
};

template <>
struct norve::platform::Serial<norve::geom::Torus>
    : norve::geom::kind_fields::FrameRadii<norve::geom::Torus> {
    static constexpr std::string_view expecting = "struct variant Surface::Torus";
};

template <>
struct norve::platform::Serial<norve::geom::Surface> {
    using Form = VariantForm;
    // The order is that of the alternatives of `Surface` and so of `SurfaceKind`: Plane is 0, Cone
    // 3, Nurbs 6. Inserting a kind anywhere but at the end would shift the indices in stored
    // binary data.
    static constexpr std::array<std::string_view, 7> variants{"Plane", "Cylinder", "EllipticCylinder", "Cone",
                                                              "Sphere",  "Torus",    "Nurbs"};
};

// Declared last so that the specializations of all the kinds are visible before the reading and
// writing of `Surface` can be instantiated.
NORVE_SERIAL_EXTERN(norve::geom::Surface);
