// ops/offset/edges.h
#pragma once
#include <expected>
#include <map>
#include <optional>

#include "math/control.h"
#include "ops/edit/body_view.h"
#include "ops/offset/chain.h"
#include "ops/offset/moves.h"
#include "ops/offset/vertices.h"
#include "ops/op_error.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::ops::offset {

// The new geometry of one edge.
struct NewEdge {
    std::optional<topo::CurveId> curve;  // none for a degenerate edge
    double t0 = 0.0, t1 = 0.0;           // the range on `curve`, t0 < t1
    topo::VertexId start;                // at t0
    topo::VertexId end;                  // at t1
    double mid = 0.0;  // the parameter of the point standing for the old edge's middle
    bool reversed = false;  // the new curve runs against the old edge
};

using MovedEdges = std::map<topo::EdgeId, NewEdge>;

// The new curve and range of every edge with a moved end, one meter tick per edge in ascending id
// order: an edge whose faces keep their surfaces keeps its curve, a line between planes becomes the
// parallel line through its new ends, a carried edge takes its moved curve, and any other edge the
// section of its faces' new surfaces that passes nearest both new ends. Adds the new curves to the
// model. An edge that collapses or turns inside out `Vanishes`; one between a dragged face and a
// staying face whose surfaces no longer meet near it is a `Gap`.
std::expected<MovedEdges, OpError> moved_edges(topo::Model& model, const edit::BodyView& view, const Moves& moves,
                                               const CarriedEdges& carried, const MovedVertices& vertices,
                                               math::Meter& meter, double linear, double angular);

// The refusal of an edge that the offset collapses or turns inside out.
OpError vanishes(topo::EdgeId edge);

}  // namespace norve::ops::offset
