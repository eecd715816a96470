// ops/boolean/pave/sections/stops.cpp: where a section curve is cut, the result vertices on it,
// and the segments between them.
#include <algorithm>
#include <cmath>
#include <compare>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>

#include "math/boxes/aabb.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/sections/stops.h"
#include "platform/ieee.h"

namespace norve::ops::boolean::pave {

namespace {

// The exact parameter on curve `index` of pair `pair` that a section crossing or triple point of
// the vertex gives, if any.
std::optional<double> exact_param(const Meetings& meetings, const VertexBuild& v, std::size_t pair, std::size_t index) {
    for (const std::size_t k : v.section_crossings) {
        const SectionCrossing& x = meetings.section_crossings.at(k);
        if (x.pair != pair || x.curves[0] == x.curves[1]) continue;
        if (x.curves[0] == index) return x.params[0];
        if (x.curves[1] == index) return x.params[1];
    }
    for (const std::size_t k : v.triple_points) {
        const TriplePoint& t = meetings.triple_points.at(k);
        if (t.pair == pair && t.curve == index) return t.t;
    }
    return std::nullopt;
}

// The parameters of the line's feet of the box's corners, least and greatest: the line's stretch
// across the box lies between them.
std::pair<double, double> stretch_across(const geom::Line& line, const math::Aabb& box) {
    double lo = platform::kInf, hi = -platform::kInf;
    for (int k = 0; k < 8; ++k) {
        const platform::Vec3 corner{(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                                    (k & 4) ? box.max.z : box.min.z};
        const double t = line.parameter(corner);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    return {lo, hi};
}

// The stops from the last one before the stretch [lo, hi] to the first one after it; all of them
// when a bound is not a number.
void keep_across(std::vector<Pave>& stops, double lo, double hi) {
    if (!(lo <= hi)) return;
    const auto first = std::find_if(stops.begin(), stops.end(), [lo](const Pave& p) { return !(p.t < lo); });
    const auto past = std::find_if(first, stops.end(), [hi](const Pave& p) { return p.t > hi; });
    const auto from = first == stops.begin() ? first : std::prev(first);
    const auto to = past == stops.end() ? past : std::next(past);
    stops.erase(to, stops.end());
    stops.erase(stops.begin(), from);
}

// Whether a hit merged into the vertex is of a boundary edge of one of the faces on the other.
bool hit_across(const Meetings& meetings, const VertexBuild& v, const SectionFaces& faces) {
    const auto bounds = [](const FaceInfo& f, topo::EdgeId edge) {
        return std::any_of(f.boundary.begin(), f.boundary.end(),
                           [edge](const BoundaryUse& u) { return u.edge == edge; });
    };
    return std::any_of(v.hits.begin(), v.hits.end(), [&](std::size_t k) {
        const EdgeFaceHit& h = meetings.hits.at(k);
        return (h.face == faces.b.face && bounds(faces.a, h.edge)) ||
               (h.face == faces.a.face && bounds(faces.b, h.edge));
    });
}

}  // namespace

std::optional<math::Aabb> section_reach(const Paired& paired, std::size_t pair, const geom::Curve& curve) {
    if (curve.kind() != geom::CurveKind::Line) return std::nullopt;
    const auto [a, b] = paired.pair_infos(pair);
    const auto is_plane = [](const FaceInfo& f) { return f.surface->kind() == geom::SurfaceKind::Plane; };
    if (!is_plane(a) && !is_plane(b)) return std::nullopt;
    const double tolerance = platform::larger(a.tolerance, b.tolerance);
    const auto [oa, ob] = paired.pairs[pair].operands;
    std::optional<math::Aabb> reach;
    for (const auto& [face, operand] : {std::pair{&a, oa}, std::pair{&b, ob}}) {
        // A plane's face with no edge, or one without a curve, has no box of edges that holds it.
        if (is_plane(*face) && face->domain.edges().empty()) return std::nullopt;
        for (const topo::EdgeId id : face->domain.edges()) {
            const EdgeInfo* edge = paired.edge_record(operand, id);
            if (!edge) {
                if (is_plane(*face)) return std::nullopt;
                continue;
            }
            const double band = 2.0 * (kBand + 1.0) * platform::larger(edge->tolerance, tolerance);
            const math::Aabb grown = edge->bounds.inflated(band);
            if (!(grown.min.is_finite() && grown.max.is_finite())) return std::nullopt;
            reach = reach ? reach->united(grown) : grown;
        }
    }
    if (!reach) return std::nullopt;
    const double scale = std::max({std::abs(reach->min.x), std::abs(reach->min.y), std::abs(reach->min.z),
                                   std::abs(reach->max.x), std::abs(reach->max.y), std::abs(reach->max.z), 1.0});
    return reach->inflated(std::ldexp(scale, -20));
}

bool is_closed(const geom::Curve& curve) {
    if (const auto* nurbs = std::get_if<geom::nurbs::NurbsCurve>(&curve)) return nurbs->period().has_value();
    return curve.kind() == geom::CurveKind::Circle || curve.kind() == geom::CurveKind::Ellipse;
}

std::vector<Pave> stops_of(const topo::Model& model, const Meetings& meetings, const std::vector<VertexBuild>& vertices,
                           SectionPass& pass, std::size_t pair, std::size_t index, const geom::Curve& curve,
                           const SectionFaces& faces, const std::optional<math::Aabb>& reach) {
    // A closed curve's foot lies in its box: a vertex farther than its tolerance from the box
    // (grown by a margin against rounding) is no stop, and is not projected; the pass's tree
    // passes over most of them unread.
    std::optional<math::Aabb> box;
    if (is_closed(curve)) {
        const geom::ParamRange domain = curve.domain();
        box = curve.bounds(domain.lo, domain.hi);
    }
    if (box && !(box->min.is_finite() && box->max.is_finite())) box.reset();
    if (box) {
        const double scale = std::max({std::abs(box->min.x), std::abs(box->min.y), std::abs(box->min.z),
                                       std::abs(box->max.x), std::abs(box->max.y), std::abs(box->max.z), 1.0});
        box = box->inflated(std::ldexp(scale, -20));
    }
    // The vertices that may stop it, ascending, each with its end point.
    const std::vector<std::size_t> tried = pass.near(vertices, curve, box ? &*box : nullptr);
    std::vector<EndPoint> ends;
    ends.reserve(tried.size());
    for (const std::size_t v : tried) ends.push_back(pass.end_point(model, vertices, v));
    std::vector<Pave> at_ends;
    if (!is_closed(curve)) {
        const geom::ParamRange domain = curve.domain();
        for (const double end : {domain.lo, domain.hi}) {
            if (!std::isfinite(end)) continue;
            const platform::Vec3 p = curve.point(end);
            for (std::size_t k = 0; k < tried.size(); ++k)
                if ((ends[k].point - p).norm() <= ends[k].tolerance) at_ends.push_back({end, tried[k]});
        }
    }
    const auto beyond = [&](const EndPoint& end) {
        if (!box) return false;
        const math::Aabb& reach = *box;
        const platform::Vec3 p = end.point;
        const double t = end.tolerance;
        // Only a finite point and tolerance are judged; anything else goes to the projection.
        if (!p.is_finite() || !std::isfinite(t)) return false;
        return p.x + t < reach.min.x || p.x - t > reach.max.x || p.y + t < reach.min.y || p.y - t > reach.max.y ||
               p.z + t < reach.min.z || p.z - t > reach.max.z;
    };
    std::vector<Pave> out;
    for (std::size_t k = 0; k < tried.size(); ++k) {
        const std::size_t v = tried[k];
        if (beyond(ends[k])) continue;
        const auto foot = curve.project(ends[k].point);
        if (!foot) continue;
        if (std::any_of(at_ends.begin(), at_ends.end(), [v](const Pave& p) { return p.vertex == v; })) continue;
        if (!(foot->distance <= ends[k].tolerance) &&
            !(foot->distance <= ends[k].tolerance + faces.slack && hit_across(meetings, vertices[v], faces)))
            continue;
        const double t = exact_param(meetings, vertices[v], pair, index).value_or(foot->t);
        out.push_back({is_closed(curve) ? wrapped(curve, t) : t, v});
    }
    out.insert(out.end(), at_ends.begin(), at_ends.end());
    std::stable_sort(out.begin(), out.end(), [](const Pave& x, const Pave& y) {
        if (const auto c = std::strong_order(x.t, y.t); c != 0) return c < 0;
        return x.vertex < y.vertex;
    });
    if (const auto* line = std::get_if<geom::Line>(&curve); line && reach) {
        const auto [lo, hi] = stretch_across(*line, *reach);
        keep_across(out, lo, hi);
    }
    return out;
}

std::vector<Segment> segments_of(std::span<const Pave> stops, bool closed, double period) {
    std::vector<Segment> out;
    for (std::size_t k = 0; k + 1 < stops.size(); ++k)
        out.push_back({stops[k].t, stops[k + 1].t, stops[k].vertex, stops[k + 1].vertex});
    if (closed && !stops.empty()) {
        const Pave& last = stops.back();
        const Pave& first = stops.front();
        out.push_back({last.t, closing_end(last.t, first.t, period), last.vertex, first.vertex});
    }
    return out;
}

}  // namespace norve::ops::boolean::pave
