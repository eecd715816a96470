// ops/boolean/pieces/arrangement.cpp: the face's planar map and the angular order at its nodes.
#include "ops/boolean/pieces/arrangement.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "math/periodic.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"
#include "topo/orientation.h"

namespace norve::ops::boolean::pieces {

namespace {

// Curvatures this close (relative to the larger) leave a node along each other: 8ε = 2^-49.
constexpr double kEqualCurvature = 0x1p-49;

// A boundary element of a loop before its nodes are made.
struct Element {
    ERef eref;
    topo::Curve2Id pcurve;
    double t0 = 0.0;
    double t1 = 0.0;
    bool reversed = false;
    VRef start;
    topo::EdgeId edge;  // the coedge's own edge, also when aliased: the half's origin
};

// Direction angle and signed curvature of a curve leaving a point along `d1`.
struct Direction {
    double angle = 0.0;
    double curvature = 0.0;
};

std::expected<Direction, OpError> direction(topo::FaceId face, platform::Vec2 d1, platform::Vec2 d2) {
    const double squared = d1.x * d1.x + d1.y * d1.y;
    const double length = std::sqrt(squared);
    if (!(squared > 0.0) || !std::isfinite(length))
        return std::unexpected(not_a_subdivision(SplitFault::CycleTurning{face}));
    return Direction{math::wrap_angle(std::atan2(d1.y, d1.x)),
                     (d1.x * d2.y - d1.y * d2.x) / (length * length * length)};
}

double angle_of(const Half& half, End end) { return end == End::Leaving ? half.angle_from : half.angle_to; }
double curvature_of(const Half& half, End end) {
    return end == End::Leaving ? half.curvature_from : half.curvature_to;
}

// Under the IEEE total order of `key`, then half index, then `Leaving` first.
template <class Key>
void sort_by(std::span<Entry> list, Key key) {
    std::stable_sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
        const double ka = key(a), kb = key(b);
        if (platform::total_less(ka, kb)) return true;
        if (platform::total_less(kb, ka)) return false;
        if (a.half != b.half) return a.half < b.half;
        return a.end < b.end;
    });
}

// The list turned to begin just after its largest angular gap (the first one on a tie).
template <class Angle>
void rotate_after_largest_gap(std::vector<Entry>& list, Angle angle) {
    const std::size_t n = list.size();
    std::size_t widest = 0;
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t next = (i + 1) % n;
        const double gap = angle(list[next]) - angle(list[i]) + (next == 0 ? math::kTwoPi : 0.0);
        if (i == 0 || gap > largest) {
            widest = i;
            largest = gap;
        }
    }
    std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>((widest + 1) % n), list.end());
}

double angular_distance(double a, double b) {
    const double apart = std::abs(a - b);
    const double around = math::kTwoPi - apart;
    return std::isnan(around) ? apart : std::min(apart, around);
}

// The ends of a cluster of nearly tangent ends are compared this far along the shortest of them:
// this share of its parameter range, well past where a curve traced near a tangency strays off
// its direction and short of where another curve of the node could come between.
constexpr double kAlong = 1.0 / 16.0;
// The nearly tangent ends swap only where they lie apart by more than this many clearances.
constexpr double kApart = 4.0;

// A half end as its curve's parameters from the node outwards.
struct Way {
    const geom::Curve2* curve = nullptr;
    double start = 0.0;
    double end = 0.0;
};

// The point of `way` between its start and `reach` that lies `r` from `node`, by halving the
// parameters: the curve is taken to draw away from the node along that short stretch.
platform::Vec2 point_at_distance(const Way& way, double reach, platform::Vec2 node, double r) {
    double near = way.start, far = reach;
    for (int i = 0; i < 64; ++i) {
        const double mid = 0.5 * (near + far);
        if (mid == near || mid == far) break;
        ((way.curve->point(mid) - node).norm() < r ? near : far) = mid;
    }
    return way.curve->point(far);
}

}  // namespace

OpError not_a_subdivision(SplitFault::Variant fault) { return Fault{Fault::Split{SplitFault(std::move(fault))}}; }

std::size_t Arrangement::image_near(VRef vertex, platform::Vec2 point) {
    std::vector<std::size_t>& images = vertex_nodes[vertex];
    if (!images.empty()) {
        // Images are listed in creation order, so the first of equally near ones is the lowest.
        std::size_t nearest = images.front();
        double best = (nodes[nearest].uv - point).norm();
        for (const std::size_t node : images) {
            const double distance = (nodes[node].uv - point).norm();
            if (platform::total_less(distance, best)) {
                nearest = node;
                best = distance;
            }
        }
        return nearest;
    }
    nodes.push_back({point});
    images.push_back(nodes.size() - 1);
    return nodes.size() - 1;
}

