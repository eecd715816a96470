// ops/query/distance/pairs.cpp
#include "ops/query/distance/pairs.h"

#include <algorithm>
#include <array>
#include <utility>

#include "geom/extrema/curve_curve.h"
#include "geom/extrema/order.h"
#include "geom/extrema/curve_surface/curve_surface.h"
#include "geom/extrema/surface_surface/surface_surface.h"
#include "geom/intersect/surfaces/intersect_surfaces.h"
#include "geom/surface.h"
#include "ops/geometry_error.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::query::distance {
namespace {

using platform::Vec2;
using platform::Vec3;

// Appends the candidates `generate` puts into a fresh list, each swapped.
template <class Generate>
std::expected<void, OpError> swapped_into(std::vector<Candidate>& out, Generate&& generate) {
    // A separate list confines the exchange to the new entries; what `out` already holds has its
    // ends in place. When `generate` fails, `out` is left untouched.
    std::vector<Candidate> fresh;
    NORVE_TRY(generate(fresh));
    for (const Candidate& c : fresh) out.push_back(c.swapped());
    return {};
}

// The looser of the two entities' own tolerances becomes the linear one: an edge at 1e-6 against a
// face at 1e-4 is solved at 1e-4.
math::Tolerance pair_tolerance(const topo::Model& model, double a, double b) {
    return {platform::larger(a, b), model.precision().angular_tolerance};
}

// Placed by the polygons near the point: a face's side index costs more than the few points placed.
bool in_face(const check::FaceDomain& domain, Vec2 uv) {
    // Whatever is not `Outside` is kept, so a foot on the face's boundary counts. The same place
    // may then also be found through the boundary edge, a repeat that `choose` tolerates.
    return domain.side_by_polygons(uv).side != check::DomainSide::Outside;
}

// An edge with a curve: its record, the curve and the curve's period.
struct CurveEdge {
    const topo::record::Edge* record = nullptr;
    topo::Held<geom::Curve> curve;  // a copy of the edge's curve
    double period = 0.0;

    // The solver may report a parameter one period away from the edge's range. On the range [5, 7]
    // with period 2π, t = 0.5 is moved to about 6.783 and kept, while t = 4 gives about 10.283 and
    // -2.283 and is dropped.
    std::optional<double> in_range(double t) const { return distance::in_range(t, record->geometry.range(), period); }
};

// The edge must have a curve, because the reference is followed unchecked; callers rule out
// degenerate edges first. The result points at `record` without owning it, so the record has to
// outlive it.
std::expected<CurveEdge, OpError> curve_edge(const topo::Model& model, const topo::record::Edge* record) {
    topo::Held<geom::Curve> curve = NORVE_TRY(model.curve(*record->geometry.curve()));
    const double period = check::curve_period(*curve);
    return CurveEdge{record, std::move(curve), period};
}

// The foot names the vertex, not the edge it was reached from, which gives it the lowest rank in
// `choose`. A vertex has no parameter, so that field stays empty.
Foot vertex_record_foot(topo::VertexId id, const topo::record::Vertex& vertex) {
    return {topo::Shape(topo::Vertex{id}), vertex.point, {}};
}

// The start and end vertices of an edge as feet.
std::expected<std::array<Foot, 2>, OpError> end_feet(const topo::Model& model, const topo::record::Edge& edge) {
    // When an edge starts and ends at the same vertex, the foot appears twice. The repeated
    // candidates have equal points and distances, so they change neither the choice nor its
    // uniqueness.
    const topo::record::Vertex* start = NORVE_TRY(model.vertex(edge.start));
    const topo::record::Vertex* end = NORVE_TRY(model.vertex(edge.end));
    return std::array<Foot, 2>{vertex_record_foot(edge.start, *start), vertex_record_foot(edge.end, *end)};
}

}  // namespace

