// ops/offset/offset.cpp
#include "ops/offset/offset.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "check/check.h"
#include "check/violation.h"
#include "geom/surface.h"
#include "ops/edit/body_view.h"
#include "ops/offset/chain.h"
#include "ops/offset/edges.h"
#include "ops/offset/faces.h"
#include "ops/offset/moves.h"
#include "ops/offset/refusal.h"
#include "ops/offset/vertices.h"
#include "platform/overload.h"
#include "platform/try.h"
#include "topo/held.h"
#include "topo/walk.h"

namespace norve::ops::offset {

namespace {

// Runs a face offset from argument checks to a checked new body. `offset_faces` refuses bad
// arguments, then calls `build` inside a model transaction; `build` takes the rewrite from
// `pieces`, applies it and hands the new body to `checked_full`. Within `pieces` the data flows
// one way: chains, then moved surfaces, carried edges, vertices, edges and the rewrite, each stage
// reading the results of earlier ones. The first error at any stage ends the whole call.
bool has_exact_offset(const geom::Surface& surface) {
    switch (surface.kind()) {
        case geom::SurfaceKind::Plane:
        case geom::SurfaceKind::Cylinder:
        case geom::SurfaceKind::Cone:
        case geom::SurfaceKind::Sphere:
        case geom::SurfaceKind::Torus: return true;
        default: return false;
    }
}

// A cone face collapses when one of its vertices would reach the axis.
std::expected<void, OpError> cone_vertices(const topo::Model& model, const topo::record::Face& face,
                                           const geom::Cone& cone, topo::FaceId id, double d, double linear) {
    // Moving along the normal by d changes a point's distance from the cone's axis by
    // cos(half_angle) * d. With half angle 60 degrees, radius 2 and d = -4 the new radius is 2 - 2
    // = 0, so the face is refused; d = -3 leaves 0.5 and passes if `linear` is smaller. A positive
    // d widens the radius.
    for (const topo::record::Loop& loop : face.loops)
        for (const topo::record::Coedge& coedge : loop.coedges) {
            const topo::record::Edge* edge = NORVE_TRY(model.edge(coedge.edge));
            for (topo::VertexId v : {edge->start, edge->end}) {
                const topo::record::Vertex* vertex = NORVE_TRY(model.vertex(v));
                const platform::Vec3 local = cone.frame.to_local(vertex->point);
                if (linear >= std::cos(cone.half_angle) * d + std::hypot(local.x, local.y))
                    return std::unexpected(refused(OffsetReason::SurfaceCollapses, {forward(id)}));
            }
        }
    return {};
}

// The offset surface of every moving face, along its outward normal.
std::expected<Moves, OpError> moves_of(const topo::Model& model, topo::Body body, const edit::BodyView& view,
                                       const Chains& chains, double distance, double linear) {
    // The dragged set is copied, not moved, because `pieces` still passes `chains` to later
    // stages.
    Moves moves{{}, chains.dragged, distance};
    for (topo::FaceId id : chains.moving) {
        const topo::record::Face* face = NORVE_TRY(model.face(id));
        // A face without loops (a whole sphere, say) has no edge for the rewrite to move it by, and
        // the checker refuses such a face: the input is refused with its report rather than left
        // unmoved under a success.
        if (face->loops.empty())
            return std::unexpected(OpError::InvalidInput{body, check::share(check::check(model, body, check::Level::Full))});
        const geom::Surface surface = *NORVE_TRY(model.surface(face->surface));
        // `offset` measures along the surface's own normal, which points into the solid on a
        // Reversed face. A distance of 2 is passed as -2 there, so that the face still moves
        // outward.
        const double d = view.orientation.at(id) == topo::Orientation::Reversed ? -distance : distance;
        // Testing the kind first keeps the two refusals apart: past this line an empty result from
        // `offset` is reported as a collapse, not as a missing exact form.
        if (!has_exact_offset(surface)) return std::unexpected(refused(OffsetReason::NoExactOffset, {forward(id)}));
        std::optional<geom::Surface> offset = surface.offset(d);
        if (!offset) return std::unexpected(refused(OffsetReason::SurfaceCollapses, {forward(id)}));
        // `offset` is given d but not the face's boundary, so a cone that offsets well as a
        // surface still needs its vertices tested.
        if (const auto* cone = geom::get_if<geom::Cone>(&surface)) NORVE_TRY(cone_vertices(model, *face, *cone, id, d, linear));
        moves.surfaces.insert_or_assign(id, std::move(*offset));
    }
    return moves;
}

// The shapes a self-intersection row names, or none for any other row.
std::optional<std::vector<topo::Shape>> intersecting(const check::Violation& v) {
    using V = check::Violation;
    const auto body = [](topo::BodyId b) { return topo::Shape(topo::Body{b, topo::Orientation::Forward}); };
    // The generic lambda at the end catches every row without a lambda of its own, so a new kind
    // of violation counts as an internal fault until it is listed here.
    return std::visit(
        platform::Overload{
            [](const V::EdgeSelfIntersects& r) -> std::optional<std::vector<topo::Shape>> { return {{forward(r.edge)}}; },
            [](const V::LoopNesting& r) -> std::optional<std::vector<topo::Shape>> { return {{forward(r.face)}}; },
            [](const V::LoopsIntersect& r) -> std::optional<std::vector<topo::Shape>> { return {{forward(r.face)}}; },
            [](const V::FacesIntersect& r) -> std::optional<std::vector<topo::Shape>> {
                return {{forward(r.face_a), forward(r.face_b)}};
            },
            [&](const V::ShellNesting& r) -> std::optional<std::vector<topo::Shape>> { return {{body(r.body)}}; },
            [&](const V::NonPositiveVolume& r) -> std::optional<std::vector<topo::Shape>> { return {{body(r.body)}}; },
            [](const auto&) -> std::optional<std::vector<topo::Shape>> { return std::nullopt; },
        },
        v.variant());
}

}  // namespace

std::expected<void, OpError> checked_full(const topo::Model& model, topo::Body body) {
    // The report is kept non-const so that it can be moved into the fault below.
    check::Report report = check::check(model, body, check::Level::Full);
    if (report.violations.empty()) return {};
    std::vector<topo::Shape> named;
    for (const check::Violation& v : report.violations) {
        std::optional<std::vector<topo::Shape>> shapes = intersecting(v);
        // One row of another kind outweighs all the intersections collected so far: the whole
        // report goes out as a fault. The report is moved from while the loop is still over its
        // rows, which works because the function returns at once.
        if (!shapes) return std::unexpected(OpError(Fault{Fault::Checker{check::share(std::move(report))}}));
        // Only a shape equal to the one just before it is dropped. Rows (A, B) and (B, C) give A,
        // B, C, while (A, B) and (A, C) give A, B, A, C.
        for (const topo::Shape& s : *shapes)
            if (named.empty() || named.back() != s) named.push_back(s);
    }
    return std::unexpected(refused(OffsetReason::SelfIntersects, std::move(named)));
}

std::expected<Pieces, OpError> pieces(topo::Model& model, topo::Body body, const std::set<topo::FaceId>& faces,
                                      math::Meter& meter, double distance) {
    // Both tolerances are read once from the model and passed down, so all stages judge
    // coincidence and direction by the same values.
    const double linear = model.precision().default_tolerance, angular = model.precision().angular_tolerance;
    const edit::BodyView view = NORVE_TRY(edit::BodyView::of(model, body));
    Chains chains = NORVE_TRY(chain(model, view, faces, distance, linear, angular));
    const Moves moves = NORVE_TRY(moves_of(model, body, view, chains, distance, linear));
    const CarriedEdges moved_curves = NORVE_TRY(carried(model, view, chains, distance, linear, angular));
    // Vertices come before edges because `moved_edges` takes the new end points as input, and
    // after `carried` because a carried edge adds constraints to the vertices on it.
    const MovedVertices vertices = NORVE_TRY(moved_vertices(model, view, moves, moved_curves, meter, linear, angular));
    const MovedEdges edges = NORVE_TRY(moved_edges(model, view, moves, moved_curves, vertices, meter, linear, angular));
    edit::Rewrite rewrite = NORVE_TRY(rewrite_of(model, view.faces, moves, vertices, edges, meter, linear, angular));
    // `chains.moving` can be moved out here because no later stage reads it; this is why `chains`
    // is not const.
    return Pieces{std::move(rewrite), std::move(chains.moving)};
}

std::expected<Made, OpError> build(topo::Model& model, topo::Body body, const std::set<topo::FaceId>& faces,
                                   math::Meter& meter, double distance) {
    // No transaction is opened here, although `pieces` already adds geometry to the model. A
    // direct caller has to provide one, as `offset_faces` does.
    Pieces made = NORVE_TRY(pieces(model, body, faces, meter, distance));
    edit::Rewritten rewritten = NORVE_TRY(edit::rewrite_unverified(model, body, std::move(made.rewrite)));
    // The rewrite is applied without verification, so this check stands between the new body and
    // the caller.
    NORVE_TRY(checked_full(model, rewritten.body));
    return Made{rewritten.body, std::move(rewritten.provenance)};
}

std::expected<Made, OpError> offset_faces(topo::Model& model, topo::Body body, std::span<const topo::Face> faces,
                                          double distance, math::Meter& meter) {
    NORVE_TRY(model.body(body.id));
    const topo::Shape named(body);
    // This has to precede the zero test: NaN compares unequal to 0.0 and would pass it.
    if (!std::isfinite(distance))
        return std::unexpected(OpError::Degenerate{InputReason{InputReason::NotFinite{"distance"}}, {named}});
    // Negative distances go through and move the faces inward; just zero is refused. The zero may
    // be -0.0, which `fabs` reports as 0.
    if (distance == 0.0)
        return std::unexpected(
            OpError::Degenerate{InputReason{InputReason::NotPositive{"|distance|", std::fabs(distance)}}, {named}});
    if (faces.empty()) return std::unexpected(refused(OffsetReason::NoFaces, {named}));
    const topo::Closure closure = NORVE_TRY(topo::closure(model, body));
    // Serves both to find repeats and as the argument of `build`. Being ordered by id, it keeps
    // the order of the caller's span from affecting the edit.
    std::set<topo::FaceId> seen;
    for (const topo::Face& face : faces) {
        NORVE_TRY(model.face(face.id));
        // Ids alone are compared, so the same face given once Forward and once Reversed is a
        // repeat.
        if (seen.contains(face.id)) return std::unexpected(refused(OffsetReason::RepeatedFace, {forward(face.id)}));
        seen.insert(face.id);
        // Binary search relies on `closure.faces` being sorted ascending by id.
        if (!std::binary_search(closure.faces.begin(), closure.faces.end(), face.id))
            return std::unexpected(refused(OffsetReason::FaceNotInBody, {forward(face.id), named}));
    }
    return model.transaction([&](topo::Model& m) -> std::expected<Made, OpError> { return build(m, body, seen, meter, distance); });
}

}  // namespace norve::ops::offset
