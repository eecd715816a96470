// topo/entity.h
#pragma once
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "math/interval.h"
#include "platform/fault.h"
#include "platform/small_list.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/id.h"

// The topology records: one per entity, each in its own arena slot, linked to the others only
// by ids (never upward: the model's incidence indices answer those questions). A record may
// hold an id whose slot has since been freed; every reader tolerates that. Fields are in
// declaration order, which is the order of the serial forms.
namespace norve::topo::record {

enum class BodyKind : std::uint8_t { Solid, Sheet, Wire, General };

// "solid", "sheet", "wire", "general".
std::string_view text(BodyKind kind);

struct Vertex {
    platform::Vec3 point;
    double tolerance = 0.0;

    friend bool operator==(const Vertex&, const Vertex&) = default;
};

// An edge's 3D curve with the parameter range it runs over, or a degenerate edge's range only.
// The range is also where the edge's coedges evaluate their parameter-space curves. Held flat,
// the range and a curve id that is `kNoCurve` for a degenerate edge: that id (index and
// generation u32::MAX) names no slot, as an arena never reaches the index u32::MAX.
struct EdgeGeometry {
    struct Curve {
        CurveId curve;
        math::Interval range;

        friend bool operator==(const Curve&, const Curve&) = default;
    };
    struct Degenerate {
        math::Interval range;

        friend bool operator==(const Degenerate&, const Degenerate&) = default;
    };

    static constexpr CurveId kNoCurve{0xFFFF'FFFFu, 0xFFFF'FFFFu};

    // A curve geometry; its curve must not be `kNoCurve` (the serial reader refuses that id).
    EdgeGeometry(Curve c) : range_(c.range), curve_(c.curve) {
        if (c.curve == kNoCurve) throw InternalFault("an edge's curve is the id that names no slot");
    }
    EdgeGeometry(Degenerate d) : range_(d.range), curve_(kNoCurve) {}

    bool is_degenerate() const { return curve_ == kNoCurve; }
    // The curve of a curve geometry, or null for a degenerate one.
    const CurveId* curve() const { return is_degenerate() ? nullptr : &curve_; }
    // Renumbers a curve geometry's curve; the id naming no slot, or a degenerate geometry
    // (which has no curve to renumber), is an internal fault, so the kind never changes.
    void set_curve(CurveId c) {
        if (is_degenerate()) throw InternalFault("a degenerate edge has no curve to renumber");
        if (c == kNoCurve) throw InternalFault("an edge's curve is the id that names no slot");
        curve_ = c;
    }
    const math::Interval& range() const { return range_; }
    math::Interval& range() { return range_; }

    // Equal kinds with equal curves and ranges, as the two-kind form compared.
    friend bool operator==(const EdgeGeometry&, const EdgeGeometry&) = default;

private:
    math::Interval range_;
    CurveId curve_;
};

struct Edge {
    EdgeGeometry geometry;
    VertexId start;  // at the low end of the range
    VertexId end;    // at the high end of the range
    double tolerance = 0.0;

    friend bool operator==(const Edge&, const Edge&) = default;
};

// A loop's use of an edge: Forward runs from `start` to `end`.
struct Coedge {
    EdgeId edge;
    Orientation orientation = Orientation::Forward;
    Curve2Id pcurve;

    friend bool operator==(const Coedge&, const Coedge&) = default;
};

// A loop's coedges in place up to four (a box's, a cylinder's side), on the heap past that.
struct Loop {
    platform::SmallList<Coedge, 4> coedges;

    friend bool operator==(const Loop&, const Loop&) = default;
};

// A face's loops: the usual one, its outer, in place; more on the heap.
struct Face {
    SurfaceId surface;
    platform::SmallList<Loop, 1> loops;
    double tolerance = 0.0;

    friend bool operator==(const Face&, const Face&) = default;
};

// A shell's face uses: a box's six in place, more on the heap.
struct Shell {
    platform::SmallList<topo::Face, 6> faces;  // each with the orientation in which the shell uses it

    friend bool operator==(const Shell&, const Shell&) = default;
};

struct Body {
    BodyKind kind = BodyKind::Solid;
    platform::SmallList<topo::Shell, 1> shells;
    platform::SmallList<topo::Edge, 1> free_edges;   // wire edges, used by no face
    platform::SmallList<VertexId, 1> free_vertices;  // vertices that belong to the body directly

    friend bool operator==(const Body&, const Body&) = default;

    // An equal record sharing nothing with this one, its lists sized exactly.
    Body clone() const;
};

}  // namespace norve::topo::record
