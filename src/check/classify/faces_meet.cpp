// check/classify/faces_meet.cpp: whether two faces meet away from their shared edges and vertices,
// by their surfaces' section within the overlap of their boxes.
#include "check/classify/faces_meet.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "check/classify/body_faces.h"
#include "check/coedges.h"
#include "geom/intersect/surfaces/intersect_surfaces.h"
#include "math/control.h"
#include "math/precision.h"
#include "math/tolerance.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::check {
namespace {

using platform::Vec2;
using platform::Vec3;

const std::optional<math::Aabb>* box_of(const FaceBoxes& boxes, topo::FaceId f) {
    const auto at = boxes.find(f);
    return at == boxes.end() || !at->second ? nullptr : &at->second;
}

// The faces split into those with a box (their boxes and positions) and those without.
struct Split {
    std::vector<math::Aabb> boxes;
    std::vector<std::size_t> boxed, unboxed;
};

Split split(std::span<const topo::FaceId> faces, const FaceBoxes& boxes) {
    Split out;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (const auto* box = box_of(boxes, faces[i])) {
            out.boxes.push_back(**box);
            out.boxed.push_back(i);
        } else {
            out.unboxed.push_back(i);
        }
    }
    return out;
}

// The parameter count of a meet curve or a grid side: the sample count, at least 2.
std::uint64_t samples(const math::Precision& precision) { return std::max<std::uint64_t>(precision.check_samples, 2); }

double at(double lo, double hi, std::uint64_t i, std::uint64_t n) {
    const double f = static_cast<double>(i) / static_cast<double>(n - 1);
    return (1.0 - f) * lo + f * hi;
}

bool inside(const FaceDomain* domain, Vec2 uv) { return domain && domain->side(uv).side == DomainSide::Inside; }

// Whether the (u, v) point lies in the face as the faces asked about require: strictly inside for
// faces of one shell, inside or on the boundary for faces of two.
bool in(const FaceDomain* domain, Vec2 uv, FacesOf of) {
    if (of == FacesOf::OneShell) return inside(domain, uv);
    return domain && domain->side(uv).side != DomainSide::Outside;
}

// The least and greatest parameter on `curve` of the feet of a face's polygon points mapped onto
// its surface; none without a domain or a foot, or when a foot parameter is NaN.
// On a plane the parameter of a point's foot on a line is affine in (u, v): every point of a
// polygon projects within the range the corners of the polygon's box give, widened by far more
// than rounding. None for another curve or surface, or a polygon with a coordinate that is not
// finite (whose feet must all be found, one may be NaN).
std::optional<geom::ParamRange> corner_span(const geom::Curve& curve, const geom::Surface& surface,
                                            const geom::region::Polygon2& polygon, const geom::region::PointsBox& box) {
    const auto* line = geom::get_if<geom::Line>(&curve);
    if (line == nullptr || geom::get_if<geom::Plane>(&surface) == nullptr || polygon.points().empty()) return std::nullopt;
    // The box of the points: every coordinate finite, so nothing was passed over.
    if (!box.finite) return std::nullopt;
    const Vec2 lo = box.lo, hi = box.hi;
    geom::ParamRange span{platform::kInf, -platform::kInf};
    double scale = 1.0;
    for (const Vec2 corner : {lo, Vec2{hi.x, lo.y}, Vec2{lo.x, hi.y}, hi}) {
        const Vec3 at = surface.point(corner.x, corner.y);
        const double t = line->parameter(at);
        if (!std::isfinite(t)) return std::nullopt;
        span = {std::min(span.lo, t), std::max(span.hi, t)};
        scale = std::max({scale, std::fabs(t), at.norm(), (at - line->origin).norm()});
    }
    const double margin = 0x1p-30 * scale;
    return geom::ParamRange{span.lo - margin, span.hi + margin};
}