namespace {

// The candidates of the curves' extrema of edges a and b (s on a, t on b) whose parameters lie in
// the edges' ranges.
std::expected<void, OpError> extrema_candidates(const topo::Model& model, topo::EdgeId a, topo::EdgeId b,
                                                const geom::Extrema& extrema, std::vector<Candidate>& out) {
    // Both edges need curves here. That holds because `solve_edges` leaves the extrema unset when
    // either edge is degenerate, and `edge_edge` calls this only when they are set.
    const CurveEdge ca = NORVE_TRY(curve_edge(model, NORVE_TRY(model.edge(a))));
    const CurveEdge cb = NORVE_TRY(curve_edge(model, NORVE_TRY(model.edge(b))));
    const topo::Shape sa(topo::Edge{a}), sb(topo::Edge{b});
    for (const auto* list : {&extrema.isolated, &extrema.continua}) {
        // The flag travels with the candidate to `choose`, where a member of a continuum near the
        // minimum makes the answer not unique.
        const bool family = list == &extrema.continua;
        for (const geom::ExtremumPair& pair : *list) {
            const std::optional<double> s = ca.in_range(pair.s);
            const std::optional<double> t = cb.in_range(pair.t);
            // An extremum outside either range lies on a curve but not on its edge. Where that
            // rules out the closest approach, the minimum involves an end vertex, which the end
            // candidates cover. The shifted parameters are stored, so they fit the edges' ranges.
            if (s && t) out.push_back({{sa, pair.p, *s}, {sb, pair.q, *t}, pair.distance, family});
        }
    }
    return {};
}

// The pair solved in the order asked (a's ends on b, then b's on a, then the curves' extrema), so
// that a failure is the one the pair gives, and filed as (b, a) when `flipped`: the extrema are then
// those of (b, a), which `extrema_curve_curve` swaps into those of (a, b).
std::expected<Query::SolvedEdges, OpError> solve_edges(Query& query, topo::EdgeId a, topo::EdgeId b, bool flipped) {
    const topo::Model& model = query.model();
    const topo::record::Edge* ea = NORVE_TRY(model.edge(a));
    const topo::record::Edge* eb = NORVE_TRY(model.edge(b));
    const std::array<Foot, 2> a_ends = NORVE_TRY(end_feet(model, *ea));
    const std::array<Foot, 2> b_ends = NORVE_TRY(end_feet(model, *eb));
    // `edge_candidates` puts the foot's end in `a`, so `a_on_b` holds pairs with a first and
    // `b_on_a` pairs with b first. One of the two must be exchanged before filing, and which one
    // depends on `flipped`.
    std::vector<Candidate> a_on_b, b_on_a;
    for (const Foot& foot : a_ends) NORVE_TRY(edge_candidates(query, foot, b, a_on_b));
    for (const Foot& foot : b_ends) NORVE_TRY(edge_candidates(query, foot, a, b_on_a));
    Query::SolvedEdges solved;
    // The list of the edge filed first goes in as it is and the other is exchanged, so both end up
    // with the first edge's end in `a`. The first list is moved from and must not be read
    // afterwards.
    const auto file = [&](std::vector<Candidate>& first, std::vector<Candidate>& second) {
        solved.ends_first = std::move(first);
        solved.ends_second.reserve(second.size());
        for (const Candidate& c : second) solved.ends_second.push_back(c.swapped());
    };
    flipped ? file(b_on_a, a_on_b) : file(a_on_b, b_on_a);
    // Without a curve on both sides there are no extrema to solve, and the end candidates are all
    // that the pair gives.
    if (ea->geometry.is_degenerate() || eb->geometry.is_degenerate()) return solved;

    const CurveEdge ca = NORVE_TRY(curve_edge(model, ea));
    const CurveEdge cb = NORVE_TRY(curve_edge(model, eb));
    const math::Tolerance tolerance = pair_tolerance(model, ea->tolerance, eb->tolerance);
    // The arguments follow the filing order, because the stored extrema must have s on the edge
    // filed first. The error below still names the edges in the order asked.
    auto extrema = flipped ? geom::extrema_curve_curve(*cb.curve, *ca.curve, query.meter(), tolerance)
                           : geom::extrema_curve_curve(*ca.curve, *cb.curve, query.meter(), tolerance);
    if (!extrema) return std::unexpected(geometry_error(std::move(extrema.error()), topo::Edge{a}, topo::Edge{b}));
    solved.extrema = *std::move(extrema);
    return solved;
}

void append_swapped(const std::vector<Candidate>& from, std::vector<Candidate>& out) {
    for (const Candidate& c : from) out.push_back(c.swapped());
}

}  // namespace

