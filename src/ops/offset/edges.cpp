// ops/offset/edges.cpp
#include "ops/offset/edges.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "geom/intersect/surfaces/intersect_surfaces.h"
#include "math/periodic.h"
#include "ops/offset/refusal.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::offset {

using platform::Vec3;

// Finds the new curve and parameter range of each edge that has a moved end vertex. moved_edges
// walks the body's edges, gathers what one edge needs into an EdgeAt and hands it to moved_edge.
// That either slides a straight edge directly or collects candidate curves, takes the one nearest
// both new ends, and fits a range and a middle parameter on it. Where a surface has moved and no
// carried curve exists, the candidates come from intersecting the moved surfaces. The first
// failure ends the walk with an OpError, and curves added for earlier edges are not removed here.
OpError vanishes(topo::EdgeId edge) { return refused(OffsetReason::Vanishes, {forward(edge)}); }

namespace {

OpError not_a_range() { return OpError::not_found("a finite, increasing range"); }

// NaN and infinity fail the first two tests, and an empty range with t0 == t1 fails the last.
bool finite_increasing(double t0, double t1) { return std::isfinite(t0) && std::isfinite(t1) && t0 < t1; }

// The period of a closed curve: 2π for conics, a periodic NURBS curve's own.
std::optional<double> period_of(const geom::Curve& curve) {
    if (geom::holds<geom::Circle>(curve) || geom::holds<geom::Ellipse>(curve)) return math::kTwoPi;
    if (const auto* nurbs = geom::get_if<geom::nurbs::NurbsCurve>(&curve)) return nurbs->period();
    return std::nullopt;
}

// What one edge reads while its new geometry is found.
struct EdgeAt {
    topo::EdgeId id;
    topo::record::Edge record;  // a copy: the model grows while the edge is moved
    // Points into the BodyView that moved_edges walks, so an EdgeAt must not outlive that view.
    const std::vector<edit::UseAt>* uses = nullptr;
    geom::Curve old;
    Vec3 start, end;  // the new end points
    // Set by moved_edge once the edge is known to have a curve; straight, nearest and range_on all
    // read it.
    double tol = 0.0;
    double old_mid = 0.0;

    // The refusal when no curve passes near both new ends.
    OpError missed(const Moves& moves) const {
        // A gap is a relation between two faces, so it is asked only when the edge has exactly two
        // uses.
        if (uses->size() == 2 && moves.gap_between((*uses)[0].face, (*uses)[1].face))
            return refused(OffsetReason::Gap, {forward(id)});
        return vanishes(id);
    }
};

std::expected<NewEdge, OpError> straight(topo::Model& model, const EdgeAt& e, const geom::Line& line, bool moves) {
    const Vec3 u = line.direction;
    // The length is signed along the old direction, so an edge whose ends have passed each other
    // gives a negative value, and the next test refuses it together with one that is too short.
    const double length = (e.end - e.start).dot(u);
    if (e.tol >= length) return std::unexpected(vanishes(e.id));
    NewEdge out{std::nullopt, 0.0, length, e.record.start, e.record.end, length / 2, false};
    if (moves) {
        // Tested before add_curve, so a refused range leaves no curve behind in the model.
        if (!finite_increasing(out.t0, out.t1)) return std::unexpected(not_a_range());
        out.curve = model.add_curve(geom::Line{e.start, u});
        return out;
    }
    // The line itself stays, so only the range slides along it. With the origin at x = 0,
    // direction +x and new ends at x = 2 and x = 7, length is 5, the range becomes (2, 7) and mid
    // becomes 4.5.
    const double a = (e.start - line.origin).dot(u);
    out.t0 = a;
    out.t1 = a + length;
    out.mid = a + length / 2;
    if (!finite_increasing(out.t0, out.t1)) return std::unexpected(not_a_range());
    out.curve = *e.record.geometry.curve();
    return out;
}

// The crossing curves where the edge's two faces meet once moved, near the edge.
std::expected<std::vector<geom::Curve>, OpError> sections(const topo::Model& model, const EdgeAt& e,
                                                          const Moves& moves, math::Meter& meter, double linear,
                                                          double angular) {
    if (e.uses->size() != 2) return std::unexpected(OpError::not_found("an edge used by two faces"));
    const topo::FaceId a = (*e.uses)[0].face, b = (*e.uses)[1].face;
    const geom::Surface s_a = NORVE_TRY(moves.surface_of(model, a));
    geom::Surface s_b = s_a;
    if (b != a) {
        s_b = NORVE_TRY(moves.surface_of(model, b));
    } else {
        // Both uses lie on one face, so the edge is a seam and there is no second surface to
        // intersect. A plane through the old seam takes that place; it is built from the stored
        // surface, because e.old lies on that one and not on the moved one.
        const topo::record::Face* face = NORVE_TRY(model.face(a));
        const topo::Held<geom::Surface> own = NORVE_TRY(model.surface(face->surface));
        const auto& range = e.record.geometry.range();
        auto plane = seam_plane(*own, e.old, e.old.point(0.5 * range.lo() + 0.5 * range.hi()), linear, angular);
        if (!plane)
            return std::unexpected(no_closed_form(forward(a), own->geom_kind(), forward(e.id), own->geom_kind()));
        s_b = std::move(*plane);
    }
    if (lacks_closed_form(s_a))
        return std::unexpected(no_closed_form(forward(a), s_a.geom_kind(), forward(e.id), s_a.geom_kind()));
    if (lacks_closed_form(s_b))
        return std::unexpected(no_closed_form(forward(b), s_b.geom_kind(), forward(e.id), s_b.geom_kind()));
    const auto& range = e.record.geometry.range();
    math::Aabb box{e.start, e.start};
    if (auto bounds = e.old.bounds(range.lo(), range.hi())) box = *bounds;
    box = box.united({e.start, e.start}).united({e.end, e.end});
    // The margin leaves room for the new curve to lie away from the old one. With new ends 10
    // apart and a distance of -3, the box grows by 10 + 6 = 16.
    box = box.inflated((e.end - e.start).norm() + 2 * std::fabs(moves.distance));
    const geom::SurfaceIntersection meet =
        NORVE_TRY(geom::intersect::intersect_surfaces(s_a, s_b, box, meter, math::Tolerance{linear, angular}));
    std::vector<geom::Curve> crossing;
    const auto* curves = meet.get_if<geom::SurfaceIntersection::Curves>();
    // An empty list is not an error here: nearest then finds nothing, and missed chooses between a
    // gap and a vanished edge.
    if (!curves) return crossing;
    bool tangent = false;
    for (const geom::MeetCurve& c : curves->curves) {
        if (c.kind == geom::MeetKind::Crossing)
            crossing.push_back(c.curve);
        else
            tangent = true;
    }
    // Faces that only touch give no curve to follow, which is reported apart from faces that do
    // not meet at all. A tangent curve beside a crossing one is just left out.
    if (crossing.empty() && tangent)
        return std::unexpected(no_closed_form(forward(a), s_a.geom_kind(), forward(b), s_b.geom_kind()));
    return crossing;
}

// The candidate passing nearest both new ends within the edge's tolerance (the first of equals),
// with the parameters of the two ends on it.
struct Chosen {
    std::size_t index = 0;
    double at_start = 0.0, at_end = 0.0;
};

std::optional<Chosen> nearest(const std::vector<geom::Curve>& candidates, const EdgeAt& e) {
    std::optional<Chosen> best;
    double best_misfit = 0.0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto s = candidates[i].project(e.start);
        const auto t = candidates[i].project(e.end);
        if (!s || !t) continue;
        // The worse end decides: distances of 0.001 and 0.004 give a misfit of 0.004, so a curve
        // that fits one end well cannot win if it misses the other.
        const double misfit = std::fmax(s->distance, t->distance);
        if (!(e.tol >= misfit)) continue;
        if (!best || misfit < best_misfit) {
            best = Chosen{i, s->t, t->t};
            best_misfit = misfit;
        }
    }
    return best;
}