// The least and greatest parameter on `curve` of the feet of a face's polygon points mapped onto
// its surface; none without a domain or a foot, or when a foot parameter is NaN. A polygon whose
// feet cannot reach beyond the range found so far (a plate's holes, on the line where it meets a
// side) is passed over: the least and greatest are the same whatever the order.
std::optional<geom::ParamRange> curve_span(const geom::Curve& curve, const FaceDomain* domain) {
    if (domain == nullptr) return std::nullopt;
    const auto& polygons = domain->polygons();
    std::vector<std::optional<geom::ParamRange>> reach(polygons.size());
    const std::vector<geom::region::PointsBox>& boxes = domain->outline().polygon_boxes();
    for (std::size_t k = 0; k < polygons.size(); ++k)
        reach[k] = corner_span(curve, domain->surface(), polygons[k], boxes[k]);
    // The polygons that reach farthest first, those that cannot be bounded before them.
    std::vector<std::size_t> order(polygons.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    const auto width = [&](std::size_t k) { return reach[k] ? reach[k]->hi - reach[k]->lo : platform::kInf; };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return width(i) > width(j); });
    std::optional<geom::ParamRange> span;
    for (const std::size_t k : order) {
        if (span && reach[k] && span->lo < reach[k]->lo && reach[k]->hi < span->hi) continue;
        for (const Vec2 uv : polygons[k].points()) {
            auto foot = curve.project(domain->surface().point(uv.x, uv.y));
            if (!foot) continue;
            if (std::isnan(foot->t)) return std::nullopt;
            if (!span) span = geom::ParamRange{foot->t, foot->t};
            span->lo = std::min(span->lo, foot->t);
            span->hi = std::max(span->hi, foot->t);
        }
    }
    return span;
}

// Whether p lies in `box`; true when the box has a NaN coordinate, which proves nothing.
bool within(const math::Aabb& box, Vec3 p) {
    const auto axis = [](double lo, double hi, double x) { return std::isnan(lo) || std::isnan(hi) || (lo <= x && x <= hi); };
    return axis(box.min.x, box.max.x, p.x) && axis(box.min.y, box.max.y, p.y) && axis(box.min.z, box.max.z, p.z);
}

// The witness search of one face pair: the two faces' surfaces and domains, the meeting
// tolerance and the shared edges, found once.
struct Witnesses {
    const BodyFaces& faces;
    topo::FaceId a, b;
    const geom::Surface& surface_a;
    const geom::Surface& surface_b;
    const FaceDomain* domain_a;
    const FaceDomain* domain_b;
    double tol;
    FacesOf of;
    std::optional<std::vector<topo::EdgeId>> shared;
    // Set when a point would have been a witness but for a projection distance that is not a
    // number: the pair is then undecided rather than meeting.
    bool unsure = false;

    const std::vector<topo::EdgeId>& shared_edges() {
        if (!shared) shared = faces.shared_edges(a, b);
        return *shared;
    }

