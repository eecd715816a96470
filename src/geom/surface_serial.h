// geom/surface_serial.h
#pragma once
#include <variant>

#include "geom/nurbs/nurbs_serial.h"
#include "geom/surface.h"
#include "math/frame_serial.h"
#include "platform/serial.h"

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
    // The names are text of their own, so renaming a member leaves stored data readable. The order
    // matters in binary, where the fields follow one another.
    static constexpr auto fields = std::tuple{field("frame", &R::frame)};
};

template <>
struct norve::platform::Serial<norve::geom::Cylinder> {
    using R = norve::geom::Cylinder;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Surface::Cylinder";
    static constexpr auto fields = std::tuple{field("frame", &R::frame), field("radius", &R::radius)};
};

template <>
struct norve::platform::Serial<norve::geom::EllipticCylinder> {
    using R = norve::geom::EllipticCylinder;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Surface::EllipticCylinder";
    // Both radii are written under their own names, and nothing here requires the major one to be
    // the larger.
    static constexpr auto fields = std::tuple{field("frame", &R::frame), field("major_radius", &R::major_radius),
                                              field("minor_radius", &R::minor_radius)};
};

template <>
struct norve::platform::Serial<norve::geom::Cone> {
    using R = norve::geom::Cone;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Surface::Cone";
    // The radius is the one at v = 0, and the half angle is in radians, as the sine and cosine
    // taken of it elsewhere expect.
    static constexpr auto fields = std::tuple{field("frame", &R::frame), field("radius", &R::radius),
                                              field("half_angle", &R::half_angle)};
};

template <>
struct norve::platform::Serial<norve::geom::Sphere> {
    using R = norve::geom::Sphere;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Surface::Sphere";
    // These are the same fields as for the cylinder, so the variant tag or index alone tells the
    // two apart.
    static constexpr auto fields = std::tuple{field("frame", &R::frame), field("radius", &R::radius)};
};

template <>
struct norve::platform::Serial<norve::geom::Torus> {
    using R = norve::geom::Torus;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Surface::Torus";
    // The same holds here against the elliptic cylinder.
    static constexpr auto fields = std::tuple{field("frame", &R::frame), field("major_radius", &R::major_radius),
                                              field("minor_radius", &R::minor_radius)};
};

template <>
struct norve::platform::Serial<norve::geom::Surface> {
    using Form = VariantForm;
    // The position of a name is its variant index, so the order must follow the alternatives of
    // `Surface::variant`: Cone is 3. Inserting a name in the middle would shift the indices of
    // those behind it and change the meaning of stored binary data.
    static constexpr std::array<std::string_view, 7> variants{"Plane", "Cylinder", "EllipticCylinder", "Cone",
                                                              "Sphere",  "Torus",    "Nurbs"};
};
