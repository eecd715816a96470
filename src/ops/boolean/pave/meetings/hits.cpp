// ops/boolean/pave/meetings/hits.cpp: the point meetings' shared rules (finiteness, orders, period wrap,
// end snap), the edge-face hits, and the four kinds of meeting gathered into one record.
#include "ops/boolean/pave/meetings/hits.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include "check/classify/domain/face_domain.h"
#include "geom/implicit.h"
#include "geom/intersect/curve_surface.h"
#include "geom/intersect/curves/intersect_curves.h"
#include "geom/region/side_index.h"
#include "math/boxes/aabb_pairs.h"
#include "ops/boolean/near_coincident.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/geometry_error.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pave {

namespace {

// The records reordered by `less`, stably, each radius moving with its record; the old index of
// each new position.
template <class Record, class Less>
std::vector<std::size_t> sort_with_radii(std::vector<Record>& records, std::vector<double>& radii, Less less) {
    if (records.size() != radii.size()) throw InternalFault("every point meeting has one merge radius");
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&records, &less](std::size_t i, std::size_t j) { return less(records[i], records[j]); });
    std::vector<Record> sorted;
    std::vector<double> sorted_radii;
    sorted.reserve(records.size());
    sorted_radii.reserve(radii.size());
    for (const std::size_t k : order) {
        sorted.push_back(std::move(records[k]));
        sorted_radii.push_back(radii[k]);
    }
    records = std::move(sorted);
    radii = std::move(sorted_radii);
    return order;
}

// Whether the curve of `edge` from `t` to `te` runs within `limit` of `other`'s curve at the seven
// samples between them.
bool runs_along(const EdgeInfo& edge, double t, double te, const EdgeInfo& other, double limit) {
    for (int k = 1; k <= 7; ++k) {
        const platform::Vec3 sample = edge.curve->point(t + (te - t) * k / 8.0);
        const auto foot = other.curve->project(sample);
        if (!foot || !(foot->distance <= limit)) return false;
    }
    return true;
}

// Where an edge that touches a surface at `t` crosses it farther than `radius` from the touch,
// at most one place on each side. A curve meeting the surface at a tangency stays within the
// radius of it over a stretch far longer than the radius (a torus's seam along a pipe whose wall
// touches the torus along the seam's end circle), and the hit search takes that run as one touch
// at its nearest point; yet the signed distance may change sign inside the run, where the edge
// crosses the surface and the two faces' section crosses the edge. Steps double outward from the
// touch until the distance leaves the radius or the range ends; a sign change between two steps
// is bisected. One within the radius of the touch is the touch itself.
std::vector<double> crossings_beside(const EdgeInfo& edge, const geom::Implicit& implicit, double t,
                                     double radius) {
    std::vector<double> found;
    const platform::Vec3 touch = edge.curve->point(t);
    const double speed = edge.curve->eval(t).d1.norm();
    if (!(speed > 0.0) || !std::isfinite(speed) || !(radius > 0.0)) return found;
    const double at_touch = implicit.distance(touch);
    for (const double way : {1.0, -1.0}) {
        double before = t, last = at_touch, step = radius / speed;
        for (int k = 0; k < 64; ++k, step *= 2.0) {
            const double end = way > 0.0 ? edge.range.hi : edge.range.lo;
            const bool past = way > 0.0 ? t + step >= end : t - step <= end;
            const double next = past ? end : t + way * step;
            const double here = implicit.distance(edge.curve->point(next));
            if (!std::isfinite(here)) break;
            if ((here < 0.0) != (last < 0.0)) {
                double lo = before, hi = next;
                for (int b = 0; b < 64 && lo != hi; ++b) {
                    const double mid = 0.5 * lo + 0.5 * hi;
                    if (mid == lo || mid == hi) break;
                    ((implicit.distance(edge.curve->point(mid)) < 0.0) == (last < 0.0) ? lo : hi) = mid;
                }
                const double root = 0.5 * lo + 0.5 * hi;
                if ((edge.curve->point(root) - touch).norm() > radius) found.push_back(root);
                break;
            }
            if (past || !(std::fabs(here) <= radius)) break;
            before = next;
            last = here;
        }
    }
    return found;
}

}  // namespace

