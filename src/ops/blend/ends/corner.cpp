// ops/blend/ends/corner.cpp
#include "ops/blend/ends/corner.h"

#include <algorithm>

#include "ops/blend/chain.h"
#include "platform/try.h"

namespace norve::ops::blend {

using topo::EdgeId;
using topo::FaceId;
using topo::VertexId;

namespace {

// Classifies the corner where a blended edge ends by walking face loops and edge uses around the
// vertex. `corner_of` first finds the two side edges; three edges at the vertex then go through
// `cusp_side` and `across`, while more are offered to `fan_at` and then `twice_at`, which step
// from edge to edge with `beside_at`. Both matchers answer a shape that does not fit with an empty
// optional and keep errors for failed queries, so `corner_of` can go on to the next one. A corner
// that fits nothing ends in the refusal built here, which names the edge and the vertex.
OpError not_covered(EdgeId edge, VertexId vertex) {
    return OpError::Degenerate{BlendReason::CornerNotCovered, {forward(edge), forward(vertex)}};
}

// The side edge that follows the blended edge around `vertex` inside the face of `use`: a use
// running into the vertex is followed by the next coedge, one leaving it by the previous one.
std::expected<EdgeId, OpError> side_edge(const topo::Model& model, const edit::UseAt& use, bool at_start) {
    const topo::record::Face* face = NORVE_TRY(model.face(use.face));
    if (use.loop_position >= face->loops.size())
        return std::unexpected(OpError::not_found("the loop of the blended edge's use"));
    const auto& coedges = face->loops[use.loop_position].coedges;
    const std::size_t n = coedges.size(), i = use.coedge_position;
    if (i >= n) return std::unexpected(OpError::not_found("the loop of the blended edge's use"));
    const bool reversed = use.orientation == topo::Orientation::Reversed;
    // `at_start == reversed` means the use runs into the vertex: a forward use at the edge's end,
    // or a reversed one at its start. Both neighbours wrap around the loop: with n = 4, the one
    // after position 3 is 0 and the one before 0 is (0 + 4 - 1) % 4 = 3. Adding n before
    // subtracting keeps the unsigned index from going below zero.
    return coedges[at_start == reversed ? (i + 1) % n : (i + n - 1) % n].edge;
}

// The faces of an edge's two uses on different faces, in the view's order; none otherwise.
std::optional<std::array<FaceId, 2>> two_faces(const edit::BodyView& view, EdgeId edge) {
    auto it = view.uses.find(edge);
    // An edge used twice by one face, such as a seam, has no second face and gives none.
    if (it == view.uses.end() || it->second.size() != 2 || it->second[0].face == it->second[1].face)
        return std::nullopt;
    return std::array<FaceId, 2>{it->second[0].face, it->second[1].face};
}

// The face on the far side of the side edge from the blended edge's face it leaves; none unless
// the edge has two uses on different faces and the far one is not that face.
std::optional<FaceId> far_face(const edit::BodyView& view, EdgeId side, FaceId leaves) {
    const auto pair = two_faces(view, side);
    if (!pair) return std::nullopt;
    // The caller must pass one of the edge's two faces as `leaves`; with any other face the first
    // of the pair comes back.
    return (*pair)[0] == leaves ? (*pair)[1] : (*pair)[0];
}

// The face across the side edge from F_k, which must be neither of the blended edge's faces.
std::expected<FaceId, OpError> across(const edit::BodyView& view, const std::array<FaceId, 2>& faces, EdgeId edge,
                                      VertexId vertex, EdgeId side, FaceId leaves) {
    auto it = view.uses.find(side);
    if (it == view.uses.end()) return std::unexpected(OpError::not_found("the corner edge's uses"));
    std::vector<FaceId> others;
    for (const edit::UseAt& use : it->second)
        if (use.face != leaves) others.push_back(use.face);
    // Uses are counted, not distinct faces, so an edge used only by `leaves` (no others) and one
    // with two further uses (even on one face) are both refused.
    if (others.size() != 1 || others[0] == faces[0] || others[0] == faces[1])
        return std::unexpected(not_covered(edge, vertex));
    return others[0];
}

// Whether the edge is a sharp edge between two different faces at `vertex`; the view's tangency
// answers there, an undecided answer counting as not sharp.
std::expected<bool, OpError> sharp_at(const BlendCtx& ctx, EdgeId edge, VertexId vertex) {
    const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(edge));
    // A degenerate edge, or one without two different faces, counts as not sharp before any
    // tangency is asked for.
    if (record->geometry.is_degenerate() || !two_faces(ctx.view, edge)) return false;
    const std::optional<double> t = NORVE_TRY(parameter_at(ctx.model, edge, vertex));
    const std::optional<bool> tangent =
        NORVE_TRY(ctx.view.tangent_at(ctx.model, edge, *t, ctx.value, ctx.default_tolerance, ctx.angular_tolerance));
    return tangent == std::optional<bool>(false);
}

// A, B and then the extras, in that order.
std::vector<EdgeId> corner_edges(const std::array<EdgeId, 2>& sides, const std::set<EdgeId>& extras) {
    std::vector<EdgeId> edges{sides[0], sides[1]};
    edges.insert(edges.end(), extras.begin(), extras.end());
    return edges;
}

// Step 6 of the lookup: at most one side edge may be tangent, and then only as a cusp with the
// other of the blended edge's convexity. Returns the tangent side.
std::expected<std::optional<std::size_t>, OpError> cusp_side(const BlendCtx& ctx, EdgeId edge,
                                                             const std::array<EdgeId, 2>& sides, VertexId vertex) {
    std::optional<std::size_t> tangent;
    for (std::size_t k = 0; k < 2; ++k) {
        const EdgeId side = sides[k];
        const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(side));
        if (record->geometry.is_degenerate()) return std::unexpected(not_covered(edge, vertex));
        const math::Interval& range = record->geometry.range();
        // The tangency is read at the end of the side edge that lies at the vertex: the low end of
        // its range when it starts there, else the high end.
        const double t = record->start == vertex ? range.lo() : range.hi();
        const std::optional<bool> smooth =
            NORVE_TRY(ctx.view.tangent_at(ctx.model, side, t, ctx.value, ctx.default_tolerance, ctx.angular_tolerance));
        // An undecided tangency is an error here, whereas `sharp_at` merely counts it as not
        // sharp.
        if (!smooth) return std::unexpected(OpError::not_found("two uses of the corner edge"));
        if (!*smooth) continue;
        const auto tangent_dihedral = [&] {
            return OpError::Degenerate{BlendReason::TangentDihedral, {forward(edge), forward(side), forward(vertex)}};
        };
        const EdgeId other = sides[1 - k];
        const std::optional<bool> other_convex = NORVE_TRY(ctx.view.convex(ctx.model, other));
        if (!other_convex) return std::unexpected(tangent_dihedral());
        const std::optional<bool> edge_convex = NORVE_TRY(ctx.view.convex(ctx.model, edge));
        // A `tangent` already set means that both side edges are tangent, which is no cusp. An
        // edge of undecided convexity also fails, because `other_convex` holds a value by now.
        if (edge_convex != other_convex || tangent) return std::unexpected(tangent_dihedral());
        const auto cusp = NORVE_TRY(cusp_at(ctx, edge, vertex));
        // The order within the pair matters: the other side edge first, the tangent one second. An
        // absent cusp compares unequal and is refused as well.
        if (cusp != std::optional<std::pair<EdgeId, EdgeId>>(std::pair{other, side}))
            return std::unexpected(tangent_dihedral());
        // The loop goes on after a tangent side is found, so that a tangent second side is still
        // caught.
        tangent = k;
    }
    return tangent;
}

}  // namespace