std::expected<std::size_t, OpError> Arrangement::half(std::size_t from, std::size_t to, topo::Curve2Id pcurve,
                                                      double t0, double t1, bool reversed, ERef eref,
                                                      topo::Shape origin) {
    const geom::Curve2& curve = *NORVE_TRY(pcurves.get(model, pcurve));
    const geom::Curve2Eval near = curve.eval(reversed ? t1 : t0);
    const geom::Curve2Eval far = curve.eval(reversed ? t0 : t1);
    // Each end is seen leaving its own node: along the half at `from`, back along it at `to`.
    const Direction leaving = NORVE_TRY(direction(face, reversed ? -near.d1 : near.d1, near.d2));
    const Direction back = NORVE_TRY(direction(face, reversed ? far.d1 : -far.d1, far.d2));
    halves.push_back(Half{.twin = std::nullopt,
                          .eref = eref,
                          .origin = origin,
                          .from = from,
                          .to = to,
                          .pcurve = pcurve,
                          .t0 = t0,
                          .t1 = t1,
                          .reversed = reversed,
                          .angle_from = leaving.angle,
                          .curvature_from = leaving.curvature,
                          .angle_to = back.angle,
                          .curvature_to = back.curvature});
    return halves.size() - 1;
}

std::expected<void, OpError> Arrangement::add_boundary(const topo::record::Face& record, const ResultEdges& edges) {
    std::vector<Element> elements;
    for (const topo::record::Loop& loop : record.loops) {
        NORVE_TRY(poll());
        elements.clear();
        for (std::size_t c = 0; c < loop.coedges.size(); ++c) {
            if (c % kPollStride == kPollStride - 1) NORVE_TRY(poll());
            const topo::record::Coedge& coedge = loop.coedges[c];
            const auto found = edges.sub_edges.find(coedge.edge);
            if (found == edges.sub_edges.end()) return std::unexpected(OpError::not_found("an edge's sub-edges"));
            const std::vector<SubEdge>& subs = found->second;
            const bool backward = coedge.orientation == topo::Orientation::Reversed;
            for (std::size_t k = 0; k < subs.size(); ++k) {
                const std::size_t i = backward ? subs.size() - 1 - k : k;
                const ERef own = ERef::operand(coedge.edge, i);
                if (const auto alias = edges.aliases.find({own, coedge.pcurve}); alias != edges.aliases.end()) {
                    const Alias& a = alias->second;
                    const bool reversed = backward != a.reversed;
                    elements.push_back(
                        {a.eref, a.pcurve, a.t0, a.t1, reversed, reversed ? a.end : a.start, coedge.edge});
                } else {
                    const SubEdge& sub = subs[i];
                    elements.push_back(
                        {own, coedge.pcurve, sub.t0, sub.t1, backward, backward ? sub.end : sub.start, coedge.edge});
                }
            }
        }
        // Boundary nodes are always new, even where a vertex already has one.
        const std::size_t first = nodes.size();
        for (const Element& e : elements) {
            const geom::Curve2& curve = *NORVE_TRY(pcurves.get(model, e.pcurve));
            nodes.push_back({curve.point(e.reversed ? e.t1 : e.t0)});
            vertex_nodes[e.start].push_back(nodes.size() - 1);
        }
        for (std::size_t k = 0; k < elements.size(); ++k) {
            if (k % kPollStride == kPollStride - 1) NORVE_TRY(poll());
            const Element& e = elements[k];
            NORVE_TRY(half(first + k, first + (k + 1) % elements.size(), e.pcurve, e.t0, e.t1, e.reversed, e.eref,
                           topo::Shape(topo::EntityId(e.edge), topo::Orientation::Forward)));
        }
    }
    return {};
}

std::expected<void, OpError> Arrangement::add_sections(std::span<const EdgeOnFace> on_face) {
    for (std::size_t k = 0; k < on_face.size(); ++k) {
        if (k % kPollStride == 0) NORVE_TRY(poll());
        const EdgeOnFace& edge = on_face[k];
        const geom::Curve2& curve = *NORVE_TRY(pcurves.get(model, edge.pcurve));
        const std::size_t start = image_near(edge.start, curve.point(edge.t0));
        const std::size_t end = image_near(edge.end, curve.point(edge.t1));
        const topo::Shape origin(topo::EntityId(edge.other), topo::Orientation::Forward);
        const std::size_t forward =
            NORVE_TRY(half(start, end, edge.pcurve, edge.t0, edge.t1, false, edge.eref, origin));
        const std::size_t backward =
            NORVE_TRY(half(end, start, edge.pcurve, edge.t0, edge.t1, true, edge.eref, origin));
        halves[forward].twin = backward;
        halves[backward].twin = forward;
    }
    return {};
}

