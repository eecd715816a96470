// ops/blend/build/plan.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <map>
#include <optional>

#include "ops/edit/rewrite.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/build/assembly.h"
#include "topo/id.h"

// The edited body while a blend is being built: the rewrite the insertion steps fill, the kept
// edges the blend cuts back and the edits of the faces beside it. Every map is ordered, so every
// walk over them has a fixed order and the built body is the same on every run.
namespace norve::ops::blend {

// Where a cut-back edge now begins or ends: a new vertex of the rewrite and the parameter on the
// edge's curve.
struct Cut {
    std::size_t vertex = 0;  // index into the rewrite's `vertices`
    double t = 0.0;
    friend bool operator==(const Cut&, const Cut&) = default;
};

// A kept edge that a blend cuts back, at its start, its end or both.
struct Cuts {
    std::optional<Cut> start;
    std::optional<Cut> end;
    friend bool operator==(const Cuts&, const Cuts&) = default;
};

// The use that takes the place of every use of an edge in a face, keeping the use's orientation.
struct Replacement {
    topo::EdgeKey key;
    topo::Curve2Id pcurve;
    friend bool operator==(const Replacement&, const Replacement&) = default;
};

// A use inserted into a face's loop at a vertex. It is reversed when the edge of the use arriving
// at the vertex is `arriving`, exclusive-or `reversed_when`. A bridge splits the loop at the
// vertex instead, between `bridge_edges`.
struct Insertion {
    topo::EdgeKey key;
    topo::Curve2Id pcurve;
    topo::EdgeId arriving;
    bool reversed_when = false;
    bool bridge = false;
    std::array<topo::EdgeId, 2> bridge_edges;
    friend bool operator==(const Insertion&, const Insertion&) = default;
};

// The edit of one face beside the blend. A later entry for the same edge or vertex replaces the
// earlier one.
struct FaceEdit {
    std::map<topo::EdgeId, Replacement> replaced;
    std::map<topo::VertexId, Insertion> insertions;
    friend bool operator==(const FaceEdit&, const FaceEdit&) = default;
};

// Lent to one step at a time. The indices the steps record of what they made point into the
// rewrite's `vertices`, `edges` and `added`; its `surfaces` stay empty.
struct Plan {
    edit::Rewrite rewrite;
    std::map<topo::EdgeId, Cuts> cuts;
    std::map<topo::FaceId, FaceEdit> edits;
};

// Appends a new vertex at `point`; its index in the rewrite's `vertices`.
std::size_t add_vertex(Plan& plan, platform::Vec3 point, double tolerance);

// Appends a new edge on `curve` over `range` from vertex index `from` to `to`, replacing no kept
// edge; its index in the rewrite's `edges`. A range that is not increasing is the fault "an
// increasing edge range was not found".
std::expected<std::size_t, OpError> add_edge(Plan& plan, topo::CurveId curve, std::array<double, 2> range,
                                             std::size_t from, std::size_t to, double tolerance);

// Records where `edge` now begins (`at_start`) or ends. Each end of a kept edge is cut once: a
// second cut of it is the fault "one cut per end of a corner edge was not found".
std::expected<void, OpError> add_cut(Plan& plan, topo::EdgeId edge, bool at_start, Cut cut);

// Records `insertion` in the edit of `face` at `vertex`, replacing one recorded there before.
void insert(Plan& plan, topo::FaceId face, topo::VertexId vertex, const Insertion& insertion);

}  // namespace norve::ops::blend