std::expected<LoneCorner, OpError> CornerAt::lone(EdgeId edge, VertexId vertex) && {
    // Both tests are needed: a fan has at least two faces but no extras, while a twice corner has
    // a single face and is told apart only by its extras.
    if (faces.size() != 1 || !extras.empty()) return std::unexpected(not_covered(edge, vertex));
    return LoneCorner{sides, faces[0], tangent};
}

std::expected<CornerAt, OpError> corner_of(const BlendCtx& ctx, EdgeId edge, const std::array<edit::UseAt, 2>& uses,
                                           VertexId vertex, bool at_start) {
    // Side 0's edge A comes from the use on F0 and side 1's edge B from the use on F1; every later
    // pair keeps this order.
    const std::array<EdgeId, 2> sides{NORVE_TRY(side_edge(ctx.model, uses[0], at_start)),
                                      NORVE_TRY(side_edge(ctx.model, uses[1], at_start))};
    const std::array<FaceId, 2> faces{uses[0].face, uses[1].face};
    auto at = ctx.view.edges_at.find(vertex);
    if (at == ctx.view.edges_at.end()) return std::unexpected(OpError::not_found("the corner vertex's edges"));
    const std::set<EdgeId>& edges = at->second;
    const auto [a, b] = sides;
    // Past this check the vertex has at least three distinct edges: the blended one, A and B. The
    // branch below takes four or more, so the code after it can rely on exactly three.
    if (a == b || a == edge || b == edge || !edges.contains(edge) || !edges.contains(a) || !edges.contains(b))
        return std::unexpected(not_covered(edge, vertex));
    if (edges.size() > 3) {
        std::set<EdgeId> extras;
        for (EdgeId e : edges)
            if (e != edge && e != a && e != b) extras.insert(e);
        const std::optional<bool> convex = NORVE_TRY(ctx.view.convex(ctx.model, edge));
        // The two matchers exclude each other: a fan needs different faces beyond A and B, a twice
        // corner the same one.
        if (std::optional<Fan> fan = NORVE_TRY(fan_at(ctx, faces, sides, extras, vertex, convex)))
            return CornerAt{std::nullopt, std::move(fan->faces), std::move(fan->fan_edges), {}, sides};
        if (const std::optional<FaceId> g = NORVE_TRY(twice_at(ctx, faces, sides, extras, vertex)))
            return CornerAt{std::nullopt, {*g}, {}, {extras.begin(), extras.end()}, sides};
        return std::unexpected(not_covered(edge, vertex));
    }
    // The cusp check runs before the faces across are looked up, so a side edge with a bad
    // tangency is reported as a tangent dihedral even when the faces would not fit either.
    const std::optional<std::size_t> tangent = NORVE_TRY(cusp_side(ctx, edge, sides, vertex));
    const FaceId g_a = NORVE_TRY(across(ctx.view, faces, edge, vertex, a, faces[0]));
    const FaceId g_b = NORVE_TRY(across(ctx.view, faces, edge, vertex, b, faces[1]));
    // With three edges at the vertex, the faces found beyond A and beyond B must be one and the
    // same.
    if (g_a != g_b) return std::unexpected(not_covered(edge, vertex));
    return CornerAt{tangent, {g_a}, {}, {}, sides};
}