// The range (t0, t1) on the chosen curve, or its refusal.
std::expected<std::pair<double, double>, OpError> range_on(const geom::Curve& curve, const EdgeAt& e, double t0,
                                                           double t1) {
    const std::optional<double> period = period_of(curve);
    if (!period) {
        if (e.tol >= t1 - t0) return std::unexpected(vanishes(e.id));
        if (!finite_increasing(t0, t1)) return std::unexpected(not_a_range());
        return std::pair{t0, t1};
    }
    const double whole = *period;
    if (e.record.start == e.record.end) {
        double hi = t0 + whole;
        while (hi - t0 > whole) hi = std::nextafter(hi, -std::numeric_limits<double>::infinity());
        if (!finite_increasing(t0, hi)) return std::unexpected(not_a_range());
        return std::pair{t0, hi};
    }
    // The forward distance from t0 to t1, wrapped into one period. With t0 = 6, t1 = 0.5 and a
    // period of 2π, fmod gives -5.5, adding the period gives about 0.783, and the range is (6,
    // 6.783).
    double delta = std::fmod(t1 - t0, whole);
    if (delta < 0) delta += whole;
    // A tiny negative delta plus the period can round to exactly the period, which stands for no
    // span at all.
    if (delta >= whole) delta = 0.0;
    // The second test catches ends that have just passed each other: they wrap to almost a whole
    // period instead of to a small negative span.
    if (e.tol >= delta || e.tol >= whole - delta) return std::unexpected(vanishes(e.id));
    if (!finite_increasing(t0, t0 + delta)) return std::unexpected(not_a_range());
    return std::pair{t0, t0 + delta};
}

// The parameter on the chosen curve standing for the old edge's middle: t_m brought into the range.
double mid_on(const geom::Curve& curve, double tm, double t0, double t1) {
    const double middle = 0.5 * t0 + 0.5 * t1;
    if (const std::optional<double> period = period_of(curve)) {
        // The first copy of tm at or after t0. With tm = 0.2, t0 = 6 and a period of 2π the
        // ceiling is 1, giving about 6.483; a copy beyond t1 falls back to the middle of the
        // range.
        const double at = tm + std::ceil((t0 - tm) / *period) * *period;
        return at > t1 ? middle : at;
    }
    return t0 <= tm && tm <= t1 ? tm : middle;
}

