// ops/blend/build/driver.cpp
#include "ops/blend/build/driver.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "geom/curve.h"
#include "ops/blend/build/blend_faces.h"
#include "ops/blend/build/corners.h"
#include "ops/blend/build/drafted.h"
#include "ops/blend/build/face_edits.h"
#include "ops/blend/build/miters.h"
#include "ops/blend/build/plan.h"
#include "ops/blend/build/provenance.h"
#include "ops/blend/build/rings.h"
#include "ops/blend/build/shorten.h"
#include "ops/blend/build/stripes.h"
#include "ops/blend/chain.h"
#include "ops/blend/contacts.h"
#include "ops/blend/ends/face_end.h"
#include "ops/blend/joins/corner.h"
#include "ops/blend/joins/junction.h"
#include "ops/blend/joins/miter.h"
#include "ops/blend/rings/ring.h"
#include "ops/edit/body_view.h"
#include "ops/edit/rewrite.h"
#include "ops/reason.h"
#include "platform/overload.h"
#include "platform/try.h"
#include "topo/held.h"
#include "topo/walk.h"

namespace norve::ops::blend {

namespace {

// Runs the blend in stages that each feed the next. The chained edges are sorted by geometry, the
// vertices they share are checked, rings and stripes are made, the joins at shared vertices are
// computed, and each stripe gets its ends and contacts; then all pieces are inserted into one
// plan, from which the body is rebuilt. Pieces refer to each other by list position, so a list
// must keep its order once it has been indexed. The first error ends the build and is returned to
// the caller.
constexpr std::string_view kStripeOrRing = "a blended edge's stripe or ring";

// Both the vertex checks and the pruning ask this, so they agree on what counts as an arc. Closed
// circles are not in the list, as they became rings during classification.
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
    // Reads exactly two edges, so callers must check the count first. Each question is asked from
    // the first edge and counts only if the answer is the second; any other edge in the answer
    // leaves the pair meeting at an angle.
    const std::optional<topo::EdgeId> next = NORVE_TRY(tangent_vertex(ctx, edges[0], vertex));
    if (next == edges[1]) return true;
    const auto cusp = NORVE_TRY(cusp_at(ctx, edges[0], vertex));
    if (cusp && cusp->first == edges[1])
        return std::unexpected(OpError::Degenerate{
            BlendReason::TangentDihedral, {forward(edges[0]), forward(cusp->second), forward(vertex)}});
    return false;
}

// The arcs become rings after the closed edges' own, in order.
std::expected<void, OpError> arc_rings(const BlendCtx& ctx, Classified& classified, const VertexMap& map) {
    classified.rings.reserve(classified.rings.size() + classified.arcs.size());
    for (topo::EdgeId arc : classified.arcs) {
        // The ring gets the tangent vertices, so the vertex map must be finished before this runs.
        Ring made = NORVE_TRY(ring(ctx, ctx.meter, arc, map.tangent));
        classified.rings.push_back(std::move(made));
    }
    return {};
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

// The pointer leads into the caller's span and holds only while those stripes stay in place. An
// edge that became a ring has no entry here and gives an error, so miters and corners can be built
// from stripes alone.
std::expected<const Stripe*, OpError> stripe_of(const Indices& indices, std::span<const Stripe> stripes,
                                                topo::EdgeId edge) {
    const auto at = indices.stripes.find(edge);
    if (at == indices.stripes.end()) return std::unexpected(OpError::not_found(kStripeOrRing));
    return &stripes[at->second];
}

// A run of a junction: the edge's stripe, else its ring.
std::expected<RunSource, OpError> run_of(const Indices& indices, std::span<const Stripe> stripes,
                                         std::span<const Ring> rings, topo::EdgeId edge) {
    if (const auto at = indices.stripes.find(edge); at != indices.stripes.end()) return RunSource(stripes[at->second]);
    if (const auto at = indices.rings.find(edge); at != indices.rings.end()) return RunSource(rings[at->second]);
    return std::unexpected(OpError::not_found(kStripeOrRing));
}

// How the stripe ends at its start vertex (`at_start`) or its end vertex.
std::expected<EndKind, OpError> end_of(const BlendCtx& ctx, const Stripe& stripe, const Joins& joins, bool at_start) {
    // Joins are looked up before anything is computed: a vertex with a miter, junction or corner
    // uses that shared result, and just a vertex without one goes on to `face_end`.
    const topo::VertexId vertex = stripe.vertices[at_start ? 0 : 1];
    if (const auto m = joins.miter_at.find(vertex); m != joins.miter_at.end())
        return EndKind::at_miter(m->second, joins.miters[m->second].edges[0], stripe.edge);
    if (const auto c = joins.corner_at.find(vertex); c != joins.corner_at.end()) {
        const auto& edges = joins.corners[c->second].edges;
        if (std::find(edges.begin(), edges.end(), stripe.edge) == edges.end())
            return std::unexpected(OpError::not_found("a corner's own blend"));
        return EndKind::at_corner(c->second, edges, stripe.edge);
    }
    End end = NORVE_TRY(face_end(ctx, ctx.meter, stripe, at_start));
    return EndKind{EndKind::Face{std::move(end)}};
}

// Where the end stops the stripe's contact line on each side.
std::array<double, 2> end_params(const EndKind& end, const Joins& joins) {
    // A face end carries its own two parameters. A miter or corner is shared by several stripes
    // and keeps one pair per slot, so the slot picks the pair that belongs to this stripe.
    return std::visit(platform::Overload{
                          [](const EndKind::Face& face) { return face->params; },
                          [&](const EndKind::Miter& m) { return joins.miters[m.miter].params[m.slot]; },
                          [&](const EndKind::Corner& c) { return joins.corners[c.corner].params[c.slot]; },
                      },
                      end.value);
}

// The insertion of every piece into the plan, the shortened edges, the rewritten faces and the
// added faces.
std::expected<Drafted, OpError> drafted_plan(topo::Model& model, const BlendCtx& ctx, Plan& plan,
                                             const std::vector<Blend>& blends, const std::vector<Ring>& rings,
                                             const Joins& joins) {
    Drafted drafted;
    // The order matters. Stripes and rings are handed the records of the miters made before them,
    // and stripes those of the corners too. Rewriting the faces needs the keys and pcurves that
    // shortening returns, and the added faces come last because their loops refer to edges
    // inserted earlier.
    drafted.miters = NORVE_TRY(add_miters(model, plan, joins.miters));
    drafted.corners = add_corners(model, plan, joins.corners);
    drafted.stripes = NORVE_TRY(add_stripes(model, plan, blends, joins, drafted));
    drafted.rings = NORVE_TRY(add_rings(model, plan, rings, joins, drafted.miters));
    const Shortened shortened = NORVE_TRY(shorten_edges(model, ctx, plan));
    NORVE_TRY(rewrite_faces(ctx, plan, shortened.edge_keys, shortened.pcurves));
    NORVE_TRY(add_blend_faces(model, ctx, plan, blends, joins, drafted.stripes));
    add_corner_faces(model, ctx, plan, joins.corners, drafted.corners);
    NORVE_TRY(add_ring_faces(model, ctx, plan, rings, joins, drafted.rings));
    return drafted;
}

}  // namespace

std::expected<Classified, OpError> classify(const BlendCtx& ctx, topo::Body body,
                                            const std::set<topo::EdgeId>& chained) {
    const topo::Model& model = ctx.model;
    const std::vector<topo::Edge> listed = NORVE_TRY(topo::edges(model, body));
    Classified out;
    // Walks the body's edges rather than the set, so the lists follow the body's order and not the
    // order of the ids.
    for (const topo::Edge& e : listed) {
        if (!chained.contains(e.id)) continue;
        const topo::record::Edge* edge = NORVE_TRY(model.edge(e.id));
        const topo::CurveId* curve = edge->geometry.curve();
        // Tested before the circle check, so a full circle becomes a ring and not an arc. It needs
        // a curve: a degenerate edge whose two ends coincide goes to the open list. No vertex map
        // exists yet, hence the empty set of tangent vertices.
        if (curve && edge->start == edge->end) {
            Ring made = NORVE_TRY(ring(ctx, ctx.meter, e.id, {}));
            out.rings.push_back(std::move(made));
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
            // Only a pair can be tangent. Such a vertex skips the refusal below, so an arc may
            // continue smoothly into an open edge or another arc.
            const bool tangent = NORVE_TRY(passes_tangentially(ctx, edges, vertex));
            if (tangent) {
                map.tangent.insert(vertex);
                continue;
            }
        }
        const bool arc =
            std::any_of(edges.begin(), edges.end(), [&](topo::EdgeId e) { return is_arc_edge(classified, e); });
        // One edge passes, arc or not. Two open edges at an angle pass and later become a miter,
        // and three open edges a corner. Two open edges with an arc make n = 3 and are refused, as
        // are four edges of whatever geometry.
        if (n > 3 || ((n == 2 || n == 3) && arc)) return std::unexpected(uncovered_vertex(edges, vertex));
    }
    return map;
}

// After the checks in `vertex_map`, the entries this removes are those where a single arc ends
// alone. The tangent set is left as it is.
void prune(VertexMap& map, const Classified& classified) {
    std::erase_if(map.edges, [&](const auto& entry) {
        const auto& [vertex, edges] = entry;
        return !map.tangent.contains(vertex) &&
               std::any_of(edges.begin(), edges.end(), [&](topo::EdgeId e) { return is_arc_edge(classified, e); });
    });
}

// Maps each edge to its list position. `make_blends` keeps the stripe order, so a stripe's index
// is also the index of its blend.
Indices join_blends(std::span<const Stripe> stripes, std::span<const Ring> rings) {
    Indices out;
    for (std::size_t i = 0; i < stripes.size(); ++i) out.stripes.emplace(stripes[i].edge, i);
    for (std::size_t i = 0; i < rings.size(); ++i) out.rings.emplace(rings[i].edge, i);
    return out;
}

// The number of edges at a vertex picks the join: a tangent pair gives a junction, another pair a
// miter, three edges a corner, and a single edge nothing, which leaves that end to `end_of`.
std::expected<Joins, OpError> vertex_joins(const BlendCtx& ctx, const VertexMap& map, const Indices& indices,
                                           std::span<const Stripe> stripes, std::span<const Ring> rings) {
    Joins joins;
    for (const auto& [vertex, edges] : map.edges) {
        if (edges.size() == 2 && map.tangent.contains(vertex)) {
            // A junction accepts a stripe or a ring on either side, because tangent pairs may
            // include arcs.
            const RunSource run0 = NORVE_TRY(run_of(indices, stripes, rings, edges[0]));
            const RunSource run1 = NORVE_TRY(run_of(indices, stripes, rings, edges[1]));
            // The current size is recorded before the push and is the position the join then
            // takes. Junctions and miters share this list and map, so one lookup finds both.
            joins.miter_at.emplace(vertex, joins.miters.size());
            Miter made = NORVE_TRY(junction(ctx.model, ctx.view, run0, run1, ctx.default_tolerance,
                                            ctx.angular_tolerance, vertex, ctx.meter));
            joins.miters.push_back(std::move(made));
        } else if (edges.size() == 2) {
            const Stripe* a = NORVE_TRY(stripe_of(indices, stripes, edges[0]));
            const Stripe* b = NORVE_TRY(stripe_of(indices, stripes, edges[1]));
            joins.miter_at.emplace(vertex, joins.miters.size());
            Miter made = NORVE_TRY(miter(ctx, ctx.meter, *a, *b, vertex));
            joins.miters.push_back(std::move(made));
        } else if (edges.size() == 3) {
            joins.corner_at.emplace(vertex, joins.corners.size());
            const Stripe* a = NORVE_TRY(stripe_of(indices, stripes, edges[0]));
            const Stripe* b = NORVE_TRY(stripe_of(indices, stripes, edges[1]));
            const Stripe* c = NORVE_TRY(stripe_of(indices, stripes, edges[2]));
            Corner made = NORVE_TRY(corner(ctx, ctx.meter, *a, *b, *c, vertex));
            joins.corners.push_back(std::move(made));
        }
    }
    return joins;
}

std::expected<std::vector<Blend>, OpError> make_blends(const BlendCtx& ctx, std::vector<Stripe> stripes,
                                                       const Joins& joins) {
    std::vector<Blend> blends;
    blends.reserve(stripes.size());
    for (Stripe& stripe : stripes) {
        EndKind start = NORVE_TRY(end_of(ctx, stripe, joins, true));
        EndKind end = NORVE_TRY(end_of(ctx, stripe, joins, false));
        // Indexed by end, then by side: `params[1][0]` is where the blend's end at the end vertex
        // stops the contact line of side 0. Both ends must therefore be known before the contacts
        // are made.
        const std::array<std::array<double, 2>, 2> params{end_params(start, joins), end_params(end, joins)};
        std::array<Contact, 2> made = NORVE_TRY(
            contacts(ctx.model, stripe, params, ctx.check_samples, ctx.meter, ctx.angular_tolerance));
        // The stripe is moved out only here, after the ends and contacts have read it.
        blends.push_back(Blend{std::move(stripe), {std::move(start), std::move(end)}, std::move(made)});
    }
    return blends;
}

std::expected<ops::Made, OpError> build(topo::Model& model, topo::Body body, std::span<const topo::EdgeId> edges,
                                        BlendKind kind, double value, math::Meter& meter) {
    const edit::BodyView view = NORVE_TRY(edit::BodyView::of(model, body));
    const BlendCtx ctx = BlendCtx::make(model, view, kind, value, meter);
    const std::set<topo::EdgeId> chained = NORVE_TRY(chain(ctx, edges));
    Classified classified = NORVE_TRY(classify(ctx, body, chained));
    VertexMap map = NORVE_TRY(vertex_map(ctx, classified));
    // Needs the tangent vertices from the map and must come before the indexing, since it still
    // appends to the ring list.
    NORVE_TRY(arc_rings(ctx, classified, map));
    prune(map, classified);
    std::vector<Stripe> stripes = NORVE_TRY(stripes_of(ctx, classified.open));
    const std::vector<Ring>& rings = classified.rings;
    const Indices indices = join_blends(stripes, rings);
    const Joins joins = NORVE_TRY(vertex_joins(ctx, map, indices, stripes, rings));
    // The joins are finished by now, so the stripes can be given away; from here on they are
    // reached through the blends.
    const std::vector<Blend> blends = NORVE_TRY(make_blends(ctx, std::move(stripes), joins));
    Plan plan;
    const Drafted drafted = NORVE_TRY(drafted_plan(model, ctx, plan, blends, rings, joins));
    edit::Rewritten rebuilt = NORVE_TRY(edit::rewrite_unverified(model, body, std::move(plan.rewrite)));
    return record(std::move(rebuilt), blends, rings, joins, drafted);
}

}  // namespace norve::ops::blend