    // Not on the shared boundary, on both surfaces within tol, in both domains (faces of two
    // shells share nothing, so no point of theirs is excused as on what they share).
    bool witness(Vec3 p) {
        if (of == FacesOf::OneShell) {
            // Far from the origin a point of the line where two faces meet along their shared edge
            // lies off the edge's curve by the rounding of its coordinates (2^-49 of the largest),
            // which can pass the edge's tolerance: such a point is still on the shared boundary.
            const double largest = std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z)));
            const double rounding = math::kRelativeZero * largest;
            auto entity = boundary_entity(faces.model(), shared_edges(), p, rounding > tol ? rounding : 0.0);
            if (entity && *entity) return false;
        }
        auto foot_a = surface_a.project(p);
        auto foot_b = surface_b.project(p);
        if (!foot_a || !foot_b) return false;
        switch (witness_verdict(foot_a->distance, foot_b->distance, tol, in(domain_a, foot_a->uv, of),
                                in(domain_b, foot_b->uv, of))) {
            case WitnessVerdict::Witness: return true;
            case WitnessVerdict::Undecided: unsure = true; return false;
            case WitnessVerdict::Nothing: return false;
        }
        return false;
    }

    bool curve_witness(const geom::Curve& curve, std::uint64_t n) {
        geom::ParamRange range = curve.domain();
        if (!std::isfinite(range.lo) || !std::isfinite(range.hi)) {
            const auto span_a = curve_span(curve, domain_a);
            const auto span_b = curve_span(curve, domain_b);
            if (!span_a || !span_b || span_a->hi < span_b->lo || span_b->hi < span_a->lo) return false;
            range = {std::max(span_a->lo, span_b->lo), std::min(span_a->hi, span_b->hi)};
        }
        for (std::uint64_t i = 0; i < n; ++i)
            if (witness(curve.point(at(range.lo, range.hi, i, n)))) return true;
        return false;
    }

    bool point_witness(Vec3 p) {
        if (of == FacesOf::OneShell)
            for (const topo::VertexId v : faces.shared_vertices(a, b)) {
                auto vertex = faces.model().vertex(v);
                if (!vertex) continue;
                if ((p - (*vertex)->point).norm() <= std::fmax((*vertex)->tolerance, tol)) return false;
            }
        return witness(p);
    }
};

}  // namespace

WitnessVerdict witness_verdict(double distance_a, double distance_b, double tol, bool inside_a, bool inside_b) {
    const auto near = [tol](double d) { return std::isnan(d) || d <= tol; };
    if (!near(distance_a) || !near(distance_b) || !inside_a || !inside_b) return WitnessVerdict::Nothing;
    if (std::isnan(distance_a) || std::isnan(distance_b)) return WitnessVerdict::Undecided;
    return WitnessVerdict::Witness;
}