std::expected<NewEdge, OpError> moved_edge(topo::Model& model, const Moves& moves, const CarriedEdges& carried,
                                           math::Meter& meter, double linear, double angular, EdgeAt& e) {
    const auto& range = e.record.geometry.range();
    const topo::CurveId* old_id = e.record.geometry.curve();
    // A degenerate edge has no curve to move, so its range, vertices and middle pass through
    // unchanged.
    if (!old_id) return NewEdge{std::nullopt, range.lo(), range.hi(), e.record.start, e.record.end, e.old_mid, false};
    e.old = *NORVE_TRY(model.curve(*old_id));
    const topo::record::Vertex* start = NORVE_TRY(model.vertex(e.record.start));
    const topo::record::Vertex* end = NORVE_TRY(model.vertex(e.record.end));
    e.tol = std::fmax(std::fmax(std::fmax(e.record.tolerance, linear), start->tolerance), end->tolerance);

    bool some_moves = false, all_planes = true;
    for (const edit::UseAt& use : *e.uses) {
        // One moved face is enough to rule out keeping the old curve, while the straight shortcut
        // for a moved edge needs planes on every side.
        some_moves = some_moves || moves.surfaces.contains(use.face);
        const geom::Surface s = NORVE_TRY(moves.surface_of(model, use.face));
        all_planes = all_planes && geom::holds<geom::Plane>(s);
    }
    // This comes before the carried lookup, so a line that qualifies never uses a carried curve.
    if (const auto* line = geom::get_if<geom::Line>(&e.old); line && (!some_moves || all_planes))
        return straight(model, e, *line, some_moves);

    std::vector<geom::Curve> candidates;
    bool kept = false;
    if (auto it = carried.find(e.id); it != carried.end()) {
        candidates.push_back(it->second);
    } else if (!some_moves) {
        candidates.push_back(e.old);
        kept = true;
    } else {
        candidates = NORVE_TRY(sections(model, e, moves, meter, linear, angular));
    }
    const std::optional<Chosen> chosen = nearest(candidates, e);
    if (!chosen) return std::unexpected(e.missed(moves));
    const geom::Curve& curve = candidates[chosen->index];

    const geom::CurveProjection middle = NORVE_TRY(curve.project(e.old.point(e.old_mid)));
    // An intersection curve may run either way, so the tangents at matching middle points are
    // compared; a negative dot product means opposite directions.
    const bool reversed = curve.eval(middle.t).d1.dot(e.old.eval(e.old_mid).d1) < 0;
    // The range must increase along the new curve. If the old start projects to 5 and the old end
    // to 2 on a reversed curve, t0 is 2 and t1 is 5, and the vertices are swapped below to match.
    const double t0 = reversed ? chosen->at_end : chosen->at_start;
    const double t1 = reversed ? chosen->at_start : chosen->at_end;
    const auto [lo, hi] = NORVE_TRY(range_on(curve, e, t0, t1));
    NewEdge out{std::nullopt, lo, hi, e.record.start, e.record.end, mid_on(curve, middle.t, lo, hi), reversed};
    if (reversed && e.record.start != e.record.end) std::swap(out.start, out.end);
    // An unchanged curve keeps its id, so the model gains no duplicate.
    out.curve = kept ? *old_id : model.add_curve(curve);
    return out;
}

// The vertex's moved point, or its stored one when it stays.
std::expected<Vec3, OpError> new_point(const topo::Model& model, const MovedVertices& vertices, topo::VertexId v) {
    if (auto it = vertices.find(v); it != vertices.end()) return it->second;
    const topo::record::Vertex* record = NORVE_TRY(model.vertex(v));
    return record->point;
}

}  // namespace

std::expected<MovedEdges, OpError> moved_edges(topo::Model& model, const edit::BodyView& view, const Moves& moves,
                                               const CarriedEdges& carried, const MovedVertices& vertices,
                                               math::Meter& meter, double linear, double angular) {
    MovedEdges out;
    if (vertices.empty()) return out;
    for (const auto& [id, uses] : view.uses) {
        const topo::record::Edge record = *NORVE_TRY(model.edge(id));
        // Edges with both ends in place are skipped before the tick, so they cost nothing on the
        // meter.
        if (!vertices.contains(record.start) && !vertices.contains(record.end)) continue;
        NORVE_TRY(meter.tick());
        const Vec3 start = NORVE_TRY(new_point(model, vertices, record.start));
        const Vec3 end = NORVE_TRY(new_point(model, vertices, record.end));
        const auto& range = record.geometry.range();
        // The default line and zero tolerance only fill the fields; moved_edge overwrites both
        // before anything reads them.
        EdgeAt e{id, record, &uses, geom::Curve(geom::Line{}), start, end, 0.0, 0.5 * range.lo() + 0.5 * range.hi()};
        const NewEdge made = NORVE_TRY(moved_edge(model, moves, carried, meter, linear, angular, e));
        out.emplace_hint(out.end(), id, made);
    }
    return out;
}

}  // namespace norve::ops::offset
