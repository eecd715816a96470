// topo/serial/entity_serial.h
#pragma once
#include <expected>
#include <string>
#include <variant>

#include "math/serial/interval_serial.h"
#include "platform/serial/serial.h"
#include "topo/entity.h"
#include "topo/serial/id_serial.h"

// The serial forms of the topology records, fields in declaration order. An edge's geometry is
// externally tagged ({"Curve":{"curve":...,"range":...}} or {"Degenerate":{"range":...}}), its
// range read back through `Interval::make`; `BodyKind` is its capitalised name ("Solid") or its
// index. Nothing else is checked (but an edge's curve id of index and generation u32::MAX, which
// no slot can have): ids need not resolve, lists may be empty.
namespace norve::topo::serial {

// A range that a reader overwrites; records are read into default-built values.
inline math::Interval unread_range() { return math::Interval::make(0.0, 0.0).value(); }

// The edge record as read: its geometry variant without the record's constructors.
struct EdgeCurveRepr {
    CurveId curve;
    math::Interval range = unread_range();
};
struct EdgeDegenerateRepr {
    math::Interval range = unread_range();
};
using EdgeGeometryRepr = std::variant<EdgeCurveRepr, EdgeDegenerateRepr>;

struct EdgeRepr {
    EdgeGeometryRepr geometry;
    VertexId start;
    VertexId end;
    double tolerance = 0.0;
};

EdgeRepr to_repr(const record::Edge& e);
// The record, or why not: a curve id of index and generation u32::MAX is the degenerate
// edge's mark and names no slot.
std::expected<record::Edge, std::string> from_repr(const EdgeRepr& r);

}  // namespace norve::topo::serial

template <>
struct norve::platform::Serial<norve::topo::record::Vertex> {
    using R = norve::topo::record::Vertex;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Vertex";
    static constexpr auto fields = std::tuple{field("point", &R::point), field("tolerance", &R::tolerance)};
};

template <>
struct norve::platform::Serial<norve::topo::serial::EdgeCurveRepr> {
    using R = norve::topo::serial::EdgeCurveRepr;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant EdgeGeometry::Curve";
    static constexpr auto fields = std::tuple{field("curve", &R::curve), field("range", &R::range)};
};

template <>
struct norve::platform::Serial<norve::topo::serial::EdgeDegenerateRepr> {
    using R = norve::topo::serial::EdgeDegenerateRepr;
    using Form = StructVariantForm;
    static constexpr std::string_view expecting = "struct variant EdgeGeometry::Degenerate";
    static constexpr auto fields = std::tuple{field("range", &R::range)};
};

template <>
struct norve::platform::Serial<norve::topo::serial::EdgeGeometryRepr> {
    using Form = VariantForm;
    static constexpr std::array<std::string_view, 2> variants{"Curve", "Degenerate"};
};

template <>
struct norve::platform::Serial<norve::topo::serial::EdgeRepr> {
    using R = norve::topo::serial::EdgeRepr;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Edge";
    static constexpr auto fields = std::tuple{field("geometry", &R::geometry), field("start", &R::start),
                                              field("end", &R::end), field("tolerance", &R::tolerance)};
};

template <>
struct norve::platform::Serial<norve::topo::record::Edge> {
    using Repr = norve::topo::serial::EdgeRepr;
    static Repr to_repr(const norve::topo::record::Edge& e) { return norve::topo::serial::to_repr(e); }
    static std::expected<norve::topo::record::Edge, std::string> from_repr(const Repr& r) {
        return norve::topo::serial::from_repr(r);
    }
};

template <>
struct norve::platform::Serial<norve::topo::record::Coedge> {
    using R = norve::topo::record::Coedge;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Coedge";
    static constexpr auto fields = std::tuple{field("edge", &R::edge), field("orientation", &R::orientation),
                                              field("pcurve", &R::pcurve)};
};

template <>
struct norve::platform::Serial<norve::topo::record::Loop> {
    using R = norve::topo::record::Loop;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Loop";
    static constexpr auto fields = std::tuple{field("coedges", &R::coedges)};
};

template <>
struct norve::platform::Serial<norve::topo::record::Face> {
    using R = norve::topo::record::Face;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Face";
    static constexpr auto fields =
        std::tuple{field("surface", &R::surface), field("loops", &R::loops), field("tolerance", &R::tolerance)};
};

template <>
struct norve::platform::Serial<norve::topo::record::Shell> {
    using R = norve::topo::record::Shell;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Shell";
    static constexpr auto fields = std::tuple{field("faces", &R::faces)};
};

template <>
struct norve::platform::Serial<norve::topo::record::BodyKind> {
    using Form = UnitEnumForm;
    static constexpr std::array<std::string_view, 4> variants{"Solid", "Sheet", "Wire", "General"};
};

template <>
struct norve::platform::Serial<norve::topo::record::Body> {
    using R = norve::topo::record::Body;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct Body";
    static constexpr auto fields = std::tuple{field("kind", &R::kind), field("shells", &R::shells),
                                              field("free_edges", &R::free_edges),
                                              field("free_vertices", &R::free_vertices)};
};

NORVE_SERIAL_EXTERN(norve::topo::record::Vertex);
NORVE_SERIAL_EXTERN(norve::topo::record::Edge);
NORVE_SERIAL_EXTERN(norve::topo::record::Face);
NORVE_SERIAL_EXTERN(norve::topo::record::Shell);
NORVE_SERIAL_EXTERN(norve::topo::record::Body);