// Whichever way the pair is filed, `out` receives the same sequence: a's ends on b, b's ends on a,
// then the extrema, with a's end in `a`. The filed extrema are those of the whole curves, so the
// edges' ranges are applied again on each visit.
std::expected<void, OpError> edge_edge(Query& query, topo::EdgeId a, topo::EdgeId b, std::vector<Candidate>& out) {
    const topo::Model& model = query.model();
    const topo::record::Edge* ea = NORVE_TRY(model.edge(a));
    const topo::record::Edge* eb = NORVE_TRY(model.edge(b));
    // The order of the curves' keys; a degenerate edge has no curve and keeps the order asked. A
    // curve that does not resolve is the solve's to report, in its own order.
    bool flipped = false;
    if (!ea->geometry.is_degenerate() && !eb->geometry.is_degenerate()) {
        const auto curve_a = model.curve(*ea->geometry.curve());
        const auto curve_b = model.curve(*eb->geometry.curve());
        if (!curve_a || !curve_b) {
            NORVE_TRY(solve_edges(query, a, b, false));
            throw InternalFault("an edge pair was solved with a curve that does not resolve");
        }
        // With different keys, (a, b) and (b, a) meet in one entry. With equal keys neither
        // comparison holds, so both askings stay unflipped and are filed and solved separately.
        flipped = geom::extrema::order::key(**curve_b) < geom::extrema::order::key(**curve_a);
    }
    const std::pair<topo::EdgeId, topo::EdgeId> filed = flipped ? std::pair{b, a} : std::pair{a, b};
    auto& solved = query.solved_edges();
    auto found = solved.find(filed);
    // A failed solve returns before the insertion, so only completed pairs are filed. A later
    // visit finds the entry and runs no solver.
    if (found == solved.end()) found = solved.emplace(filed, NORVE_TRY(solve_edges(query, a, b, flipped))).first;
    const Query::SolvedEdges& held = found->second;
    if (!flipped) {
        out.insert(out.end(), held.ends_first.begin(), held.ends_first.end());
        out.insert(out.end(), held.ends_second.begin(), held.ends_second.end());
        if (held.extrema) NORVE_TRY(extrema_candidates(model, a, b, *held.extrema, out));
    } else {
        // The entry is filed as (b, a), so a's vertices are in `ends_second`. Taking that list
        // first keeps the sequence of the unflipped branch, and the exchange brings a's end back
        // into `a`.
        append_swapped(held.ends_second, out);
        append_swapped(held.ends_first, out);
        if (held.extrema) NORVE_TRY(extrema_candidates(model, a, b, geom::swapped(*held.extrema), out));
    }
    return {};
}

std::expected<void, OpError> edge_face(Query& query, topo::EdgeId edge, topo::Face face, std::vector<Candidate>& out) {
    const topo::Model& model = query.model();
    const topo::record::Edge* e = NORVE_TRY(model.edge(edge));
    const std::array<Foot, 2> ends = NORVE_TRY(end_feet(model, *e));
    // The end vertices go first: they cover a minimum at an end of the edge, and their candidates
    // can lower the reach before the boundary edges are tried.
    for (const Foot& foot : ends) NORVE_TRY(face_candidates(query, foot, face, out));
    const std::vector<topo::EdgeId> face_boundary = NORVE_TRY(face_edges(model, face.id));
    // Starting from 0 offers the caller's earlier entries as well as those of the two ends. The
    // reach follows the least distance, so an entry offered twice changes nothing.
    std::size_t offered = 0;
    for (const topo::EdgeId other : face_boundary) {
        query.offer(out, offered);
        offered = out.size();
        // The offer above must come before this test, so that a near pair from one boundary edge
        // can rule out the next. With a least distance of 2 and a tolerance of 1e-6, an edge whose
        // box lies 3 away is skipped.
        if (query.beyond(query.edge_box(edge), query.edge_box(other)) || query.edges_apart(edge, other)) continue;
        NORVE_TRY(edge_edge(query, edge, other, out));
    }
    if (e->geometry.is_degenerate()) return {};

    const topo::record::Face* f = NORVE_TRY(model.face(face.id));
    const CurveEdge ce = NORVE_TRY(curve_edge(model, e));
    const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(f->surface));
    const check::FaceDomain* domain = NORVE_TRY(query.domain(face.id));
    const topo::Shape se(topo::Edge{edge});
    auto extrema = geom::extrema_curve_surface(*ce.curve, *surface, query.meter(),
                                               pair_tolerance(model, e->tolerance, f->tolerance));
    if (!extrema) return std::unexpected(geometry_error(std::move(extrema.error()), se, topo::Face{face.id}));
    const topo::Shape sf(face);
    for (const auto* list : {&extrema->isolated, &extrema->continua}) {
        const bool family = list == &extrema->continua;
        for (const geom::CurveSurfacePair& pair : *list) {
            const std::optional<double> t = ce.in_range(pair.t);
            // The extrema are those of the whole curve and the whole surface, so a pair counts
            // only when it lies on the edge and within the trimmed face. Minima at the edge's ends
            // or on the face's boundary were collected above.
            if (t && in_face(*domain, pair.uv))
                out.push_back({{se, pair.curve_point, *t}, {sf, pair.surface_point, pair.uv}, pair.distance, family});
        }
    }
    return {};
}