topo::Shape forward(topo::FaceId face) { return topo::Shape(topo::Face{face, topo::Orientation::Forward}); }
topo::Shape forward(topo::EdgeId edge) { return topo::Shape(topo::Edge{edge, topo::Orientation::Forward}); }

std::expected<void, OpError> check_finite(std::initializer_list<double> params, platform::Vec3 point,
                                          geom::CurveKind curve, const topo::Shape& a, const topo::Shape& b) {
    const bool finite = std::all_of(params.begin(), params.end(), [](double t) { return std::isfinite(t); }) &&
                        std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
    if (finite) return {};
    const std::string reason = "the meeting of " + a.text() + " and " + b.text() + " is not finite";
    return std::unexpected(
        OpError(Fault{Fault::Geometry{geom::GeomError::Degenerate{geom::GeomKind::curve(curve), reason}}}));
}

std::expected<void, OpError> check_finite(const geom::CurveSurfaceHit& hit, geom::CurveKind curve,
                                          const topo::Shape& edge, const topo::Shape& face) {
    return check_finite({hit.t, hit.uv.x, hit.uv.y}, hit.point, curve, edge, face);
}

double wrapped(const geom::Curve& curve, double t) {
    const double period = check::curve_period(curve);
    if (period == 0.0 || !std::isfinite(t)) return t;
    return wrapped_from(curve.domain().lo, period, t);
}

double wrapped_from(double lo, double period, double t) {
    if (t < lo || t - lo >= period) {
        double r = std::fmod(t - lo, period);
        if (r < 0.0) r += std::fabs(period);
        t = lo + r;
    }
    return t - lo >= period ? lo : t;
}

double closing_end(double last, double first, double period) {
    double limit = last + period;
    while (std::isfinite(limit) && period > 0.0 && limit - last > period)
        limit = std::nextafter(limit, -std::numeric_limits<double>::infinity());
    return std::fmin(first + period, limit);
}

EdgeMeeting snapped(const EdgeInfo& x, const EdgeInfo& y, EdgeMeeting meeting, double radius) {
    struct Candidate {
        const EdgeInfo& edge;
        const EdgeEnd& end;
        double te;
        const EdgeInfo& other;
        bool on_x;
    };
    const Candidate ends[] = {
        {x, x.start, x.range.lo, y, true},
        {x, x.end, x.range.hi, y, true},
        {y, y.start, y.range.lo, x, false},
        {y, y.end, y.range.hi, x, false},
    };
    for (const Candidate& c : ends) {
        if (within(c.end, meeting.point)) return meeting;
        const auto foot = c.other.curve->project(c.end.point);
        if (!foot) continue;
        const std::optional<double> to = c.other.in_range(foot->t);
        const double limit = platform::larger(c.end.tolerance, radius);
        if (!to || !(foot->distance <= limit)) continue;
        if (!runs_along(c.edge, c.on_x ? meeting.t_x : meeting.t_y, c.te, c.other, limit)) continue;
        return c.on_x ? EdgeMeeting{c.te, *to, c.end.point} : EdgeMeeting{*to, c.te, c.end.point};
    }
    return meeting;
}