std::expected<std::optional<Fan>, OpError> fan_at(const BlendCtx& ctx, const std::array<FaceId, 2>& faces,
                                                  const std::array<EdgeId, 2>& sides, const std::set<EdgeId>& extras,
                                                  VertexId vertex, std::optional<bool> convex) {
    // Every edge other than the blended one is tested before the walk, so the walk itself has only
    // the topology to check.
    for (EdgeId x : corner_edges(sides, extras)) {
        const bool sharp = NORVE_TRY(sharp_at(ctx, x, vertex));
        if (!sharp) return std::nullopt;
        const std::optional<bool> x_convex = NORVE_TRY(ctx.view.convex(ctx.model, x));
        if (x_convex != convex) return std::nullopt;
    }
    const std::optional<FaceId> g_a = far_face(ctx.view, sides[0], faces[0]);
    const std::optional<FaceId> g_b = far_face(ctx.view, sides[1], faces[1]);
    const auto outside = [&](FaceId f) { return f != faces[0] && f != faces[1]; };
    // One face beyond both side edges is no fan; `corner_of` offers that case to `twice_at` next.
    if (!g_a || !g_b || *g_a == *g_b || !outside(*g_a) || !outside(*g_b)) return std::nullopt;
    Fan fan{{*g_a}, {}};
    EdgeId previous = sides[0];
    // Each pass that continues uses up one new extra edge, and one more pass is needed to arrive
    // at B: two extras take three passes and give three faces.
    for (std::size_t step = 0; step <= extras.size(); ++step) {
        const std::optional<EdgeId> next = NORVE_TRY(beside_at(ctx.model, fan.faces.back(), previous, vertex));
        if (!next) return std::nullopt;
        if (*next == sides[1]) {
            // B must be reached from its own far face and only after all extras are crossed;
            // arriving after one of two extras gives none.
            if (fan.faces.back() == *g_b && fan.fan_edges.size() == extras.size()) return fan;
            return std::nullopt;
        }
        // An edge that is not an extra, or one crossed before, means the walk has left the corner
        // or turned back.
        if (!extras.contains(*next) || std::ranges::find(fan.fan_edges, *next) != fan.fan_edges.end())
            return std::nullopt;
        const auto pair = two_faces(ctx.view, *next);
        // The edge must border the face being left, so that its other face is the next one in the
        // walk.
        if (!pair || ((*pair)[0] != fan.faces.back() && (*pair)[1] != fan.faces.back())) return std::nullopt;
        const FaceId other = (*pair)[0] == fan.faces.back() ? (*pair)[1] : (*pair)[0];
        // Coming back to a face already met, or to F0 or F1, is not a fan.
        if (std::ranges::find(fan.faces, other) != fan.faces.end() || !outside(other)) return std::nullopt;
        fan.fan_edges.push_back(*next);
        fan.faces.push_back(other);
        previous = *next;
    }
    return std::nullopt;
}

