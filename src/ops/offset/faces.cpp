// ops/offset/faces.cpp
#include "ops/offset/faces.h"

#include <cmath>
#include <map>
#include <utility>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/pcurve/pcurve.h"
#include "geom/surface.h"
#include "math/interval.h"
#include "math/periodic.h"
#include "ops/offset/refusal.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::offset {

using platform::Vec2;
using platform::Vec3;

namespace {

// One corner of a loop before and after the move.
struct Corner {
    // Both points belong to the vertex where a use begins in loop order; they are equal when that
    // vertex does not move.
    Vec3 old_point, new_point;
};

// The shoelace area of the points in the plane's (x, y), each term about the first point: about
// the origin, the terms of a loop far out cancel to nothing.
double signed_area(const std::vector<Vec2>& p) {
    double twice = 0.0;
    // The modulo closes the loop from the last point to the first. The unit square (0,0), (1,0),
    // (1,1), (0,1) gives terms 0, 1, 1, 0 and so an area of 1; walked the other way it gives -1.
    for (std::size_t i = 0; i < p.size(); ++i) twice += (p[i] - p[0]).cross(p[(i + 1) % p.size()] - p[0]);
    return twice / 2;
}

double perimeter(const std::vector<Vec2>& p) {
    double length = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) length += (p[(i + 1) % p.size()] - p[i]).norm();
    return length;
}

// Whether a straight-edged planar loop survives the move: its new area, taken with the old area's
// sign, must exceed its perimeter times the linear tolerance. A NaN is a failed query, never a pass.
std::expected<void, OpError> loop_test(const geom::Plane& plane, const std::vector<Corner>& corners, topo::FaceId face,
                                       double linear) {
    std::vector<Vec2> before, after;
    before.reserve(corners.size());
    after.reserve(corners.size());
    for (const Corner& c : corners) {
        // Old and new corners are measured in the same frame, so the signs of the two areas can be
        // compared. Dropping z ignores any movement along the plane's normal.
        const Vec3 o = plane.frame.to_local(c.old_point), n = plane.frame.to_local(c.new_point);
        before.push_back({o.x, o.y});
        after.push_back({n.x, n.y});
    }
    const double a_old = signed_area(before), a_new = signed_area(after), length = perimeter(after);
    // This must come before the comparison below: any comparison with NaN is false, so the loop
    // would pass.
    if (std::isnan(a_old) || std::isnan(a_new) || std::isnan(length))
        return std::unexpected(OpError(geom::GeomError(geom::GeomError::Degenerate{
            geom::GeomKind::surface(geom::SurfaceKind::Plane), "the area or perimeter of a loop is not a number"})));
    // A strip shrunk to 10 by 0.0001 has a perimeter of about 20 and an area of 0.001; with a
    // linear tolerance of 0.001 the left side is 0.02, so it is refused. If the area changes sign,
    // the right side is negative and the loop is refused too.
    if (length * linear >= std::copysign(1.0, a_old) * a_new)
        return std::unexpected(refused(OffsetReason::Vanishes, {forward(face)}));
    return {};
}

// What the rewrite of the faces reads besides the model.
struct Context {
    const Moves& moves;
    const MovedVertices& vertices;
    const MovedEdges& edges;
    // Needs an entry for every edge in edges, since rewritten_loops looks keys up with at().
    const std::map<topo::EdgeId, topo::EdgeKey>& keys;
    math::Meter& meter;
    math::Tolerance tolerance;
};