bool holds(const std::vector<topo::VertexId>& list, topo::VertexId v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

bool bounds_edge(const FaceInfo& face, topo::EdgeId edge) {
    return std::any_of(face.boundary.begin(), face.boundary.end(), [edge](const BoundaryUse& u) { return u.edge == edge; });
}

bool within(const EdgeEnd& end, platform::Vec3 point) { return (point - end.point).norm() <= end.tolerance; }

bool hit_before(const EdgeFaceHit& a, const EdgeFaceHit& b) {
    if (const auto c = a.edge <=> b.edge; c != 0) return c < 0;
    if (const auto c = std::strong_order(a.t, b.t); c != 0) return c < 0;
    return a.face < b.face;
}

std::vector<std::size_t> sort_hits(std::vector<EdgeFaceHit>& hits, std::vector<double>& radii) {
    return sort_with_radii(hits, radii, hit_before);
}

void sort_crossings(std::vector<EdgeEdgeHit>& crossings, std::vector<double>& radii) {
    sort_with_radii(crossings, radii, [](const EdgeEdgeHit& a, const EdgeEdgeHit& b) {
        if (const auto c = a.edge_a <=> b.edge_a; c != 0) return c < 0;
        if (const auto c = std::strong_order(a.t_a, b.t_a); c != 0) return c < 0;
        if (const auto c = a.edge_b <=> b.edge_b; c != 0) return c < 0;
        return std::strong_order(a.t_b, b.t_b) < 0;
    });
}

void sort_section_crossings(std::vector<SectionCrossing>& crossings, std::vector<double>& radii) {
    sort_with_radii(crossings, radii, [](const SectionCrossing& a, const SectionCrossing& b) {
        if (const auto c = std::tie(a.pair, a.curves[0], a.curves[1]) <=> std::tie(b.pair, b.curves[0], b.curves[1]);
            c != 0)
            return c < 0;
        return std::strong_order(a.params[0], b.params[0]) < 0;
    });
}

void sort_triple_points(std::vector<TriplePoint>& points, std::vector<double>& radii) {
    sort_with_radii(points, radii, [](const TriplePoint& a, const TriplePoint& b) {
        if (const auto c = std::tie(a.pair, a.curve) <=> std::tie(b.pair, b.curve); c != 0) return c < 0;
        if (const auto c = a.face <=> b.face; c != 0) return c < 0;
        return std::strong_order(a.t, b.t) < 0;
    });
}

double band_of(const EdgeInfo& edge) { return edge.curve->kind() == geom::CurveKind::Line ? 1.0 : kBand; }

std::optional<BandEdge> band_edge(const Operands& operands, const FaceInfo& face, platform::Vec3 point) {
    const auto owner = operands.face_operands.find(face.face);
    if (owner == operands.face_operands.end()) return std::nullopt;
    std::optional<BandEdge> best;
    for (const topo::EdgeId id : face.domain.edges()) {
        const EdgeInfo* e = operands.edge_record(owner->second, id);
        if (!e || !e->bounds.inflated(operands.precision.max_tolerance).intersects({point, point})) continue;
        const auto foot = e->curve->project(point);
        if (!foot || !e->in_range(foot->t) || !(foot->distance <= operands.precision.max_tolerance)) continue;
        if (!best || foot->distance < best->distance) best = BandEdge{e, foot->distance};
    }
    return best;
}

namespace {

// The boundary entity a hit in the band of `edge` lies on: the edge, or the vertex at an end of
// it whose band holds the point. Where the edge is nearest at its end the hit is that vertex's,
// as within the tolerance, so that the edge is never paved at its own end.
topo::EntityId band_boundary(const EdgeInfo& edge, const FaceInfo& face, platform::Vec3 point) {
    for (const EdgeEnd* end : {&edge.start, &edge.end})
        if ((point - end->point).norm() <= band_of(edge) * platform::larger(end->tolerance, face.tolerance))
            return topo::EntityId(end->vertex);
    return topo::EntityId(edge.edge);
}

}  // namespace

std::expected<std::optional<EdgeFaceHit>, OpError> land(const Operands& operands, const EdgeInfo& edge,
                                                        const FaceInfo& face, platform::Vec2 uv, platform::Vec3 point,
                                                        double t, bool touch) {
    const std::optional<double> on_edge = edge.in_range(t);
    if (!on_edge) return std::nullopt;
    const check::ShiftedSide side = face.domain.side(uv);
    std::optional<topo::EntityId> boundary;
    if (side.side == check::DomainSide::Outside) return std::nullopt;
    if (side.side == check::DomainSide::On) {
        const auto entity = face.domain.boundary_entity(*operands.model, point);
        if (!entity) return std::unexpected(OpError(entity.error()));
        if (*entity) {
            boundary = (*entity)->id;
        } else if (!face.domain.winds_around(uv)) {
            return std::nullopt;
        }
    }
    // Farther than tolerance from every boundary entity, yet within the band of a curved boundary
    // edge: on that edge, as the sections take a segment running that near it (the wider band is
    // asked of the side index first, since most hits lie far from the boundary).
    if (!boundary) {
        const double wide = kBand * check::bands(face.domain.surface(), uv, face.domain.tolerance()).smaller();
        if (face.domain.index().side(uv + side.shift, wide) == geom::region::RegionSide::Boundary)
            if (const auto near = band_edge(operands, face, point))
                if (near->distance <= band_of(*near->edge) * platform::larger(near->edge->tolerance, face.tolerance))
                    boundary = band_boundary(*near->edge, face, point);
    }
    std::optional<topo::VertexId> end;
    if (within(edge.start, point)) {
        end = edge.start.vertex;
    } else if (within(edge.end, point)) {
        end = edge.end.vertex;
    }
    return EdgeFaceHit{std::nullopt, boundary, edge.edge, face.face, *on_edge, uv + side.shift, point, end, touch};
}

std::expected<FoundHits, OpError> find_hits(const Operands& operands, math::Meter& meter) {
    const auto& edges = operands.edges;
    const auto& faces = operands.faces;
    std::vector<EdgeFaceHit> found;
    std::vector<double> radii;
    std::vector<std::pair<topo::EdgeId, topo::FaceId>> lying, crossed_beside;
    std::vector<std::vector<math::Aabb>> edge_boxes(edges.size()), face_boxes(faces.size());
    for (std::size_t o = 0; o < edges.size(); ++o)
        for (const EdgeInfo& e : edges[o]) edge_boxes[o].push_back(e.bounds);
    for (std::size_t o = 0; o < faces.size(); ++o)
        for (const FaceInfo& f : faces[o]) face_boxes[o].push_back(f.bounds);
    // Operand by operand, each other operand's faces in turn: the order of the hits' ticks.
    for (const auto& [a, i, b, j] : NORVE_TRY(math::intersecting_pairs_across_groups(edge_boxes, face_boxes, meter))) {
        const EdgeInfo& e = edges[a][i];
        const FaceInfo& f = faces[b][j];
        NORVE_TRY(meter.tick());
        const double radius = platform::larger(f.tolerance, e.tolerance);
        auto met = geom::intersect::intersect_curve_surface(*e.curve, *f.surface, meter, radius,
                                                            operands.precision.angular_tolerance);
        if (!met) return std::unexpected(geometry_error(std::move(met).error(), forward(e.edge), forward(f.face)));
        const auto* meetings = met->get_if<geom::CurveSurfaceIntersection::Hits>();
        if (!meetings) {
            lying.emplace_back(e.edge, f.face);
            continue;
        }
        // The face's side index, which placing a hit reads, is built under the poll (uncharged): a
        // face with hundreds of holes has millions of sides.
        if (!meetings->hits.empty()) NORVE_TRY(f.domain.index(meter));
        const auto keep = [&](const EdgeFaceHit& hit) {
            found.push_back(hit);
            // A hit taken onto a boundary edge from farther than tolerance reaches that far.
            double reach = radius;
            if (const auto* bounding = hit.boundary ? hit.boundary->get_if<topo::EdgeId>() : nullptr)
                if (const auto owner = operands.face_operands.find(f.face); owner != operands.face_operands.end())
                    if (const EdgeInfo* b = operands.edge_record(owner->second, *bounding))
                        if (const auto foot = b->curve->project(hit.point))
                            reach = platform::larger(reach, foot->distance);
            radii.push_back(reach);
        };
        for (const geom::CurveSurfaceHit& h : meetings->hits) {
            NORVE_TRY(check_finite(h, e.curve->kind(), forward(e.edge), forward(f.face)));
            const bool tangent = h.kind == geom::MeetKind::Tangent;
            const auto hit = NORVE_TRY(land(operands, e, f, h.uv, h.point, h.t, tangent));
            if (!hit) continue;
            // A straight edge touching a surface, or an edge touching a plane, is left as its touch:
            // those contacts are decided from the touch, in the contact steps.
            const bool curved =
                e.curve->kind() != geom::CurveKind::Line && f.surface->kind() != geom::SurfaceKind::Plane;
            const std::optional<geom::Implicit> implicit =
                tangent && curved ? geom::Implicit::of(*f.surface) : std::optional<geom::Implicit>{};
            bool crossed = false;
            if (implicit)
                for (const double t : crossings_beside(e, *implicit, hit->t, radius)) {
                    const platform::Vec3 point = e.curve->point(t);
                    const auto on = f.surface->project(point);
                    if (!on) continue;
                    NORVE_TRY(check_finite({t, on->uv.x, on->uv.y}, point, e.curve->kind(), forward(e.edge),
                                           forward(f.face)));
                    if (const auto crossing = NORVE_TRY(land(operands, e, f, on->uv, point, t, false))) {
                        keep(*crossing);
                        crossed = true;
                    }
                }
            if (crossed) {
                crossed_beside.emplace_back(e.edge, f.face);
            } else {
                keep(*hit);
            }
        }
    }
    pave::sort_hits(found, radii);
    return FoundHits{{std::move(found), std::move(radii)}, std::move(lying), std::move(crossed_beside)};
}

namespace {

// Whether `curve` runs along the whole of `edge`: the edge's seven samples inside its range all lie
// within `limit` of it.
bool lies_along(const EdgeInfo& edge, const geom::Curve& curve, double limit) {
    for (int k = 1; k <= 7; ++k) {
        const auto foot = curve.project(edge.curve->point(edge.range.lo + (edge.range.hi - edge.range.lo) * k / 8.0));
        if (!foot || !(foot->distance <= limit)) return false;
    }
    return true;
}

// Whether `curve` at `tc` meets `edge` at `te` so nearly along it that it stays within the radius
// of it over a stretch far longer than the radius (a section nearly in the plane of a rim, a foot
// tilted slightly on it): where along that stretch they meet is rounding's, and the edge lying on
// the face is met there by the section as it is everywhere else.
bool grazes(const geom::Curve& edge, double te, const geom::Curve& curve, double tc) {
    const platform::Vec3 a = edge.eval(te).d1, b = curve.eval(tc).d1;
    return !(a.cross(b).norm() >= kNearlyTangentCrossing * a.norm() * b.norm());
}

// The hits of edges lying on a face of another operand, where a section curve of that face with
// a face beside the edge crosses the edge: the edge has no hits of its own on the face it lies
// on, yet the section runs across it there (a cylinder in a tube's bore, tilted so that its foot
// stays within tolerance of the bore's rim, meets the bore's wall in lines that cross the rim),
// and without a vertex there the section would end at nothing on that side. A section curve
// running along the edge (every sample of the edge within the radius of it) gives none, though one
// crossing it anywhere, its middle too, does; a traced section, which ends at its own points on the
// faces' boundaries, is not asked.
std::expected<void, OpError> hits_of_lying_edges(const Paired& paired,
                                                 std::span<const std::pair<topo::EdgeId, topo::FaceId>> lying,
                                                 Found<EdgeFaceHit>& found, math::Meter& meter) {
    for (const auto& [edge_id, face_id] : lying) {
        const auto eo = paired.edge_operands.find(edge_id);
        const auto fo = paired.face_operands.find(face_id);
        if (eo == paired.edge_operands.end() || fo == paired.face_operands.end() || eo->second == fo->second) continue;
        const std::size_t o = eo->second, theirs = fo->second;
        const EdgeInfo* e = paired.edge_record(o, edge_id);
        const auto holding = paired.edge_faces[o].find(edge_id);
        if (!e || holding == paired.edge_faces[o].end()) continue;
        for (const std::size_t k : holding->second) {
            const topo::FaceId beside = paired.faces[o][k].face;
            const auto pair = paired.pair_of.find(o < theirs ? std::pair{beside, face_id} : std::pair{face_id, beside});
            if (pair == paired.pair_of.end()) continue;
            const auto* section = paired.pairs[pair->second].intersection.get_if<geom::SurfaceIntersection::Curves>();
            if (!section) continue;
            const auto [first, second] = paired.pair_infos(pair->second);
            const FaceInfo& f = o < theirs ? second : first;
            const double radius = platform::larger(f.tolerance, e->tolerance);
            for (const geom::MeetCurve& c : section->curves) {
                if (c.kind != geom::MeetKind::Crossing || c.curve.kind() == geom::CurveKind::Nurbs) continue;
                if (lies_along(*e, c.curve, radius)) continue;
                NORVE_TRY(meter.tick());
                auto met = geom::intersect::intersect_curves(*e->curve, c.curve, meter, radius,
                                                             paired.precision.angular_tolerance);
                if (!met)
                    return std::unexpected(geometry_error(std::move(met).error(), forward(edge_id), forward(f.face)));
                const auto* meetings = met->get_if<geom::CurveCurveIntersection::Hits>();
                if (!meetings) continue;
                for (const geom::CurveCurveHit& h : meetings->hits) {
                    if (h.kind == geom::MeetKind::Tangent || grazes(*e->curve, h.ta, c.curve, h.tb)) continue;
                    NORVE_TRY(check_finite({h.ta}, h.point, e->curve->kind(), forward(edge_id), forward(f.face)));
                    const auto on = f.surface->project(h.point);
                    if (!on) continue;
                    const auto hit = NORVE_TRY(land(paired, *e, f, on->uv, h.point, h.ta, false));
                    if (!hit) continue;
                    found.records.push_back(*hit);
                    found.radii.push_back(radius);
                }
            }
        }
    }
    return {};
}

// The first face pair, in pair order, of a face of the edge with the face, for each listed edge.
std::optional<std::array<topo::FaceId, 2>> first_pair_beside(
    const Paired& paired, std::span<const std::pair<topo::EdgeId, topo::FaceId>> listed) {
    std::optional<std::size_t> first;
    for (const auto& [edge_id, face_id] : listed) {
        const auto eo = paired.edge_operands.find(edge_id);
        const auto fo = paired.face_operands.find(face_id);
        if (eo == paired.edge_operands.end() || fo == paired.face_operands.end()) continue;
        const std::size_t o = eo->second, theirs = fo->second;
        const auto holding = paired.edge_faces[o].find(edge_id);
        if (holding == paired.edge_faces[o].end()) continue;
        for (const std::size_t k : holding->second) {
            const topo::FaceId beside = paired.faces[o][k].face;
            const auto pair = paired.pair_of.find(o < theirs ? std::pair{beside, face_id} : std::pair{face_id, beside});
            if (pair != paired.pair_of.end() && (!first || pair->second < *first)) first = pair->second;
        }
    }
    if (!first) return std::nullopt;
    const auto [a, b] = paired.pair_infos(*first);
    return std::array<topo::FaceId, 2>{a.face, b.face};
}

}  // namespace

std::expected<Meetings, OpError> find_meetings(const Paired& paired, math::Meter& meter) {
    FoundHits hits = NORVE_TRY(find_hits(paired, meter));
    if (!hits.lying.empty()) {
        const std::size_t before = hits.hits.records.size();
        NORVE_TRY(hits_of_lying_edges(paired, hits.lying, hits.hits, meter));
        if (hits.hits.records.size() != before) pave::sort_hits(hits.hits.records, hits.hits.radii);
    }
    FoundCrossings crossings = NORVE_TRY(find_crossings(paired, meter));
    Found<SectionCrossing> section_crossings = NORVE_TRY(find_section_crossings(paired, meter));
    Found<TriplePoint> triple_points = NORVE_TRY(find_triple_points(paired, meter));
    return Meetings{.hits = std::move(hits.hits.records),
                    .hit_radii = std::move(hits.hits.radii),
                    .crossings = std::move(crossings.crossings.records),
                    .crossing_radii = std::move(crossings.crossings.radii),
                    .section_crossings = std::move(section_crossings.records),
                    .section_crossing_radii = std::move(section_crossings.radii),
                    .triple_points = std::move(triple_points.records),
                    .triple_point_radii = std::move(triple_points.radii),
                    .edges_on_faces = std::move(hits.lying),
                    .overlapping_edges = std::move(crossings.overlapping),
                    .crossed_near_touch = first_pair_beside(paired, hits.crossed_beside)};
}

}  // namespace norve::ops::boolean::pave
