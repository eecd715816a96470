// ops/offset/faces.h
#pragma once
#include <expected>
#include <vector>

#include "math/control.h"
#include "ops/edit/rewrite.h"
#include "ops/offset/edges.h"
#include "ops/offset/moves.h"
#include "ops/offset/vertices.h"
#include "ops/op_error.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::ops::offset {

// The rewrite of the offset body: a VertexSpec per moved vertex and an EdgeSpec per moved edge
// (ascending ids, each slot's input recorded), and new loops for every face of `faces` with a use
// on a moved edge, one meter tick each, on the face's offset surface when it moves. Adds the offset
// surfaces and the pcurves of the moved uses, each shifted by whole periods next to the one it
// replaces. A planar loop of straight edges that the move collapses or turns inside out `Vanishes`.
std::expected<edit::Rewrite, OpError> rewrite_of(topo::Model& model, const std::vector<topo::FaceId>& faces,
                                                 const Moves& moves, const MovedVertices& vertices,
                                                 const MovedEdges& edges, math::Meter& meter, double linear,
                                                 double angular);

}  // namespace norve::ops::offset