// The stored use of an edge that moved along a new curve: its pcurve on the face's surface,
// brought within half a period of the old one at the old edge's middle.
std::expected<topo::Curve2Id, OpError> moved_pcurve(topo::Model& model, const geom::Surface& surface,
                                                    const topo::record::Coedge& coedge,
                                                    const topo::record::Edge& old, const NewEdge& moved,
                                                    const Context& c) {
    // The caller must have checked that moved.curve is set. The curve is copied out of the model,
    // which gains a pcurve before this returns.
    const geom::Curve curve = *NORVE_TRY(model.curve(*moved.curve));
    geom::Curve2 pcurve = NORVE_TRY(geom::pcurve_on(curve, moved.t0, moved.t1, surface, c.tolerance, c.meter));
    const geom::Curve2 previous = *NORVE_TRY(model.curve2(coedge.pcurve));
    const auto& range = old.geometry.range();
    const double old_mid = old.geometry.is_degenerate() ? moved.mid : 0.5 * range.lo() + 0.5 * range.hi();
    const geom::SurfacePeriod period = surface.period();
    // Both middles stand for the same place on the edge, so their difference shows how many
    // periods apart the pcurves are. With a u period of 2π, an old middle at u = 6.3 and a new one
    // at 0.1 differ by 6.2, so the new pcurve moves up by one period. Without this, neighbouring
    // uses in the loop could sit a period apart in (u, v).
    const Vec2 shift = math::shift_nearest_uv(previous.point(old_mid) - pcurve.point(moved.mid), period.u, period.v);
    if (shift.x != 0.0 || shift.y != 0.0) pcurve = pcurve.translated(shift);
    return model.add_curve2(std::move(pcurve));
}

// The face's loops with every use of a moved edge rewritten.
std::expected<std::vector<edit::StoredLoop>, OpError> rewritten_loops(topo::Model& model, topo::FaceId face,
                                                                      const topo::record::Face& record,
                                                                      const geom::Surface& surface, double linear,
                                                                      const Context& c) {
    std::vector<edit::StoredLoop> loops;
    loops.reserve(record.loops.size());
    const auto* plane = geom::get_if<geom::Plane>(&surface);
    for (const topo::record::Loop& loop : record.loops) {
        edit::StoredLoop uses;
        uses.reserve(loop.coedges.size());
        std::vector<Corner> corners;
        // Stays true only while each edge seen so far is a line on a planar face; once false it
        // skips the remaining curve lookups and the area test.
        bool straight = plane != nullptr;
        for (const topo::record::Coedge& coedge : loop.coedges) {
            const topo::record::Edge old = *NORVE_TRY(model.edge(coedge.edge));
            // The vertex at which the loop enters this edge: a use against the edge enters at its
            // end. Taking one vertex per use lists each corner of the loop once, in order.
            const topo::VertexId first = coedge.orientation == topo::Orientation::Forward ? old.start : old.end;
            const Vec3 old_point = NORVE_TRY(model.vertex(first))->point;
            auto moved_point = c.vertices.find(first);
            corners.push_back({old_point, moved_point != c.vertices.end() ? moved_point->second : old_point});
            auto moved = c.edges.find(coedge.edge);
            if (moved == c.edges.end()) {
                // An edge that did not move keeps its id, pcurve and orientation, even when other
                // edges of the loop are rewritten.
                uses.push_back({topo::EdgeKey::Kept{coedge.edge}, coedge.pcurve, coedge.orientation});
                if (straight) {
                    // A degenerate edge has no curve, so it too rules out the straight-edge test.
                    const topo::CurveId* curve = old.geometry.curve();
                    straight = curve && geom::holds<geom::Line>(*NORVE_TRY(model.curve(*curve)));
                }
                continue;
            }
            // rewrite_of has already made a key for each moved edge, so this lookup finds one.
            const topo::EdgeKey key = c.keys.at(coedge.edge);
            if (!moved->second.curve) {
                // With no curve to project, a degenerate edge keeps its old pcurve and only its
                // key changes.
                uses.push_back({key, coedge.pcurve, coedge.orientation});
                straight = false;
                continue;
            }
            if (straight) straight = geom::holds<geom::Line>(*NORVE_TRY(model.curve(*moved->second.curve)));
            const topo::Curve2Id pcurve = NORVE_TRY(moved_pcurve(model, surface, coedge, old, moved->second, c));
            // When the new curve runs against the old edge, the use flips as well, so the loop is
            // still walked in the same direction.
            const topo::Orientation orientation =
                moved->second.reversed ? topo::reversed(coedge.orientation) : coedge.orientation;
            uses.push_back({key, pcurve, orientation});
        }
        // Two corners or fewer enclose no area between straight edges, so the test would have
        // nothing to measure.
        if (straight && corners.size() > 2) NORVE_TRY(loop_test(*plane, corners, face, linear));
        loops.push_back(std::move(uses));
    }
    return loops;
}

