// ops/blend/chain.h
#pragma once
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "ops/blend/context.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"
#include "topo/model.h"

// Which edges a blend runs along: a run of edges that meet smoothly (an edge split by a vertex,
// a crease continuing across a seam or across the boundary of a tangent face) is blended whole.
// Nothing here writes, and a vertex that fits no rule answers none rather than refusing.
namespace norve::ops::blend {

// The blended edges grown through every vertex where the blend passes smoothly into a further
// edge, ticking the context's meter once per edge taken. A closed edge stays in the set but is
// not grown (it becomes a ring).
std::expected<std::set<topo::EdgeId>, OpError> chain(const BlendCtx& ctx, std::span<const topo::EdgeId> edges);

// The one edge into which the blend along `edge` passes smoothly at `vertex`, or none (no
// candidate, or two). At a vertex of n = 2, 3 or 4 edges a continuation shares k faces with
// `edge`: k = 2 joins two edges between the same faces (a split edge, or across a seam of one of
// them), k = 1 crosses a smooth edge bounding a tangent face, k = 0 passes where two smooth edges
// cross; it is a sharp edge of the same convexity leaving the vertex on the far side.
std::expected<std::optional<topo::EdgeId>, OpError> tangent_vertex(const BlendCtx& ctx, topo::EdgeId edge,
                                                                   topo::VertexId vertex);

// The (sharp, smooth) pair of edges that makes a cusp with `edge` at a vertex of three edges:
// the sharp one shares exactly one face with `edge` and leaves the vertex on the same side, the
// smooth one is tangent there.
std::expected<std::optional<std::pair<topo::EdgeId, topo::EdgeId>>, OpError> cusp_at(const BlendCtx& ctx,
                                                                                     topo::EdgeId edge,
                                                                                     topo::VertexId vertex);

// The unit tangent of `edge` at `vertex` pointing into the edge; none for a degenerate edge or a
// derivative not longer than `linear`. A closed edge is read at its start.
std::expected<std::optional<platform::Vec3>, OpError> leaving_vertex(const topo::Model& model, topo::EdgeId edge,
                                                                     topo::VertexId vertex, double linear);

// The curve parameter of `edge` at `vertex`: the low end of its range at its start vertex, else
// the high end; none for a degenerate edge.
std::expected<std::optional<double>, OpError> parameter_at(const topo::Model& model, topo::EdgeId edge,
                                                           topo::VertexId vertex);

}  // namespace norve::ops::blend
