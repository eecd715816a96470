// ops/blend/build/shorten.h
#pragma once
#include <expected>
#include <map>
#include <utility>

#include "ops/blend/build/plan.h"
#include "ops/blend/context.h"
#include "ops/op_error.h"
#include "topo/build/assembly.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::ops::blend {

// What the shortening made, for the rewrite of the faces using the cut edges.
struct Shortened {
    std::map<topo::EdgeId, topo::EdgeKey> edge_keys;  // kept edge -> its new specification
    // (kept edge, its old pcurve on a face) -> the pcurve over the new range, where the range grew.
    std::map<std::pair<topo::EdgeId, topo::Curve2Id>, topo::Curve2Id> pcurves;
};

// Re-specifies every edge of the plan's cuts, in edge order, as its own curve over the range
// between its cuts, from the new vertex of a cut end (else its kept vertex) and with its own
// tolerance, replacing it. Where the range grows past the old one, each use's pcurve is made
// again over the new range, placed by whole periods next to the old one, and added to `model`
// (the model `ctx` reads). A range that is reversed, empty or not a number is refused: the blend
// leaves its face through an edge that is not the corner's own, naming the edge.
std::expected<Shortened, OpError> shorten_edges(topo::Model& model, const BlendCtx& ctx, Plan& plan);

}  // namespace norve::ops::blend
