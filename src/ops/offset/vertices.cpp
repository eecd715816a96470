// ops/offset/vertices.cpp
#include "ops/offset/vertices.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "ops/offset/refusal.h"
#include "platform/fault.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::offset {

using platform::Vec3;

// Finds the new point of each vertex on a moving face by intersecting the surfaces around it near
// its old point. `moved_vertices` collects the vertices and has `moved_vertex` solve them one at a
// time; that gathers constraints from carried edges and faces, then uses `nearest_on` if all are
// planes, or adds seam planes and calls `meet_near` otherwise. When no common point is found,
// `split_or_gap` chooses the refusal. Old positions are read from the model throughout, so one
// vertex's result does not feed another's.
std::optional<Vec3> nearest_on(Vec3 p, const std::vector<PlaneEq>& planes, double tolerance) {
    std::vector<Row> rows;
    rows.reserve(planes.size());
    // Writing X = p + s turns n · X = d into n · s = d - n · p. For the plane z = 5 and p = (1, 2,
    // 3) the right side is 5 - 3 = 2, and the step (0, 0, 2) leads to (1, 2, 5).
    for (const PlaneEq& plane : planes) rows.push_back({plane.normal, plane.offset - plane.normal.dot(p)});
    const Step step = step_of(rows, tolerance);
    // Without a usable plane there is no answer, which must not be mistaken for a vertex that
    // stays at p.
    if (step.rows == 0) return std::nullopt;
    return p + step.d;
}

