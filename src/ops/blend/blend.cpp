// ops/blend/blend.cpp
#include "ops/blend/blend.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "ops/blend/build/driver.h"
#include "ops/reason.h"
#include "platform/try.h"
#include "topo/id.h"
#include "topo/walk.h"

namespace norve::ops::blend {

// Turns a caller's edge list into an ordered, duplicate-free list of the body's own edge ids and
// hands it to build inside a transaction. The fillet and chamfer entries differ only in the kind
// they pass, which also selects the name used when the value is refused.
std::expected<ops::Made, OpError> blend(topo::Model& model, topo::Body body, std::span<const topo::Edge> edges,
                                        BlendKind kind, double value, math::Meter& meter) {
    NORVE_TRY(model.body(body.id));
    const topo::Shape named(body);
    // Made once the body has resolved, so the refusals below can name it.
    if (!std::isfinite(value))
        return std::unexpected(OpError::Degenerate{InputReason{InputReason::NotFinite{value_name(kind)}}, {named}});
    // -0 is refused too, and shown as the plain layout writes it.
    if (!(value > 0.0))
        return std::unexpected(
            OpError::Degenerate{InputReason{InputReason::NotPositive{value_name(kind), value}}, {named}});
    if (edges.empty()) return std::unexpected(OpError::Degenerate{BlendReason::NoEdges, {named}});
    // One walk gives both the closure's edges (sorted, for bisection) and the body's edge order.
    const topo::Walk walk = NORVE_TRY(topo::walk(model, body));
    // A sorted copy for the membership test; walk.edges itself must keep its order for the list
    // built later.
    std::vector<topo::EdgeId> closure;
    closure.reserve(walk.edges.size());
    for (const topo::Edge& edge : walk.edges) closure.push_back(edge.id);
    std::sort(closure.begin(), closure.end());
    std::set<topo::EdgeId> seen;
    for (const topo::Edge& edge : edges) {
        NORVE_TRY(model.edge(edge.id));
        // An edge outside the body is still refused as such, since its first listing passes this
        // test and fails the next.
        if (!seen.insert(edge.id).second)
            return std::unexpected(OpError::Degenerate{BlendReason::RepeatedEdge, {forward(edge.id)}});
        if (!std::binary_search(closure.begin(), closure.end(), edge.id))
            return std::unexpected(OpError::Degenerate{BlendReason::EdgeNotInBody, {forward(edge.id), named}});
    }
    // If the walk gives edges 4, 9, 2 and the caller lists 2 then 4, the result is 4, 2.
    std::vector<topo::EdgeId> blended;
    blended.reserve(seen.size());
    for (const topo::Edge& edge : walk.edges)
        if (seen.contains(edge.id)) blended.push_back(edge.id);
    // Opened only after every argument check has passed, so a refused argument never starts a
    // transaction.
    return model.transaction([&](topo::Model& m) -> std::expected<ops::Made, OpError> {
        return build(m, body, blended, kind, value, meter);
    });
}

std::expected<ops::Made, OpError> fillet(topo::Model& model, topo::Body body, std::span<const topo::Edge> edges,
                                         double radius, math::Meter& meter) {
    return blend(model, body, edges, BlendKind::Fillet, radius, meter);
}

std::expected<ops::Made, OpError> chamfer(topo::Model& model, topo::Body body, std::span<const topo::Edge> edges,
                                          double distance, math::Meter& meter) {
    return blend(model, body, edges, BlendKind::Chamfer, distance, meter);
}

}  // namespace norve::ops::blend
