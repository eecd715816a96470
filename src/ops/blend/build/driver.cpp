// ops/blend/build/driver.cpp
#include "ops/blend/build/driver.h"

#include <algorithm>
#include <utility>

#include "geom/curve.h"
#include "ops/blend/chain.h"
#include "ops/blend/stripe.h"
#include "ops/edit/body_view.h"
#include "ops/reason.h"
#include "platform/try.h"
#include "topo/held.h"
#include "topo/walk.h"

namespace norve::ops::blend {

namespace {

bool is_arc_edge(const Classified& classified, topo::EdgeId edge) {
    return std::find(classified.arcs.begin(), classified.arcs.end(), edge) != classified.arcs.end();
}

OpError uncovered_vertex(const std::vector<topo::EdgeId>& edges, topo::VertexId vertex) {
    std::vector<topo::Shape> named;
    named.reserve(edges.size() + 1);
    for (topo::EdgeId e : edges) named.push_back(forward(e));
    named.push_back(forward(vertex));
    return OpError::Degenerate{BlendReason::CornerNotCovered, std::move(named)};
}

// Two blended edges at a vertex: tangent (true), in a cusp (refused), or meeting at an angle.
std::expected<bool, OpError> passes_tangentially(const BlendCtx& ctx, const std::vector<topo::EdgeId>& edges,
                                                 topo::VertexId vertex) {
    const std::optional<topo::EdgeId> next = NORVE_TRY(tangent_vertex(ctx, edges[0], vertex));
    if (next == edges[1]) return true;
    const auto cusp = NORVE_TRY(cusp_at(ctx, edges[0], vertex));
    if (cusp && cusp->first == edges[1])
        return std::unexpected(OpError::Degenerate{
            BlendReason::TangentDihedral, {forward(edges[0]), forward(cusp->second), forward(vertex)}});
    return false;
}

// One stripe per open edge, in order, each after a tick of the meter.
std::expected<std::vector<Stripe>, OpError> stripes_of(const BlendCtx& ctx, const std::vector<topo::EdgeId>& open) {
    std::vector<Stripe> stripes;
    stripes.reserve(open.size());
    for (topo::EdgeId edge : open) {
        NORVE_TRY(ctx.meter.tick());
        Stripe made = NORVE_TRY(stripe(ctx, edge));
        stripes.push_back(std::move(made));
    }
    return stripes;
}

}  // namespace

std::expected<Classified, OpError> classify(const topo::Model& model, topo::Body body,
                                            const std::set<topo::EdgeId>& chained) {
    const std::vector<topo::Edge> listed = NORVE_TRY(topo::edges(model, body));
    Classified out;
    for (const topo::Edge& e : listed) {
        if (!chained.contains(e.id)) continue;
        const topo::record::Edge* edge = NORVE_TRY(model.edge(e.id));
        const topo::CurveId* curve = edge->geometry.curve();
        if (curve && edge->start == edge->end) {
            out.closed.push_back(e.id);
            continue;
        }
        if (curve) {
            const topo::Held<geom::Curve> held = NORVE_TRY(model.curve(*curve));
            if (held->kind() == geom::CurveKind::Circle) {
                out.arcs.push_back(e.id);
                continue;
            }
        }
        out.open.push_back(e.id);
    }
    return out;
}

std::expected<VertexMap, OpError> vertex_map(const BlendCtx& ctx, const Classified& classified) {
    VertexMap map;
    for (const std::vector<topo::EdgeId>* list : {&classified.open, &classified.arcs})
        for (topo::EdgeId e : *list) {
            const topo::record::Edge* edge = NORVE_TRY(ctx.model.edge(e));
            map.edges[edge->start].push_back(e);
            map.edges[edge->end].push_back(e);
        }
    for (const auto& [vertex, edges] : map.edges) {
        const std::size_t n = edges.size();
        if (n == 2) {
            const bool tangent = NORVE_TRY(passes_tangentially(ctx, edges, vertex));
            if (tangent) {
                map.tangent.insert(vertex);
                continue;
            }
        }
        const bool arc =
            std::any_of(edges.begin(), edges.end(), [&](topo::EdgeId e) { return is_arc_edge(classified, e); });
        if (n > 3 || ((n == 2 || n == 3) && arc)) return std::unexpected(uncovered_vertex(edges, vertex));
    }
    return map;
}

void prune(VertexMap& map, const Classified& classified) {
    std::erase_if(map.edges, [&](const auto& entry) {
        const auto& [vertex, edges] = entry;
        return !map.tangent.contains(vertex) &&
               std::any_of(edges.begin(), edges.end(), [&](topo::EdgeId e) { return is_arc_edge(classified, e); });
    });
}

std::expected<ops::Made, OpError> build(topo::Model& model, topo::Body body, std::span<const topo::EdgeId> edges,
                                        BlendKind kind, double value, math::Meter& meter) {
    const edit::BodyView view = NORVE_TRY(edit::BodyView::of(model, body));
    const BlendCtx ctx = BlendCtx::make(model, view, kind, value, meter);
    const std::set<topo::EdgeId> chained = NORVE_TRY(chain(ctx, edges));
    const Classified classified = NORVE_TRY(classify(model, body, chained));
    if (!classified.closed.empty()) return std::unexpected(OpError::not_found("the ring of a closed edge"));
    VertexMap map = NORVE_TRY(vertex_map(ctx, classified));
    if (!classified.arcs.empty()) return std::unexpected(OpError::not_found("the ring of a circular edge"));
    prune(map, classified);
    NORVE_TRY(stripes_of(ctx, classified.open));
    return std::unexpected(OpError::not_found("the joins, ends and insertion of the blend's stripes"));
}

}  // namespace norve::ops::blend