bool uses_a_moved_edge(const topo::record::Face& face, const MovedEdges& edges) {
    for (const topo::record::Loop& loop : face.loops)
        for (const topo::record::Coedge& coedge : loop.coedges)
            if (edges.contains(coedge.edge)) return true;
    return false;
}

}  // namespace

std::expected<edit::Rewrite, OpError> rewrite_of(topo::Model& model, const std::vector<topo::FaceId>& faces,
                                                 const Moves& moves, const MovedVertices& vertices,
                                                 const MovedEdges& edges, math::Meter& meter, double linear,
                                                 double angular) {
    edit::Rewrite rewrite;
    std::map<topo::VertexId, topo::VertexKey> vertex_keys;
    for (const auto& [vertex, point] : vertices) {
        const topo::record::Vertex* record = NORVE_TRY(model.vertex(vertex));
        // The slot is the vector's size before the push, so it is the index the new spec will
        // have. The key, the parent entry and the spec must all refer to this same index.
        const std::size_t slot = rewrite.vertices.size();
        vertex_keys.emplace(vertex, topo::VertexKey::Spec{slot});
        rewrite.vertex_parents.emplace(slot, vertex);
        rewrite.vertices.push_back(topo::VertexSpec::New{point, record->tolerance});
    }
    // Edges can join a moved vertex to one that stays, so a vertex without a new spec is referred
    // to by its existing id.
    const auto key_of = [&](topo::VertexId v) -> topo::VertexKey {
        auto it = vertex_keys.find(v);
        return it != vertex_keys.end() ? it->second : topo::VertexKey(topo::VertexKey::Kept{v});
    };
    std::map<topo::EdgeId, topo::EdgeKey> edge_keys;
    for (const auto& [edge, moved] : edges) {
        const topo::record::Edge* record = NORVE_TRY(model.edge(edge));
        // Taken before emplace_back for the same reason as the vertex slot: the size now is the
        // index of the spec added below.
        edge_keys.emplace(edge, topo::EdgeKey::Spec{rewrite.edges.size()});
        const auto range = math::Interval::make(moved.t0, moved.t1);
        if (!range) return std::unexpected(OpError::not_found("a finite, increasing range"));
        topo::record::EdgeGeometry geometry = moved.curve
                                                  ? topo::record::EdgeGeometry(topo::record::EdgeGeometry::Curve{*moved.curve, *range})
                                                  : topo::record::EdgeGeometry(topo::record::EdgeGeometry::Degenerate{*range});
        // moved.start is the vertex at t0, which for a reversed edge is the old edge's end; the
        // ends must come from moved and not from the stored record.
        rewrite.edges.emplace_back(topo::EdgeSpec::New{geometry, key_of(moved.start), key_of(moved.end), record->tolerance},
                                   edge);
    }
    std::map<topo::FaceId, topo::SurfaceId> added;
    // Each moved surface is added once here, and the face loop below only refers to its id.
    for (const auto& [face, surface] : moves.surfaces) added.emplace(face, model.add_surface(surface));

    const Context context{moves, vertices, edges, edge_keys, meter, math::Tolerance{linear, angular}};
    for (topo::FaceId face : faces) {
        // Copied, as is the surface below, because rewritten_loops adds pcurves to the model while
        // both are still being read.
        const topo::record::Face record = *NORVE_TRY(model.face(face));
        if (!uses_a_moved_edge(record, edges)) continue;
        const auto moving = added.find(face);
        NORVE_TRY(meter.tick());
        const geom::Surface own = *NORVE_TRY(model.surface(record.surface));
        const geom::Surface& surface = moving != added.end() ? moves.surfaces.at(face) : own;
        std::vector<edit::StoredLoop> loops = NORVE_TRY(rewritten_loops(model, face, record, surface, linear, context));
        rewrite.loops.emplace(face, std::move(loops));
        // Only a moving face gets a surface entry; a face that stays but borders a moved edge gets
        // new loops alone.
        if (moving != added.end()) rewrite.surfaces.emplace(face, moving->second);
    }
    return rewrite;
}

}  // namespace norve::ops::offset
