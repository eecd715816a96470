// ops/blend/rings/ring.h
#pragma once
#include <expected>
#include <set>

#include "math/control.h"
#include "ops/blend/context.h"
#include "ops/blend/ring.h"
#include "ops/op_error.h"
#include "topo/id.h"

namespace norve::ops::blend {

// The blend of the circular `edge` between two faces of revolution about its own axis: a torus
// band (fillet) or a cone band (chamfer) between two contact circles, closed at the edge's one
// vertex when the edge is closed, else ended at each vertex, by the junction at a vertex in
// `tangent` and across the face beyond any other. Only reads the model; ticks the meter once.
// Every refusal names the edge first.
std::expected<Ring, OpError> ring(const BlendCtx& ctx, math::Meter& meter, topo::EdgeId edge,
                                  const std::set<topo::VertexId>& tangent);

}  // namespace norve::ops::blend