namespace {

// The result refers into `view` and must not outlive it. A missing vertex throws instead of
// returning an error, since it means the view itself is inconsistent.
const std::set<topo::EdgeId>& edges_at(const edit::BodyView& view, topo::VertexId vertex) {
    auto it = view.edges_at.find(vertex);
    if (it == view.edges_at.end()) throw InternalFault("a vertex of the body view has its edges");
    return it->second;
}

const std::vector<edit::UseAt>& uses_of(const edit::BodyView& view, topo::EdgeId edge) {
    auto it = view.uses.find(edge);
    if (it == view.uses.end()) throw InternalFault("an edge of the body view has its uses");
    return it->second;
}

// The faces at the vertex, each once, in the order its edges (ascending) and their uses list them.
std::vector<topo::FaceId> faces_at(const edit::BodyView& view, topo::VertexId vertex) {
    // A vector keeps the order of first appearance, which `moved_vertex` depends on when it takes
    // the first moving face as anchor. A seam edge uses one face twice, and the search adds that
    // face once.
    std::vector<topo::FaceId> faces;
    for (topo::EdgeId edge : edges_at(view, vertex))
        for (const edit::UseAt& use : uses_of(view, edge))
            if (std::find(faces.begin(), faces.end(), use.face) == faces.end()) faces.push_back(use.face);
    return faces;
}

// The surfaces the vertex must lie on: both of every carried edge's at it first, then each face's.
std::expected<std::vector<Constraint>, OpError> constraints_at(const topo::Model& model, const edit::BodyView& view,
                                                               const Moves& moves, const CarriedEdges& carried,
                                                               topo::VertexId vertex,
                                                               const std::vector<topo::FaceId>& faces,
                                                               topo::FaceId anchor) {
    std::vector<Constraint> constraints;
    // Room for every face and the pair from one carried edge; further carried edges make the
    // vector grow.
    constraints.reserve(faces.size() + 2);
    for (topo::EdgeId edge : edges_at(view, vertex)) {
        auto it = carried.find(edge);
        if (it == carried.end()) continue;
        auto pair = constraints_of(it->second, anchor);
        // Reported as an internal fault, not as a refusal of the input, because carried edges are
        // expected to have such a pair.
        if (!pair) return std::unexpected(OpError::not_found("a carried edge on a line or a circle"));
        for (Constraint& c : *pair) constraints.push_back(std::move(c));
    }
    for (topo::FaceId face : faces) {
        geom::Surface surface = NORVE_TRY(moves.surface_of(model, face));
        // A staying neighbour can end the offset here: its surface was not screened by `moves_of`,
        // which looks at moving faces alone. The error names that neighbour against the anchor,
        // with the anchor's kind taken from its unmoved surface.
        if (lacks_closed_form(surface)) {
            const topo::record::Face* record = NORVE_TRY(model.face(anchor));
            const topo::Held<geom::Surface> own = NORVE_TRY(model.surface(record->surface));
            return std::unexpected(no_closed_form(forward(face), surface.geom_kind(), forward(anchor), own->geom_kind()));
        }
        constraints.push_back({std::move(surface), face});
    }
    return constraints;
}

// The new point of one vertex, or its refusal.
std::expected<Vec3, OpError> moved_vertex(const topo::Model& model, const edit::BodyView& view, const Moves& moves,
                                          const CarriedEdges& carried, topo::VertexId vertex, double linear,
                                          double angular) {
    const std::vector<topo::FaceId> faces = faces_at(view, vertex);
    // `moved_vertices` passes vertices of moving faces, so an anchor should exist; its absence is
    // an internal fault.
    auto anchor = std::find_if(faces.begin(), faces.end(), [&](topo::FaceId f) { return moves.surfaces.contains(f); });
    if (anchor == faces.end()) return std::unexpected(OpError::not_found("a moved face at a moved vertex"));
    std::vector<Constraint> constraints =
        NORVE_TRY(constraints_at(model, view, moves, carried, vertex, faces, *anchor));
    const topo::record::Vertex* record = NORVE_TRY(model.vertex(vertex));
    const Vec3 p = record->point;
    // The looser of the two tolerances applies: a vertex with 1e-3 in a model with 1e-6 is
    // accepted within 1e-3.
    const double tau = std::fmax(record->tolerance, linear);
    // The anchor face guarantees at least one constraint, so this is not true merely because the
    // list is empty.
    const bool flat = std::all_of(constraints.begin(), constraints.end(),
                                  [](const Constraint& c) { return geom::holds<geom::Plane>(c.surface); });
    if (flat) {
        std::vector<PlaneEq> planes;
        planes.reserve(constraints.size());
        for (const Constraint& c : constraints) planes.push_back(PlaneEq::of(geom::get<geom::Plane>(c.surface)));
        const std::optional<Vec3> x = nearest_on(p, planes, angular);
        // `nearest_on` uses up to three planes, so the rest must be tested. If x = 0, y = 0 and z
        // = 1 give (0, 0, 1), a fourth plane with normal (0.6, 0, 0.8) and offset 0 is missed by
        // 0.8, and the vertex is refused unless tau is that large.
        if (x && std::all_of(planes.begin(), planes.end(), [&](const PlaneEq& plane) {
                return std::fabs(plane.normal.dot(*x) - plane.offset) <= tau;
            }))
            return *x;
        return std::unexpected(split_or_gap(model, view, moves, vertex, linear, angular, tau, p));
    }
    // Faces alone may leave a vertex free to slide: a cylinder and its cap meet in a whole circle.
    // The seam's plane, added before the solve, holds the vertex to the seam.
    NORVE_TRY(seams_at(model, view, vertex, p, linear, angular, constraints));
    const Meeting meeting = NORVE_TRY(meet_near(p, constraints, linear, angular, tau));
    if (meeting.converged) return meeting.point;
    return std::unexpected(split_or_gap(model, view, moves, vertex, linear, angular, tau, p));
}

}  // namespace

