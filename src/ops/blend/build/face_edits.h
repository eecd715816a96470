// ops/blend/build/face_edits.h
#pragma once
#include <expected>
#include <map>
#include <utility>

#include "ops/blend/build/plan.h"
#include "ops/blend/context.h"
#include "ops/op_error.h"
#include "topo/build/assembly.h"
#include "topo/id.h"

namespace norve::ops::blend {

// Writes into the rewrite's `loops` the new loops of every face of the view that has an edit or
// uses an edge of `edge_keys` (the shortened edges; `pcurves` their new pcurves by (edge, old
// pcurve)), each replacing an entry already there; the other faces keep their loops. A new loop
// keeps the old one's coedge order: a replaced edge gives way to its replacement, a shortened
// one to its new spec, and the face's non-bridge insertions follow every use that arrives at
// their vertex. A bridge at a vertex the loop passes twice cuts the run between its two edges off
// as a loop of its own, closed by the bridge's use. An unresolved face or edge is `Unresolved`,
// and a second bridge that would split a loop already split is the fault "one bridge per loop of
// a face was not found"; a failure leaves the faces not yet reached as they were.
std::expected<void, OpError> rewrite_faces(const BlendCtx& ctx, Plan& plan,
                                           const std::map<topo::EdgeId, topo::EdgeKey>& edge_keys,
                                           const std::map<std::pair<topo::EdgeId, topo::Curve2Id>, topo::Curve2Id>& pcurves);

}  // namespace norve::ops::blend