std::expected<std::optional<FaceId>, OpError> twice_at(const BlendCtx& ctx, const std::array<FaceId, 2>& faces,
                                                       const std::array<EdgeId, 2>& sides,
                                                       const std::set<EdgeId>& extras, VertexId vertex) {
    const std::optional<FaceId> g = far_face(ctx.view, sides[0], faces[0]);
    const auto outside = [&](FaceId f) { return f != faces[0] && f != faces[1]; };
    // `g` holds a value when the second side is compared, so a missing far face beyond B also
    // fails the equality.
    if (!g || far_face(ctx.view, sides[1], faces[1]) != g || !outside(*g) || extras.size() != 2) return std::nullopt;
    // Only sharpness is asked for here; unlike in `fan_at`, the convexity of these edges may
    // differ.
    for (EdgeId x : corner_edges(sides, extras)) {
        const bool sharp = NORVE_TRY(sharp_at(ctx, x, vertex));
        if (!sharp) return std::nullopt;
    }
    // The walk has a fixed length: from A through G to Y1, through H to Y2, and through G again to
    // B. Each step must land on the expected edge.
    const std::optional<EdgeId> y1 = NORVE_TRY(beside_at(ctx.model, *g, sides[0], vertex));
    if (!y1) return std::nullopt;
    const auto y1_faces = two_faces(ctx.view, *y1);
    if (!y1_faces) return std::nullopt;
    const FaceId h = (*y1_faces)[0] == *g ? (*y1_faces)[1] : (*y1_faces)[0];
    if (h == *g || !extras.contains(*y1) || !outside(h)) return std::nullopt;
    const std::optional<EdgeId> y2 = NORVE_TRY(beside_at(ctx.model, h, *y1, vertex));
    if (!y2 || *y2 == *y1 || !extras.contains(*y2)) return std::nullopt;
    const auto y2_faces = two_faces(ctx.view, *y2);
    // Y2 has to lead from H back to the same G, which closes H in between two visits to G.
    if (!y2_faces || ((*y2_faces)[0] == h ? (*y2_faces)[1] : (*y2_faces)[0]) != *g) return std::nullopt;
    const std::optional<EdgeId> last = NORVE_TRY(beside_at(ctx.model, *g, *y2, vertex));
    // An ambiguous or missing last edge is an empty optional and so differs from B too.
    if (last != sides[1]) return std::nullopt;
    return g;
}

std::expected<std::optional<EdgeId>, OpError> beside_at(const topo::Model& model, FaceId face, EdgeId edge,
                                                        VertexId vertex) {
    const topo::record::Face* record = NORVE_TRY(model.face(face));
    const auto touches = [&](EdgeId e) -> std::expected<bool, OpError> {
        // An edge is never its own neighbour, which matters in a loop of one coedge or where a
        // seam's two uses are adjacent.
        if (e == edge) return false;
        const topo::record::Edge* other = NORVE_TRY(model.edge(e));
        return other->start == vertex || other->end == vertex;
    };
    std::optional<EdgeId> found;
    for (const auto& loop : record->loops) {
        const std::size_t n = loop.coedges.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (loop.coedges[i].edge != edge) continue;
            // In a loop of two coedges both neighbours are the same edge, which is why the
            // ambiguity test below first checks that they differ.
            const EdgeId previous = loop.coedges[(i + n - 1) % n].edge, next = loop.coedges[(i + 1) % n].edge;
            std::optional<EdgeId> candidate;
            if (NORVE_TRY(touches(previous))) {
                candidate = previous;
                // Both neighbours at the vertex: the loop does not say which one follows.
                if (next != previous && NORVE_TRY(touches(next))) return std::nullopt;
            } else if (NORVE_TRY(touches(next))) {
                candidate = next;
            }
            if (!candidate) continue;
            // The face may use the edge more than once; all uses with a neighbour at the vertex
            // must name the same edge, otherwise there is no single answer.
            if (found && *found != *candidate) return std::nullopt;
            found = candidate;
        }
    }
    return found;
}

}  // namespace norve::ops::blend
