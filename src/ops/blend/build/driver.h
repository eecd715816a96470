// ops/blend/build/driver.h
#pragma once
#include <cstddef>
#include <expected>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "math/control.h"
#include "ops/blend/build/blends.h"
#include "ops/blend/context.h"
#include "ops/blend/ring.h"
#include "ops/blend/stripe.h"
#include "ops/op_error.h"
#include "ops/roles.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/model.h"

// The blend's build, its last stage: which blended edges become stripes and which rings, the
// vertex configurations it refuses, every blend piece with the ends of each stripe, their
// insertion into the description of the edited body, and the rebuild with its provenance.
namespace norve::ops::blend {

// The body of a fillet or chamfer once its arguments are checked and the model transaction is
// open: `edges` is the checked, duplicate-free list in the body's edge order. Appends geometry and
// the rebuilt body to the model, and leaves whatever it appended on an error for the caller's
// rollback. Runs no checker.
std::expected<ops::Made, OpError> build(topo::Model& model, topo::Body body, std::span<const topo::EdgeId> edges,
                                        BlendKind kind, double value, math::Meter& meter);

// The chained edges sorted by their geometry, each list in the body's edge order; a closed edge
// is made a ring at once.
struct Classified {
    std::vector<Ring> rings;         // of the closed edges
    std::vector<topo::EdgeId> arcs;  // the circles that are not closed
    std::vector<topo::EdgeId> open;  // any other curve, and a degenerate edge
};

// The body's edges that are in `chained`, in walk order, sorted as above.
std::expected<Classified, OpError> classify(const BlendCtx& ctx, topo::Body body,
                                            const std::set<topo::EdgeId>& chained);

// Each vertex where blended edges end with those edges (open ones first, then arcs; each under
// its start vertex, then its end vertex), and the vertices where two of them pass tangentially.
struct VertexMap {
    std::map<topo::VertexId, std::vector<topo::EdgeId>> edges;
    std::set<topo::VertexId> tangent;
};

// The vertex map of the open and arc edges with its checks: two blended edges in a cusp, four or
// more at one vertex, or two or three with an arc among them that do not pass tangentially are
// refused.
std::expected<VertexMap, OpError> vertex_map(const BlendCtx& ctx, const Classified& classified);

// Drops from the map every vertex that is not tangent and has an arc among its edges: the ring's
// own end handles it.
void prune(VertexMap& map, const Classified& classified);

// Where each blended edge's stripe and ring stand in their lists.
struct Indices {
    std::map<topo::EdgeId, std::size_t> stripes;
    std::map<topo::EdgeId, std::size_t> rings;
};

Indices join_blends(std::span<const Stripe> stripes, std::span<const Ring> rings);

// The junctions, miters and corners at the vertices of the pruned map, in vertex order.
std::expected<Joins, OpError> vertex_joins(const BlendCtx& ctx, const VertexMap& map, const Indices& indices,
                                           std::span<const Stripe> stripes, std::span<const Ring> rings);

// Each stripe with its two ends and its two contacts, in stripe order.
std::expected<std::vector<Blend>, OpError> make_blends(const BlendCtx& ctx, std::vector<Stripe> stripes,
                                                       const Joins& joins);

}  // namespace norve::ops::blend
