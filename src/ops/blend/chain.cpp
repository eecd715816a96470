// ops/blend/chain.cpp
#include "ops/blend/chain.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "geom/curve.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::blend {

using platform::Vec3;
using topo::EdgeId;
using topo::FaceId;
using topo::VertexId;

namespace {

using Faces = std::set<FaceId>;

// The faces of an edge's uses; none for an edge outside the view.
Faces faces_of(const edit::BodyView& view, EdgeId edge) {
    Faces faces;
    if (auto it = view.uses.find(edge); it != view.uses.end())
        for (const edit::UseAt& use : it->second) faces.insert(use.face);
    return faces;
}

std::size_t common(const Faces& a, const Faces& b) {
    return static_cast<std::size_t>(std::count_if(a.begin(), a.end(), [&](FaceId f) { return b.contains(f); }));
}

// Whether the edge is a seam of one of `faces`: exactly two uses, both by that face.
bool seam_of(const edit::BodyView& view, EdgeId edge, const Faces& faces) {
    auto it = view.uses.find(edge);
    if (it == view.uses.end() || it->second.size() != 2) return false;
    const FaceId face = it->second[0].face;
    return it->second[1].face == face && faces.contains(face);
}

// Whether every face of `faces` is new to `seen`, adding them all either way.
bool all_new(const Faces& faces, Faces& seen) {
    bool fresh = true;
    for (FaceId f : faces) fresh = seen.insert(f).second && fresh;
    return fresh;
}

std::expected<std::optional<bool>, OpError> tangency(const BlendCtx& ctx, EdgeId edge, double t) {
    return ctx.view.tangent_at(ctx.model, edge, t, ctx.value, ctx.default_tolerance, ctx.angular_tolerance);
}

// What `tangent_vertex` knows of the vertex before it looks at a candidate.
struct Around {
    EdgeId edge;
    VertexId vertex;
    std::vector<EdgeId> others;  // the vertex's edges but `edge`, in id order
    Faces faces;                 // of `edge`
    std::size_t k = 0;           // faces a continuation shares with `edge`
    Vec3 leaving;                // of `edge`
};

// k of the rule: 2 along a split edge or across seams of the edge's faces, 1 across one smooth
// edge, 0 through two crossing smooth edges.
std::size_t shared_faces(const edit::BodyView& view, const Around& around) {
    const std::size_t n = around.others.size() + 1;
    const auto seams = static_cast<std::size_t>(std::count_if(
        around.others.begin(), around.others.end(), [&](EdgeId o) { return seam_of(view, o, around.faces); }));
    if (n == 2) return 2;
    if (n == 3) return seams >= 1 ? 2 : 1;
    return seams == 2 ? 2 : 0;
}

// Whether the edge P beside the candidate O lets the blend pass: smooth at the vertex, and a seam
// of the edge's faces (k = 2) or a crossing smooth edge sharing one face with each (k = 0).
std::expected<bool, OpError> passes(const BlendCtx& ctx, const Around& around, EdgeId p, const Faces& o_faces,
                                    Faces& seen) {
    const Faces p_faces = faces_of(ctx.view, p);
    if (around.k == 2 && around.others.size() + 1 == 4 && !all_new(p_faces, seen)) return false;
    const std::optional<double> t = NORVE_TRY(parameter_at(ctx.model, p, around.vertex));
    if (!t) return false;
    const std::optional<bool> smooth = NORVE_TRY(tangency(ctx, p, *t));
    if (smooth != std::optional<bool>(true)) return false;
    if (around.k == 2) return seam_of(ctx.view, p, around.faces);
    if (around.k == 0)
        return p_faces.size() == 2 && common(p_faces, around.faces) == 1 && common(p_faces, o_faces) == 1 &&
               all_new(p_faces, seen);
    return true;
}

// Whether the other edge O continues the blend: a sharp, non-closed edge sharing k faces and the
// convexity with the edge, every edge beside it passing, leaving the vertex on the far side.
std::expected<bool, OpError> continues(const BlendCtx& ctx, const Around& around, EdgeId o) {
    const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(o));
    if (record->geometry.is_degenerate() || record->start == record->end) return false;
    const math::Interval& range = record->geometry.range();
    const std::optional<bool> smooth = NORVE_TRY(tangency(ctx, o, range.lo() / 2 + range.hi() / 2));
    if (smooth != std::optional<bool>(false)) return false;
    const Faces o_faces = faces_of(ctx.view, o);
    if (common(around.faces, o_faces) != around.k) return false;
    const std::optional<bool> o_convex = NORVE_TRY(ctx.view.convex(ctx.model, o));
    const std::optional<bool> e_convex = NORVE_TRY(ctx.view.convex(ctx.model, around.edge));
    if (o_convex != e_convex) return false;
    Faces seen;  // the faces of the edges beside O met so far
    for (EdgeId p : around.others) {
        if (p == o) continue;
        const bool passed = NORVE_TRY(passes(ctx, around, p, o_faces, seen));
        if (!passed) return false;
    }
    const std::optional<Vec3> leaving = NORVE_TRY(leaving_vertex(ctx.model, o, around.vertex, ctx.default_tolerance));
    return leaving && leaving->dot(around.leaving) < 0.0;
}

}  // namespace

std::expected<std::optional<double>, OpError> parameter_at(const topo::Model& model, EdgeId edge, VertexId vertex) {
    const topo::record::Edge* record = NORVE_TRY(model.edge(edge));
    if (record->geometry.is_degenerate()) return std::nullopt;
    const math::Interval& range = record->geometry.range();
    return record->start == vertex ? range.lo() : range.hi();
}