std::expected<void, OpError> Arrangement::sorted() {
    entries.assign(nodes.size(), {});
    for (std::size_t i = 0; i < halves.size(); ++i) {
        if (i % (16 * kPollStride) == 0) NORVE_TRY(poll());
        entries[halves[i].from].push_back({End::Leaving, i});
        if (!halves[i].twin) entries[halves[i].to].push_back({End::Arriving, i});
    }
    const auto angle = [&](const Entry& e) { return angle_of(halves[e.half], e.end); };
    const auto curvature = [&](const Entry& e) { return curvature_of(halves[e.half], e.end); };
    for (std::size_t node = 0; node < entries.size(); ++node) {
        if (node % kPollStride == 0) NORVE_TRY(poll());
        std::vector<Entry>& list = entries[node];
        if (list.size() < 2) continue;
        sort_by(list, angle);
        rotate_after_largest_gap(list, angle);
        // Runs of nearly equal angles are ordered by curvature: the lower lies clockwise.
        std::size_t begin = 0;
        while (begin < list.size()) {
            std::size_t end = begin + 1;
            while (end < list.size() && angular_distance(angle(list[end - 1]), angle(list[end])) <= angular) ++end;
            if (end - begin >= 2) {
                const std::span<Entry> run(list.data() + begin, end - begin);
                sort_by(run, curvature);
                for (std::size_t i = 0; i + 1 < run.size(); ++i) {
                    const double k1 = curvature(run[i]), k2 = curvature(run[i + 1]);
                    if (std::abs(k1 - k2) <= std::max(std::abs(k1), std::abs(k2)) * kEqualCurvature)
                        return std::unexpected(OpError::Degenerate{
                            Reason(BooleanReason::TouchAlongCurve),
                            {topo::Shape(topo::EntityId(face), topo::Orientation::Forward),
                             halves[run[i].half].origin, halves[run[i + 1].half].origin}});
                }
            }
            begin = end;
        }
        order_nearly_tangent(node, list);
    }
    return {};
}

void Arrangement::order_nearly_tangent(std::size_t node, std::vector<Entry>& list) const {
    const auto angle = [&](const Entry& e) { return angle_of(halves[e.half], e.end); };
    const auto way = [&](const Entry& e) {
        const Half& h = halves[e.half];
        const bool forward = (e.end == End::Leaving) != h.reversed;
        return Way{pcurves.find(h.pcurve), forward ? h.t0 : h.t1, forward ? h.t1 : h.t0};
    };
    const platform::Vec2 at = nodes[node].uv;
    std::size_t begin = 0;
    while (begin < list.size()) {
        // A cluster: neighbours within `kNearlyTangent`, one pair of them beyond the angular
        // tolerance at least (a cluster within it is a run, which its curvatures order).
        std::size_t end = begin + 1;
        bool apart = false;
        while (end < list.size()) {
            const double gap = angular_distance(angle(list[end - 1]), angle(list[end]));
            if (!(gap <= kNearlyTangent)) break;
            apart = apart || gap > angular;
            ++end;
        }
        const std::span<Entry> cluster(list.data() + begin, end - begin);
        begin = end;
        if (!apart) continue;
        // The ends are compared where each is `r` from the node, `r` the shortest reach.
        std::vector<Way> ways;
        std::vector<double> reaches;
        double r = platform::kInf;
        for (const Entry& e : cluster) {
            const Way w = way(e);
            if (w.curve == nullptr) throw InternalFault("a half's pcurve was kept when the half was made");
            reaches.push_back(w.start + kAlong * (w.end - w.start));
            r = std::min(r, (w.curve->point(reaches.back()) - at).norm());
            ways.push_back(w);
        }
        // Curves too short to be seen apart from the node keep their angular order.
        if (!(r > kApart * clearance) || !std::isfinite(r)) continue;
        // Each end's bearing from the node where it lies `r` away, from the cluster's first direction.
        std::vector<double> bearings;
        bearings.reserve(cluster.size());
        const double reference = angle(cluster.front());
        for (std::size_t i = 0; i < cluster.size(); ++i) {
            const platform::Vec2 p = point_at_distance(ways[i], reaches[i], at, r) - at;
            bearings.push_back(math::wrap_angle(std::atan2(p.y, p.x) - reference + std::numbers::pi) -
                               std::numbers::pi);
        }
        // An end moves clockwise past its neighbour only where their directions are apart (ends
        // within the angular tolerance keep their curvatures' order) and it lies clockwise of it
        // by more than the bearing the clearance spans at `r`.
        const double noise = kApart * clearance / r;
        std::vector<std::size_t> order(cluster.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        bool moved = false;
        for (std::size_t i = 1; i < order.size(); ++i)
            for (std::size_t j = i; j > 0; --j) {
                const std::size_t a = order[j - 1], b = order[j];
                if (angular_distance(angle(cluster[a]), angle(cluster[b])) <= angular) break;
                if (!(bearings[b] + noise < bearings[a])) break;
                std::swap(order[j - 1], order[j]);
                moved = true;
            }
        if (!moved) continue;
        std::vector<Entry> ordered;
        ordered.reserve(cluster.size());
        for (const std::size_t i : order) ordered.push_back(cluster[i]);
        std::ranges::copy(ordered, cluster.begin());
    }
}

}  // namespace norve::ops::boolean::pieces
