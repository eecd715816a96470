// ops/boolean/refs.h
#pragma once
#include <compare>
#include <cstddef>
#include <variant>

#include "topo/id.h"

// The small records by which the result stage of a boolean names what it builds. Every ordered
// map of the result stage keyed by a `VRef` or an `ERef` is walked in the order these give:
// operand references first, then the paving's own, each by its payload.
namespace norve::ops::boolean {

// A vertex of the result: an operand vertex, or the index of a paving result vertex.
struct VRef {
    struct Operand {
        topo::VertexId vertex;
        friend constexpr auto operator<=>(const Operand&, const Operand&) = default;
    };
    struct Paving {
        std::size_t index = 0;
        friend constexpr auto operator<=>(const Paving&, const Paving&) = default;
    };
    std::variant<Operand, Paving> value;

    static VRef operand(topo::VertexId vertex) { return {Operand{vertex}}; }
    static VRef paving(std::size_t index) { return {Paving{index}}; }
    friend bool operator==(const VRef&, const VRef&) = default;
    friend std::strong_ordering operator<=>(const VRef&, const VRef&) = default;
};

// An edge piece of the result: sub-edge `sub` of an operand edge, or a section edge by index.
struct ERef {
    struct Operand {
        topo::EdgeId edge;
        std::size_t sub = 0;  // its index in the edge's sub-edge list
        friend constexpr auto operator<=>(const Operand&, const Operand&) = default;
    };
    struct Paving {
        std::size_t index = 0;
        friend constexpr auto operator<=>(const Paving&, const Paving&) = default;
    };
    std::variant<Operand, Paving> value;

    static ERef operand(topo::EdgeId edge, std::size_t sub) { return {Operand{edge, sub}}; }
    static ERef paving(std::size_t index) { return {Paving{index}}; }
    friend bool operator==(const ERef&, const ERef&) = default;
    friend std::strong_ordering operator<=>(const ERef&, const ERef&) = default;
};

// One use of an edge piece in a loop of a face piece.
struct PieceUse {
    ERef eref;               // after alias resolution
    topo::Curve2Id pcurve;   // its parameter-space curve on this face
    bool reversed = false;   // the loop runs against the curve's parameter
    friend bool operator==(const PieceUse&, const PieceUse&) = default;
};

// A piece of an operand edge between two result vertices; always t0 < t1.
struct SubEdge {
    VRef start;  // at the lower parameter
    VRef end;    // at the higher parameter
    double t0 = 0.0;
    double t1 = 0.0;
    friend bool operator==(const SubEdge&, const SubEdge&) = default;
};

// What stands, as seen from one face using the merged edge, for a sub-edge that a common block
// merged into a sub-edge of another operand.
struct Alias {
    ERef eref;  // the standing sub-edge, always an operand one
    VRef start;
    VRef end;
    double t0 = 0.0;
    double t1 = 0.0;
    topo::Curve2Id pcurve;  // the standing sub-edge's parameter-space curve on that face
    bool reversed = false;  // the merged edge runs against the standing one
    friend bool operator==(const Alias&, const Alias&) = default;
};

// An edge lying on a face and splitting it: a section edge, or an operand sub-edge lying on a
// face of another operand.
struct EdgeOnFace {
    ERef eref;
    VRef start;
    VRef end;
    double t0 = 0.0;  // its range on its 3D curve
    double t1 = 0.0;
    topo::Curve2Id pcurve;  // its parameter-space curve on this face
    topo::FaceId other;     // the other operand's face it comes from
    friend bool operator==(const EdgeOnFace&, const EdgeOnFace&) = default;
};

}  // namespace norve::ops::boolean