namespace {

// The overlap of two boxes, each grown by `tol` on every side.
math::Aabb overlap(const math::Aabb& a, const math::Aabb& b, double tol) {
    // Say one box spans 0 to 1 in x and the other 1.0005 to 2, with `tol` 0.001: the result spans
    // 0.9995 to 1.001. Without the growth it would be inverted. The caller admits only boxes
    // within `tol` of each other, so the growth is enough.
    return {{std::max(a.min.x, b.min.x) - tol, std::max(a.min.y, b.min.y) - tol, std::max(a.min.z, b.min.z) - tol},
            {std::min(a.max.x, b.max.x) + tol, std::min(a.max.y, b.max.y) + tol, std::min(a.max.z, b.max.z) + tol}};
}

// The points of a section that stand for it: every meeting point, then the point at parameter 0
// of every closed section curve.
std::vector<Vec3> section_samples(const geom::SurfaceIntersection& section) {
    // One point is enough for a closed curve that runs wholly inside both faces. A curve that
    // leaves a face crosses one of its edges, and that crossing is found by `edge_face`. A section
    // of another form than `Curves` gives no samples.
    std::vector<Vec3> samples;
    const auto* curves = section.get_if<geom::SurfaceIntersection::Curves>();
    if (!curves) return samples;
    for (const geom::MeetPoint& p : curves->points) samples.push_back(p.point);
    for (const geom::MeetCurve& c : curves->curves)
        if (check::curve_period(c.curve) > 0) samples.push_back(c.curve.point(0.0));
    return samples;
}

struct FaceGeometry {
    const topo::record::Face* record = nullptr;
    topo::Held<geom::Surface> surface;
    // Not owned: the domain belongs to the query. `face_face` keeps the first face's pointer while
    // it asks for the second's domain, so a domain already handed out must stay where it is.
    const check::FaceDomain* domain = nullptr;
};

std::expected<FaceGeometry, OpError> face_geometry(Query& query, topo::FaceId face) {
    const topo::record::Face* record = NORVE_TRY(query.model().face(face));
    topo::Held<geom::Surface> surface = NORVE_TRY(query.model().surface(record->surface));
    const check::FaceDomain* domain = NORVE_TRY(query.domain(face));
    return FaceGeometry{record, std::move(surface), domain};
}

// The points where the two faces cut each other, at distance 0, when their boxes lie within tol.
std::expected<void, OpError> section_points(Query& query, topo::Face a, topo::Face b, const FaceGeometry& fa,
                                            const FaceGeometry& fb, const math::Tolerance& tolerance,
                                            std::vector<Candidate>& out) {
    const auto& box_a = fa.domain->bounds();
    const auto& box_b = fb.domain->bounds();
    // The comparison is negated so that a NaN distance between the boxes also skips the section. A
    // face without a box is skipped as well, since there is nothing to bound the intersection
    // with.
    if (!box_a || !box_b || !(box_a->distance(*box_b) <= tolerance.linear)) return {};
    auto section = geom::intersect::intersect_surfaces(*fa.surface, *fb.surface,
                                                       overlap(*box_a, *box_b, tolerance.linear), query.meter(),
                                                       tolerance);
    if (!section)
        return std::unexpected(section_error(std::move(section.error()), topo::Face{a.id}, fa.surface->geom_kind(),
                                             topo::Face{b.id}, fb.surface->geom_kind()));
    for (const Vec3 p : section_samples(*section)) {
        auto on_a = fa.surface->project(p);
        auto on_b = fb.surface->project(p);
        // The section belongs to the untrimmed surfaces, so a sample has to fall within both
        // faces. One that does not project onto a surface is passed over rather than failing the
        // query.
        if (!on_a || !on_b || !in_face(*fa.domain, on_a->uv) || !in_face(*fb.domain, on_b->uv)) continue;
        // Both ends take the sample itself instead of its two projections, so the points agree
        // exactly with the distance of 0.
        out.push_back({{topo::Shape(a), p, on_a->uv}, {topo::Shape(b), p, on_b->uv}, 0.0, false});
    }
    return {};
}

}  // namespace