std::expected<MovedVertices, OpError> moved_vertices(const topo::Model& model, const edit::BodyView& view,
                                                     const Moves& moves, const CarriedEdges& carried,
                                                     math::Meter& meter, double linear, double angular) {
    // Adjacent faces and edges share vertices; the set leaves each one to be solved once, and
    // fixes which refusal is reported first.
    std::set<topo::VertexId> vertices;
    for (const auto& [face, surface] : moves.surfaces) {
        const topo::record::Face* record = NORVE_TRY(model.face(face));
        for (const topo::record::Loop& loop : record->loops)
            for (const topo::record::Coedge& coedge : loop.coedges) {
                const topo::record::Edge* edge = NORVE_TRY(model.edge(coedge.edge));
                vertices.insert(edge->start);
                vertices.insert(edge->end);
            }
    }
    MovedVertices moved;
    for (topo::VertexId vertex : vertices) {
        NORVE_TRY(meter.tick());
        const Vec3 point = NORVE_TRY(moved_vertex(model, view, moves, carried, vertex, linear, angular));
        // The set is walked in ascending order, so each new key belongs at the end and the hint is
        // exact.
        moved.emplace_hint(moved.end(), vertex, point);
    }
    return moved;
}

std::expected<void, OpError> seams_at(const topo::Model& model, const edit::BodyView& view, topo::VertexId vertex,
                                      Vec3 point, double linear, double angular, std::vector<Constraint>& constraints) {
    for (topo::EdgeId edge : edges_at(view, vertex)) {
        const std::vector<edit::UseAt>& uses = uses_of(view, edge);
        // Anything but two uses on the same face is not a seam and adds no constraint.
        if (uses.size() != 2 || uses[0].face != uses[1].face) continue;
        const topo::FaceId face = uses[0].face;
        const topo::record::Face* face_record = NORVE_TRY(model.face(face));
        const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(face_record->surface));
        const topo::record::Edge* record = NORVE_TRY(model.edge(edge));
        // Both refusals below share this error. An edge has no surface kind of its own, so the
        // face's kind stands on both sides.
        const OpError none = no_closed_form(forward(face), surface->geom_kind(), forward(edge), surface->geom_kind());
        const topo::CurveId* curve_id = record->geometry.curve();
        if (!curve_id) return std::unexpected(none);
        const topo::Held<geom::Curve> curve = NORVE_TRY(model.curve(*curve_id));
        // The plane is taken from the unmoved surface, curve and point. On a cylinder the normals
        // along a straight seam lie in one plane with the axis, so offsetting keeps the seam in
        // that plane.
        std::optional<geom::Surface> plane = seam_plane(*surface, *curve, point, linear, angular);
        if (!plane) return std::unexpected(none);
        constraints.push_back({std::move(*plane), face});
    }
    return {};
}

OpError split_or_gap(const topo::Model& model, const edit::BodyView& view, const Moves& moves, topo::VertexId vertex,
                     double linear, double angular, double residual, Vec3 point) {
    for (topo::EdgeId edge : edges_at(view, vertex)) {
        const std::vector<edit::UseAt>& uses = uses_of(view, edge);
        if (uses.size() != 2) continue;
        const topo::FaceId a = uses[0].face, b = uses[1].face;
        // Also skips seam edges: every dragged face is a key of `surfaces`, so a face is never in
        // a gap with itself.
        if (!moves.gap_between(a, b)) continue;
        auto s_a = moves.surface_of(model, a);
        if (!s_a) return std::move(s_a.error());
        auto s_b = moves.surface_of(model, b);
        if (!s_b) return std::move(s_b.error());
        const std::vector<Constraint> pair{{std::move(*s_a), a}, {std::move(*s_b), b}};
        // Just the two faces of this edge are tried, within the same tolerance that the full set
        // failed. If they do meet, the edge is not the cause and the search goes on.
        auto meeting = meet_near(point, pair, linear, angular, residual);
        if (!meeting) return std::move(meeting.error());
        if (!meeting->converged) return refused(OffsetReason::Gap, {forward(edge)});
    }
    return refused(OffsetReason::VertexSplits, {forward(vertex)});
}

}  // namespace norve::ops::offset
