// geom/serial/curve_serial.h
#pragma once
#include <variant>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/nurbs/nurbs_serial.h"
#include "geom/serial/kind_fields_serial.h"
#include "math/serial/frame_serial.h"
#include "platform/serial/serial.h"

// The serial forms read `Curve` and `Curve2` as the variants they derive from.
template <>
struct std::variant_size<norve::geom::Curve> : std::variant_size<norve::geom::Curve::variant> {};
template <std::size_t I>
struct std::variant_alternative<I, norve::geom::Curve> : std::variant_alternative<I, norve::geom::Curve::variant> {};
template <>
struct std::variant_size<norve::geom::Curve2> : std::variant_size<norve::geom::Curve2::variant> {};
template <std::size_t I>
struct std::variant_alternative<I, norve::geom::Curve2>
    : std::variant_alternative<I, norve::geom::Curve2::variant> {};

// The variants are externally tagged: {"Line":{...}}, {"Nurbs":{...}}; in binary the variant
// index, then the fields. A frame is validated as soon as it is read.
template <>
struct norve::platform::Serial<norve::geom::Line>
    : norve::geom::kind_fields::OriginDirection<norve::geom::Line> {
    static constexpr std::string_view expecting = "struct variant Curve::Line";
};

// The fields are reached through member pointers, so renaming a member leaves stored data
// readable, while changing the strings "frame" or "radius" does not.
template <>
struct norve::platform::Serial<norve::geom::Circle>
    : norve::geom::kind_fields::FrameRadius<norve::geom::Circle> {
    static constexpr std::string_view expecting = "struct variant Curve::Circle";
};

template <>
struct norve::platform::Serial<norve::geom::Ellipse>
    : norve::geom::kind_fields::FrameRadii<norve::geom::Ellipse> {
    static constexpr std::string_view expecting = "struct variant Curve::Ellipse";
};

template <>
struct norve::platform::Serial<norve::geom::Curve> {
    using Form = VariantForm;
    // Names stand by position: entry i tags alternative i, so the list must keep the length and
    // order of the variant. Reordering it would give stored binary indices another meaning.
    static constexpr std::array<std::string_view, 4> variants{"Line", "Circle", "Ellipse", "Nurbs"};
};

// A Line2 is written under the same keys as a Line, so the stored fields do not tell a 2D curve
// from a 3D one; the reader must know which type it expects.
template <>
struct norve::platform::Serial<norve::geom::Line2>
    : norve::geom::kind_fields::OriginDirection<norve::geom::Line2> {
    static constexpr std::string_view expecting = "struct variant Curve2::Line";
};

template <>
struct norve::platform::Serial<norve::geom::Circle2>
    : norve::geom::kind_fields::FrameRadius<norve::geom::Circle2> {
    static constexpr std::string_view expecting = "struct variant Curve2::Circle";
};

template <>
struct norve::platform::Serial<norve::geom::Ellipse2>
    : norve::geom::kind_fields::FrameRadii<norve::geom::Ellipse2> {
    static constexpr std::string_view expecting = "struct variant Curve2::Ellipse";
};

template <>
struct norve::platform::Serial<norve::geom::Curve2> {
    using Form = VariantForm;
    static constexpr std::array<std::string_view, 4> variants{"Line", "Circle", "Ellipse", "Nurbs"};
};

// This has to follow the specializations above, since a specialization declared after its first
// implicit instantiation is ill-formed. Its counterpart is the instantiation in curve_serial.cpp.
NORVE_SERIAL_EXTERN(norve::geom::Curve);
NORVE_SERIAL_EXTERN(norve::geom::Curve2);