// The minimum is sought in four places in turn: a's edges against b, b's edges against a, the
// critical pairs of the two surfaces, and the points where the faces cut. The edge passes cover
// minima on a boundary, the last two those inside both faces.
std::expected<void, OpError> face_face(Query& query, topo::Face a, topo::Face b, std::vector<Candidate>& out) {
    const topo::Model& model = query.model();
    // An edge whose box lies beyond the reach of the other face's box gives nothing that matters.
    const std::vector<topo::EdgeId> a_edges = NORVE_TRY(face_edges(model, a.id));
    std::size_t offered = 0;
    for (const topo::EdgeId edge : a_edges) {
        query.offer(out, offered);
        offered = out.size();
        if (query.beyond(query.edge_box(edge), query.face_box(b.id))) continue;
        NORVE_TRY(edge_face(query, edge, b, out));
    }
    const std::vector<topo::EdgeId> b_edges = NORVE_TRY(face_edges(model, b.id));
    // `edge_face` puts the edge's end first, which here belongs to b, so the pass runs into a
    // fresh list that is exchanged at the end. Offering from that list is sound because an
    // exchange leaves the distance as it is.
    NORVE_TRY(swapped_into(out, [&](std::vector<Candidate>& fresh) -> std::expected<void, OpError> {
        std::size_t offered_b = 0;
        for (const topo::EdgeId edge : b_edges) {
            query.offer(fresh, offered_b);
            offered_b = fresh.size();
            if (query.beyond(query.edge_box(edge), query.face_box(a.id))) continue;
            NORVE_TRY(edge_face(query, edge, a, fresh));
        }
        return {};
    }));

    const FaceGeometry fa = NORVE_TRY(face_geometry(query, a.id));
    const FaceGeometry fb = NORVE_TRY(face_geometry(query, b.id));
    const math::Tolerance tolerance = pair_tolerance(model, fa.record->tolerance, fb.record->tolerance);
    auto extrema = geom::extrema_surface_surface(*fa.surface, *fb.surface, query.meter(), tolerance);
    if (!extrema) return std::unexpected(geometry_error(std::move(extrema.error()), topo::Face{a.id}, topo::Face{b.id}));
    for (const auto* list : {&extrema->isolated, &extrema->continua}) {
        const bool family = list == &extrema->continua;
        // Both feet have to lie in their faces; a surface pair with one foot outside its face says
        // nothing about the distance between the faces.
        for (const geom::SurfacePair& pair : *list)
            if (in_face(*fa.domain, pair.uv_a) && in_face(*fb.domain, pair.uv_b))
                out.push_back({{topo::Shape(a), pair.point_a, pair.uv_a}, {topo::Shape(b), pair.point_b, pair.uv_b},
                               pair.distance, family});
    }
    return section_points(query, a, b, fa, fb, tolerance, out);
}

std::expected<void, OpError> entity_vs(Query& query, const Entity& a, const Entity& b, std::vector<Candidate>& out) {
    const auto* edge_a = std::get_if<topo::EdgeId>(&a);
    const auto* edge_b = std::get_if<topo::EdgeId>(&b);
    if (edge_a && edge_b) return edge_edge(query, *edge_a, *edge_b, out);
    if (edge_a) return edge_face(query, *edge_a, std::get<topo::Face>(b), out);
    // `edge_face` takes the edge as its first operand, so a face against an edge is solved the
    // other way round and its candidates are exchanged.
    if (edge_b)
        return swapped_into(out, [&](std::vector<Candidate>& fresh) {
            return edge_face(query, *edge_b, std::get<topo::Face>(a), fresh);
        });
    return face_face(query, std::get<topo::Face>(a), std::get<topo::Face>(b), out);
}

}  // namespace norve::ops::query::distance
