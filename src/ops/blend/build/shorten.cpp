// ops/blend/build/shorten.cpp
#include "ops/blend/build/shorten.h"

#include "geom/pcurve/pcurve.h"
#include "math/interval.h"
#include "math/tolerance.h"
#include "ops/blend/ring.h"
#include "platform/try.h"
#include "topo/entity.h"

namespace norve::ops::blend {
namespace {

// The pcurves of `edge`'s uses over the grown range [lo, hi], each placed next to the use's old
// pcurve at the old end the range grew past.
std::expected<void, OpError> grown_pcurves(topo::Model& model, const BlendCtx& ctx, topo::EdgeId edge,
                                           const topo::record::Edge& record, double lo, double hi,
                                           Shortened& shortened) {
    // An edge with no entry in the view has no pcurves to regrow, which is success, not an error.
    const auto uses = ctx.view.uses.find(edge);
    if (uses == ctx.view.uses.end()) return {};
    const math::Interval& old = record.geometry.range();
    // The reference parameter is an end of the old range, where the old pcurve is defined: with
    // old [0, 10], growing to [-1, 10] gives 0 and growing to [0, 12] gives 10. When both ends
    // grow, the low one is taken.
    const double t0 = lo < old.lo() ? old.lo() : old.hi();
    for (const edit::UseAt& use : uses->second) {
        const topo::record::Face* face = NORVE_TRY(model.face(use.face));
        const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(face->surface));
        // The dereference relies on the caller having already returned an error for an edge
        // without a curve.
        const topo::Held<geom::Curve> curve = NORVE_TRY(model.curve(*record.geometry.curve()));
        geom::Curve2 made = NORVE_TRY(geom::pcurve_on(*curve, lo, hi, *surface,
                                                      math::Tolerance{record.tolerance, ctx.angular_tolerance},
                                                      ctx.meter));
        const topo::Held<geom::Curve2> own = NORVE_TRY(model.curve2(use.pcurve));
        // On a periodic surface a freshly made pcurve can lie whole turns away from the old one,
        // so the two are compared at `t0`.
        made = NORVE_TRY(placed_uv(std::move(made), own->point(t0), t0, surface->period()));
        // Keying by the old pcurve as well as the edge keeps two uses apart when one face uses the
        // edge twice with different pcurves.
        shortened.pcurves.insert_or_assign(std::pair{edge, use.pcurve}, model.add_curve2(std::move(made)));
    }
    return {};
}

}  // namespace

std::expected<Shortened, OpError> shorten_edges(topo::Model& model, const BlendCtx& ctx, Plan& plan) {
    Shortened shortened;
    for (const auto& [edge, cuts] : plan.cuts) {
        // Held by value, so `record` does not depend on the model's storage while pcurves are
        // added to the model below.
        const topo::record::Edge record = *NORVE_TRY(model.edge(edge));
        const topo::CurveId* curve = record.geometry.curve();
        if (!curve) return std::unexpected(OpError::not_found("a corner edge's curve"));
        const math::Interval& old = record.geometry.range();
        // An end without a cut keeps its old parameter: old [0, 10] with only a start cut at 2
        // becomes [2, 10].
        const double lo = cuts.start ? cuts.start->t : old.lo();
        const double hi = cuts.end ? cuts.end->t : old.hi();
        // An edge cut to nothing is refused with the reversed ones: the builder would take it.
        const auto range = math::Interval::make(lo, hi);
        if (!range || !(lo < hi))
            return std::unexpected(OpError::Degenerate{BlendReason::LeavesFace, {forward(edge)}});
        // A range that only shrinks gets no entry in `pcurves`.
        if (lo < old.lo() || hi > old.hi()) NORVE_TRY(grown_pcurves(model, ctx, edge, record, lo, hi, shortened));
        const topo::VertexKey start = cuts.start ? topo::VertexKey(topo::VertexKey::Spec{cuts.start->vertex})
                                                 : topo::VertexKey(topo::VertexKey::Kept{record.start});
        const topo::VertexKey end = cuts.end ? topo::VertexKey(topo::VertexKey::Spec{cuts.end->vertex})
                                             : topo::VertexKey(topo::VertexKey::Kept{record.end});
        // The key is the index the next specification will take, so it is read before the append:
        // with 3 edges already in the rewrite it is 3.
        shortened.edge_keys.insert_or_assign(edge, topo::EdgeKey::Spec{plan.rewrite.edges.size()});
        plan.rewrite.edges.emplace_back(
            topo::EdgeSpec(topo::EdgeSpec::New{topo::record::EdgeGeometry::Curve{*curve, *range}, start, end,
                                               record.tolerance}),
            edge);
    }
    return shortened;
}

}  // namespace norve::ops::blend