std::vector<math::BoxPair> meeting_candidates(std::span<const topo::FaceId> faces, const FaceBoxes& boxes) {
    if (boxes.empty()) return {};
    const Split s = split(faces, boxes);
    std::vector<math::BoxPair> pairs;
    for (const auto& [i, j] : math::intersecting_pairs(s.boxes)) pairs.push_back({s.boxed[i], s.boxed[j]});
    for (const std::size_t i : s.boxed)
        for (const std::size_t j : s.unboxed) pairs.push_back(std::minmax(i, j));
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

std::vector<math::BoxPair> meeting_candidates(std::span<const topo::FaceId> a, std::span<const topo::FaceId> b,
                                              const FaceBoxes& boxes) {
    if (boxes.empty()) return {};
    const Split sa = split(a, boxes), sb = split(b, boxes);
    std::vector<math::BoxPair> pairs;
    for (const auto& [i, j] : math::intersecting_pairs(sa.boxes, sb.boxes)) pairs.push_back({sa.boxed[i], sb.boxed[j]});
    for (const std::size_t i : sa.boxed)
        for (const std::size_t j : sb.unboxed) pairs.push_back({i, j});
    for (const std::size_t i : sa.unboxed)
        for (const std::size_t j : sb.boxed) pairs.push_back({i, j});
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

std::vector<ShellFacePair> meeting_candidates_across(std::span<const std::vector<topo::FaceId>> shells,
                                                     const FaceBoxes& boxes) {
    math::Meter unpolled;
    return *meeting_candidates_across(shells, boxes, unpolled);
}

std::expected<std::vector<ShellFacePair>, math::Interrupted> meeting_candidates_across(
    std::span<const std::vector<topo::FaceId>> shells, const FaceBoxes& boxes, math::Meter& meter) {
    if (boxes.empty()) return std::vector<ShellFacePair>{};
    std::vector<Split> splits;
    splits.reserve(shells.size());
    for (const std::vector<topo::FaceId>& faces : shells) splits.push_back(split(faces, boxes));
    std::vector<std::vector<math::Aabb>> boxed;
    boxed.reserve(shells.size());
    for (Split& s : splits) boxed.push_back(std::move(s.boxes));
    std::vector<ShellFacePair> pairs;
    // The search gives each meeting once per order of its two shells: the first order is kept.
    const std::vector<math::GroupBoxPair> found = NORVE_TRY(math::intersecting_pairs_across_groups(boxed, boxed, meter));
    for (const math::GroupBoxPair& g : found)
        if (g.a < g.b) pairs.push_back({g.a, g.b, splits[g.a].boxed[g.i], splits[g.b].boxed[g.j]});
    // A face without a box is a candidate with every boxed face of every other shell.
    for (std::size_t a = 0; a < shells.size(); ++a)
        for (const std::size_t u : splits[a].unboxed)
            for (std::size_t b = 0; b < shells.size(); ++b) {
                if (b == a) continue;
                for (const std::size_t k : splits[b].boxed)
                    pairs.push_back(a < b ? ShellFacePair{a, b, u, k} : ShellFacePair{b, a, k, u});
            }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

FaceBoxes BodyFaces::face_boxes() const {
    FaceBoxes boxes;
    for (const topo::FaceId f : closure_.faces) {
        const auto at = domains_.find(f);
        boxes.emplace(f, at == domains_.end() ? std::nullopt : at->second.bounds());
    }
    return boxes;
}

std::vector<topo::EdgeId> BodyFaces::shared_edges(topo::FaceId a, topo::FaceId b) const {
    const auto edges_of = [this](topo::FaceId f) {
        std::set<topo::EdgeId> out;
        if (auto face = model_->face(f))
            coedges(**face, [&](std::size_t, std::size_t, const topo::record::Coedge& c) { out.insert(c.edge); });
        return out;
    };
    const std::set<topo::EdgeId> ea = edges_of(a), eb = edges_of(b);
    std::vector<topo::EdgeId> out;
    std::set_intersection(ea.begin(), ea.end(), eb.begin(), eb.end(), std::back_inserter(out));
    return out;
}

std::vector<topo::VertexId> BodyFaces::shared_vertices(topo::FaceId a, topo::FaceId b) const {
    const auto vertices_of = [this](topo::FaceId f) {
        std::set<topo::VertexId> out;
        if (auto face = model_->face(f))
            coedges(**face, [&](std::size_t, std::size_t, const topo::record::Coedge& c) {
                if (auto edge = model_->edge(c.edge)) {
                    out.insert((*edge)->start);
                    out.insert((*edge)->end);
                }
            });
        return out;
    };
    const std::set<topo::VertexId> va = vertices_of(a), vb = vertices_of(b);
    std::vector<topo::VertexId> out;
    std::set_intersection(va.begin(), va.end(), vb.begin(), vb.end(), std::back_inserter(out));
    return out;
}

std::vector<topo::FaceId> BodyFaces::distinct_faces(const topo::record::Shell& shell) {
    std::vector<topo::FaceId> ids;
    ids.reserve(shell.faces.size());
    for (const topo::Face& use : shell.faces) ids.push_back(use.id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool BodyFaces::regions_overlap(topo::FaceId a, topo::FaceId b, double tol, FacesOf of) const {
    if (domains_.empty()) return false;
    const std::uint64_t n = samples(precision_);
    for (const auto& [f_id, g_id] : {std::pair{a, b}, std::pair{b, a}}) {
        const auto f_at = domains_.find(f_id), g_at = domains_.find(g_id);
        // Without g's domain no grid point can count.
        if (f_at == domains_.end() || g_at == domains_.end()) continue;
        const FaceDomain& f = f_at->second;
        const FaceDomain& g = g_at->second;
        geom::ParamBox box{{platform::kInf, -platform::kInf}, {platform::kInf, -platform::kInf}};
        for (const geom::region::Polygon2& polygon : f.polygons())
            for (const Vec2 p : polygon.points()) {
                box.u = {std::fmin(box.u.lo, p.x), std::fmax(box.u.hi, p.x)};
                box.v = {std::fmin(box.v.lo, p.y), std::fmax(box.v.hi, p.y)};
            }
        if (!(box.u.lo <= box.u.hi && box.v.lo <= box.v.hi)) continue;
        // A point that counts lies within tol of a point of g, hence within tol of g's box: the
        // cheap test runs first.
        const std::optional<math::Aabb> reach =
            g.bounds() ? std::optional(g.bounds()->inflated(tol)) : std::nullopt;
        for (std::uint64_t i = 0; i < n; ++i) {
            const double u = box.u.lo + (static_cast<double>(i) / static_cast<double>(n - 1)) * (box.u.hi - box.u.lo);
            for (std::uint64_t j = 0; j < n; ++j) {
                const double v =
                    box.v.lo + (static_cast<double>(j) / static_cast<double>(n - 1)) * (box.v.hi - box.v.lo);
                const Vec3 p = f.surface().point(u, v);
                if (reach && !within(*reach, p)) continue;
                if (!in(&f, {u, v}, of)) continue;
                auto foot = g.surface().project(p);
                if (foot && foot->distance <= tol && in(&g, foot->uv, of)) return true;
            }
        }
    }
    return false;
}

Meeting BodyFaces::faces_meet(topo::FaceId a, topo::FaceId b, const FaceBoxes& boxes, FacesOf of) const {
    auto face_a = model_->face(a);
    auto face_b = model_->face(b);
    if (!face_a || !face_b) return Meeting::decided(false);
    auto surface_a = model_->surface((*face_a)->surface);
    auto surface_b = model_->surface((*face_b)->surface);
    if (!surface_a || !surface_b || boxes.empty()) return Meeting::decided(false);
    const geom::Surface& sa = **surface_a;
    const geom::Surface& sb = **surface_b;

    // The region: the overlap of the two boxes, or the one box there is.
    const auto* box_a = box_of(boxes, a);
    const auto* box_b = box_of(boxes, b);
    if (!box_a && !box_b) return Meeting::decided(false);
    math::Aabb region;
    if (box_a && box_b) {
        const math::Aabb& p = **box_a;
        const math::Aabb& q = **box_b;
        if (!p.intersects(q)) return Meeting::decided(false);
        region = {{std::max(p.min.x, q.min.x), std::max(p.min.y, q.min.y), std::max(p.min.z, q.min.z)},
                  {std::min(p.max.x, q.max.x), std::min(p.max.y, q.max.y), std::min(p.max.z, q.max.z)}};
    } else {
        region = box_a ? **box_a : **box_b;
    }
    const double tol = std::fmax((*face_a)->tolerance, (*face_b)->tolerance);
    region = region.inflated(tol);

    math::Meter meter;
    const auto section =
        geom::intersect::intersect_surfaces(sa, sb, region, meter, {tol, precision_.angular_tolerance});
    if (!section) return Meeting::undecided(sa.kind(), sb.kind());
    if (section->is<geom::SurfaceIntersection::Empty>()) return Meeting::decided(false);
    if (section->is<geom::SurfaceIntersection::Coincident>()) return Meeting::decided(regions_overlap(a, b, tol, of));

    const auto* curves = section->get_if<geom::SurfaceIntersection::Curves>();
    const auto domain = [this](topo::FaceId f) {
        const auto at = domains_.find(f);
        return at == domains_.end() ? nullptr : &at->second;
    };
    Witnesses search{*this, a, b, sa, sb, domain(a), domain(b), tol, of, std::nullopt};
    const std::uint64_t n = samples(precision_);
    for (const geom::MeetCurve& c : curves->curves)
        if (search.curve_witness(c.curve, n)) return Meeting::decided(true);
    for (const geom::MeetPoint& p : curves->points)
        if (search.point_witness(p.point)) return Meeting::decided(true);
    if (search.unsure) return Meeting::undecided(sa.kind(), sb.kind());
    return Meeting::decided(false);
}

}  // namespace norve::check
