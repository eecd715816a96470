// io/step/read/geometry/topology/records.h
#pragma once
#include <cstddef>
#include <optional>
#include <variant>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/param.h"
#include "platform/vec.h"
#include "topo/id.h"

// Repairing the topology of one read STEP solid: the working records the build fills and every
// repair step reads. Indices are into the build's sequences of one solid (vertex points, edges,
// rebuilt edges).
namespace norve::io::step::reader::topology {

// One edge of the read solid (distinct from the model's edge record), in the order of the
// solid's edge list, followed by the pieces that splits append.
struct Edge {
    // The edge's curve, already mapped and bounded, and its id once added to the model.
    geom::Curve curve;
    topo::CurveId curve_id;
    // The parameter range on `curve`, `lo` at the start vertex.
    geom::ParamRange range;
    std::size_t start = 0;
    std::size_t end = 0;
    // How the file's edge runs along its curve; a use is reversed when its orientation differs.
    bool sense = true;
};

// An edge the repair makes: a seam with its model curve, or a degenerate edge (a pole or an
// apex) without one.
struct Rebuilt {
    std::optional<topo::CurveId> curve;
    geom::ParamRange range;
    std::size_t start = 0;
    std::size_t end = 0;
};

// Which edge a use runs along: the i-th `Edge` or the j-th `Rebuilt`. With n read edges, edge
// number i and n + j respectively.
struct UseEdge {
    struct Read {
        std::size_t index = 0;
        friend bool operator==(Read, Read) = default;
    };
    struct Rebuilt {
        std::size_t index = 0;
        friend bool operator==(Rebuilt, Rebuilt) = default;
    };
    std::variant<Read, Rebuilt> value;

    static UseEdge read(std::size_t i) { return {Read{i}}; }
    static UseEdge rebuilt(std::size_t j) { return {Rebuilt{j}}; }
    const Read* get_read() const { return std::get_if<Read>(&value); }
    const Rebuilt* get_rebuilt() const { return std::get_if<Rebuilt>(&value); }
    // The edge number, given the count of read edges.
    std::size_t number(std::size_t read_edges) const {
        if (const Read* r = get_read()) return r->index;
        return read_edges + std::get<Rebuilt>(value).index;
    }
    friend bool operator==(const UseEdge&, const UseEdge&) = default;
};

// One use of an edge by a loop of a face. The pcurve shares the edge curve's parameter:
// pcurve(t) and curve(t) stand for one point.
struct Use {
    UseEdge edge;
    geom::Curve2 pcurve;
    geom::ParamRange range;
    // Where the use begins and ends, in its own direction.
    std::size_t start = 0;
    std::size_t end = 0;
    // Runs against its edge: `start` is the edge's end vertex and the use begins at pcurve(hi).
    bool reversed = false;
};

// Where a use begins and ends in the parameter plane, in its own direction.
inline platform::Vec2 start_of(const Use& use) { return use.pcurve.point(use.reversed ? use.range.hi : use.range.lo); }
inline platform::Vec2 end_of(const Use& use) { return use.pcurve.point(use.reversed ? use.range.lo : use.range.hi); }

// One oriented edge of a face bound as read from the file: the index of its edge in the solid's
// edge list and the ORIENTED_EDGE's orientation.
struct Step {
    std::size_t edge = 0;
    bool orientation = true;
    friend bool operator==(Step, Step) = default;
};

}  // namespace norve::io::step::reader::topology