std::expected<std::optional<Vec3>, OpError> leaving_vertex(const topo::Model& model, EdgeId edge, VertexId vertex,
                                                           double linear) {
    const topo::record::Edge* record = NORVE_TRY(model.edge(edge));
    const topo::CurveId* curve_id = record->geometry.curve();
    if (!curve_id) return std::nullopt;
    const topo::Held<geom::Curve> curve = NORVE_TRY(model.curve(*curve_id));
    const bool at_start = record->start == vertex;
    const math::Interval& range = record->geometry.range();
    const Vec3 d1 = curve->eval(at_start ? range.lo() : range.hi()).d1;
    const Vec3 d = at_start ? d1 : -d1;
    if (!(d.norm_squared() > linear * linear)) return std::nullopt;
    return d / d.norm();
}

std::expected<std::optional<EdgeId>, OpError> tangent_vertex(const BlendCtx& ctx, EdgeId edge, VertexId vertex) {
    auto at = ctx.view.edges_at.find(vertex);
    if (at == ctx.view.edges_at.end() || !at->second.contains(edge)) return std::nullopt;
    const std::size_t n = at->second.size();
    if (n < 2 || n > 4) return std::nullopt;
    Around around{edge, vertex, {}, faces_of(ctx.view, edge), 0, {}};
    for (EdgeId o : at->second)
        if (o != edge) around.others.push_back(o);
    around.k = shared_faces(ctx.view, around);
    if (around.k == 2 && around.faces.size() != 2) return std::nullopt;
    const std::optional<Vec3> leaving = NORVE_TRY(leaving_vertex(ctx.model, edge, vertex, ctx.default_tolerance));
    if (!leaving) return std::nullopt;
    around.leaving = *leaving;
    std::optional<EdgeId> found;
    for (EdgeId o : around.others) {
        const bool continuation = NORVE_TRY(continues(ctx, around, o));
        if (!continuation) continue;
        if (found) return std::nullopt;  // two continuations: neither is the blend's
        found = o;
    }
    return found;
}

std::expected<std::set<EdgeId>, OpError> chain(const BlendCtx& ctx, std::span<const EdgeId> edges) {
    std::set<EdgeId> blended(edges.begin(), edges.end());
    std::vector<EdgeId> stack(edges.begin(), edges.end());
    while (!stack.empty()) {
        const EdgeId edge = stack.back();
        stack.pop_back();
        NORVE_TRY(ctx.meter.tick());
        const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(edge));
        if (record->start == record->end) continue;
        for (VertexId vertex : {record->start, record->end}) {
            const std::optional<EdgeId> next = NORVE_TRY(tangent_vertex(ctx, edge, vertex));
            if (next && blended.insert(*next).second) stack.push_back(*next);
        }
    }
    return blended;
}

std::expected<std::optional<std::pair<EdgeId, EdgeId>>, OpError> cusp_at(const BlendCtx& ctx, EdgeId edge,
                                                                         VertexId vertex) {
    auto at = ctx.view.edges_at.find(vertex);
    if (at == ctx.view.edges_at.end() || at->second.size() != 3 || !at->second.contains(edge)) return std::nullopt;
    const std::optional<Vec3> leaving = NORVE_TRY(leaving_vertex(ctx.model, edge, vertex, ctx.default_tolerance));
    if (!leaving) return std::nullopt;
    std::vector<EdgeId> others;
    for (EdgeId o : at->second)
        if (o != edge) others.push_back(o);
    const Faces e_faces = faces_of(ctx.view, edge);
    for (const auto& [a, b] : {std::pair{others[0], others[1]}, std::pair{others[1], others[0]}}) {
        const Faces a_faces = faces_of(ctx.view, a), b_faces = faces_of(ctx.view, b);
        std::vector<FaceId> shared;
        std::set_intersection(e_faces.begin(), e_faces.end(), a_faces.begin(), a_faces.end(),
                              std::back_inserter(shared));
        if (shared.size() != 1) continue;
        const bool admissible = e_faces.size() == 2 && a_faces.size() == 2 && b_faces.size() == 2 &&
                                !b_faces.contains(shared[0]) &&
                                common(e_faces, b_faces) + common(a_faces, b_faces) == 2;
        const topo::record::Edge* a_record = NORVE_TRY(ctx.model.edge(a));
        const topo::record::Edge* b_record = NORVE_TRY(ctx.model.edge(b));
        if (b_record->geometry.is_degenerate() || !admissible || a_record->geometry.is_degenerate() ||
            a_record->start == a_record->end)
            continue;
        const std::optional<double> b_at = NORVE_TRY(parameter_at(ctx.model, b, vertex));
        const std::optional<double> a_at = NORVE_TRY(parameter_at(ctx.model, a, vertex));
        const std::optional<bool> b_smooth = NORVE_TRY(tangency(ctx, b, *b_at));
        if (b_smooth != std::optional<bool>(true)) continue;
        const std::optional<bool> a_smooth = NORVE_TRY(tangency(ctx, a, *a_at));
        if (a_smooth != std::optional<bool>(false)) continue;
        const std::optional<Vec3> a_leaving = NORVE_TRY(leaving_vertex(ctx.model, a, vertex, ctx.default_tolerance));
        if (a_leaving && a_leaving->dot(*leaving) > 0.0) return std::pair{a, b};
    }
    return std::nullopt;
}

}  // namespace norve::ops::blend
