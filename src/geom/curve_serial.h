// geom/curve_serial.h
#pragma once
#include <variant>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/nurbs/nurbs_serial.h"
#include "math/frame_serial.h"
#include "platform/serial.h"

// The serial forms read `Curve` and `Curve2` as the variants they derive from.
template <>
struct std::variant_size<norve::geom::Curve> : std::variant_size<norve::geom::Curve::variant> {};
// Template specialisations for std::variant do not match a class derived from it, so code asking
// for the alternatives of Curve needs this forwarding.
template <std::size_t I>
struct std::variant_alternative<I, norve::geom::Curve> : std::variant_alternative<I, norve::geom::Curve::variant> {};
template <>
struct std::variant_size<norve::geom::Curve2> : std::variant_size<norve::geom::Curve2::variant> {};
// Index 1 yields the boxed circle type, just as it does for the base variant.
template <std::size_t I>
struct std::variant_alternative<I, norve::geom::Curve2>
    : std::variant_alternative<I, norve::geom::Curve2::variant> {};

// The variants are externally tagged: {"Line":{...}}, {"Nurbs":{...}}; in binary the variant
// index, then the fields. A frame is validated as soon as it is read.
template <>
struct norve::platform::Serial<norve::geom::Line> {
    using R = norve::geom::Line;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Curve::Line";
    // Fields bind directly to the members and do not pass through Line::make, so a direction is
    // not normalised here; Line::parameter divides by the squared length for that reason. Binary
    // data carries no names, so the order of the fields is part of the format.
    static constexpr auto fields = std::tuple{field("origin", &R::origin), field("direction", &R::direction)};
};

template <>
struct norve::platform::Serial<norve::geom::Circle> {
    using R = norve::geom::Circle;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Curve::Circle";
    static constexpr auto fields = std::tuple{field("frame", &R::frame), field("radius", &R::radius)};
};

template <>
struct norve::platform::Serial<norve::geom::Ellipse> {
    using R = norve::geom::Ellipse;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Curve::Ellipse";
    // Both radii are plain doubles, so swapping these entries would still compile but would
    // exchange the radii when older binary data is read.
    static constexpr auto fields = std::tuple{field("frame", &R::frame), field("major_radius", &R::major_radius),
                                              field("minor_radius", &R::minor_radius)};
};

template <>
struct norve::platform::Serial<norve::geom::Curve> {
    using Form = VariantForm;
    // Names are matched by position to the variant's alternatives and to CurveKind: index 1 is
    // "Circle". A new kind must be added at the same place in all three.
    static constexpr std::array<std::string_view, 4> variants{"Line", "Circle", "Ellipse", "Nurbs"};
};

template <>
struct norve::platform::Serial<norve::geom::Line2> {
    using R = norve::geom::Line2;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Curve2::Line";
    // As with Line, the stored direction is taken as it is, and Line2::parameter allows for a
    // length other than one.
    static constexpr auto fields = std::tuple{field("origin", &R::origin), field("direction", &R::direction)};
};

template <>
struct norve::platform::Serial<norve::geom::Circle2> {
    using R = norve::geom::Circle2;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Curve2::Circle";
    static constexpr auto fields = std::tuple{field("frame", &R::frame), field("radius", &R::radius)};
};

template <>
struct norve::platform::Serial<norve::geom::Ellipse2> {
    using R = norve::geom::Ellipse2;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant Curve2::Ellipse";
    // Keep this order in step with existing binary data, as for the space ellipse.
    static constexpr auto fields = std::tuple{field("frame", &R::frame), field("major_radius", &R::major_radius),
                                              field("minor_radius", &R::minor_radius)};
};

template <>
struct norve::platform::Serial<norve::geom::Curve2> {
    using Form = VariantForm;
    // The tags equal those of Curve, so data does not say whether it holds a space or a plane
    // curve; the reader must know which type to ask for.
    static constexpr std::array<std::string_view, 4> variants{"Line", "Circle", "Ellipse", "Nurbs"};
};
