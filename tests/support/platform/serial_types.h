// tests/support/platform/serial_types.h
// Small types shaped like the kernel's ids, handles, records and enums, described in the few
// declarative lines the framework asks for; the tests check the texts every such type inherits.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/boxed.h"
#include "platform/number_text.h"
#include "platform/serial/serial.h"

namespace norve::platform {
namespace serial_types {

// No member uses Kind; it only makes each id a type of its own, so a VertexId cannot stand for an
// EdgeId and a variant can keep them apart.
template <int Kind>
struct Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(const Id&, const Id&) = default;
};
using VertexId = Id<0>;
using EdgeId = Id<1>;
using FaceId = Id<2>;

enum class Orientation { Forward, Reversed };
enum class BodyKind { Solid, Sheet, Wire, General };
using EntityId = std::variant<VertexId, EdgeId, FaceId>;

// The type itself accepts any two numbers; that the ends are in order and not NaN is checked on
// reading, in its Serial below.
struct Span {
    double lo = 0.0, hi = 0.0;
    friend bool operator==(const Span&, const Span&) = default;
};
struct SpanRepr {
    double lo = 0.0, hi = 0.0;
};

struct CurveGeometry {
    EdgeId curve;
    Span range;
    friend bool operator==(const CurveGeometry&, const CurveGeometry&) = default;
};
struct DegenerateGeometry {
    Span range;
    friend bool operator==(const DegenerateGeometry&, const DegenerateGeometry&) = default;
};
using Geometry = std::variant<CurveGeometry, DegenerateGeometry>;
// The same enum with its second kind boxed: it must read and write exactly as the plain one.
using BoxedGeometry = std::variant<CurveGeometry, Boxed<DegenerateGeometry>>;

struct Vertex {
    Vec3 point;
    double tolerance = 0.0;
    friend bool operator==(const Vertex&, const Vertex&) = default;
};

struct Slot {
    std::uint32_t generation = 0;
    std::optional<Vertex> value;
    friend bool operator==(const Slot&, const Slot&) = default;
};

// Mixes an enum, a list of ids and a 64-bit count. The count can pass 2^53, beyond which a double
// no longer holds every integer exactly.
struct Body {
    BodyKind kind = BodyKind::Solid;
    std::vector<VertexId> free_vertices;
    std::uint64_t samples = 0;
    friend bool operator==(const Body&, const Body&) = default;
};

}  // namespace serial_types

template <int Kind>
struct Serial<serial_types::Id<Kind>> {
    using Form = RecordForm;
    // Chosen from Kind at compile time; a Kind other than 0 or 1 gets the FaceId text, so a fourth
    // id would need a branch of its own.
    static constexpr std::string_view expecting =
        Kind == 0 ? "struct VertexId" : (Kind == 1 ? "struct EdgeId" : "struct FaceId");
    static constexpr auto fields =
        std::tuple{field("index", &serial_types::Id<Kind>::index), field("generation", &serial_types::Id<Kind>::generation)};
};
template <>
struct Serial<serial_types::Orientation> {
    using Form = UnitEnumForm;
    // The names stand in the order of the enumerators, Forward at 0 and Reversed at 1. An array
    // size above the number of names would still compile and leave empty names at the end.
    static constexpr std::array<std::string_view, 2> variants{"Forward", "Reversed"};
};
template <>
struct Serial<serial_types::BodyKind> {
    using Form = UnitEnumForm;
    static constexpr std::array<std::string_view, 4> variants{"Solid", "Sheet", "Wire", "General"};
};
template <>
struct Serial<serial_types::EntityId> {
    using Form = VariantForm;
    // The three ids have the same fields, so this name is what tells a vertex from an edge or a
    // face. The order is that of the variant's alternatives.
    static constexpr std::array<std::string_view, 3> variants{"Vertex", "Edge", "Face"};
};
template <>
struct Serial<serial_types::SpanRepr> {
    using Form = RecordForm;
    // The string differs from the C++ name SpanRepr, so renaming the type does not change it.
    static constexpr std::string_view expecting = "struct IntervalRepr";
    static constexpr auto fields = std::tuple{field("lo", &serial_types::SpanRepr::lo), field("hi", &serial_types::SpanRepr::hi)};
};
// Has no field list of its own: a span goes through SpanRepr, made by to_repr and turned back by
// from_repr, which can refuse it.
template <>
struct Serial<serial_types::Span> {
    using Repr = serial_types::SpanRepr;
    static serial_types::SpanRepr to_repr(const serial_types::Span& s) { return {s.lo, s.hi}; }
    static std::expected<serial_types::Span, std::string> from_repr(const serial_types::SpanRepr& r) {
        // NaN has to be tested by itself, because lo > hi is false whenever an end is NaN and the
        // next test would let it pass.
        if (std::isnan(r.lo) || std::isnan(r.hi)) return std::unexpected("interval end is NaN");
        // Only lo above hi is refused: 2 and 1 fail, while 1 and 1 give a span of no length, and
        // infinite ends in order pass too.
        if (r.lo > r.hi) return std::unexpected("interval [" + plain(r.lo) + ", " + plain(r.hi) + "] is reversed");
        return serial_types::Span{r.lo, r.hi};
    }
};
template <>
struct Serial<serial_types::CurveGeometry> {
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant EdgeGeometry::Curve";
    static constexpr auto fields =
        std::tuple{field("curve", &serial_types::CurveGeometry::curve), field("range", &serial_types::CurveGeometry::range)};
};
template <>
struct Serial<serial_types::DegenerateGeometry> {
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant EdgeGeometry::Degenerate";
    static constexpr auto fields = std::tuple{field("range", &serial_types::DegenerateGeometry::range)};
};
template <>
struct Serial<serial_types::Geometry> {
    using Form = VariantForm;
    static constexpr std::array<std::string_view, 2> variants{"Curve", "Degenerate"};
};
template <>
struct Serial<serial_types::BoxedGeometry> {
    using Form = VariantForm;
    // The same names in the same order as for Geometry, so the box does not show in them; a change
    // to one list belongs in the other.
    static constexpr std::array<std::string_view, 2> variants{"Curve", "Degenerate"};
};
template <>
struct Serial<serial_types::Vertex> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Vertex";
    static constexpr auto fields = std::tuple{field("point", &serial_types::Vertex::point), field("tolerance", &serial_types::Vertex::tolerance)};
};
template <>
struct Serial<serial_types::Slot> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct SlotRepr";
    static constexpr auto fields = std::tuple{field("generation", &serial_types::Slot::generation), field("value", &serial_types::Slot::value)};
};
template <>
struct Serial<serial_types::Body> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Body";
    static constexpr auto fields = std::tuple{field("kind", &serial_types::Body::kind), field("free_vertices", &serial_types::Body::free_vertices),
                                              field("samples", &serial_types::Body::samples)};
};

namespace serial_types {

// The message of reading `text` as T, from the text and from its parsed document ("" when read).
template <class T>
std::string text_error(std::string_view text) {
    auto v = from_json<T>(text);
    return v ? "" : v.error().message();
}
template <class T>
std::string document_error(std::string_view text) {
    auto doc = parse_json(text);
    // A text that does not parse gets its own prefix, which sets it apart from a document that
    // parses but does not fit T.
    if (!doc) return "syntax: " + doc.error().message();
    auto v = read_json<T>(*doc);
    return v ? "" : v.error().message();
}

}  // namespace serial_types
}  // namespace norve::platform
