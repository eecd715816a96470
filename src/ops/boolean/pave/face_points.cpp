// ops/boolean/pave/face_points.cpp: the questions the steps ask about points on faces and edges,
// and the blocks of an edge.
#include <algorithm>
#include <cstdint>

#include "check/classify/domain/boundary_entity.h"
#include "ops/boolean/pave/blocks.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/pairs.h"
#include "platform/ieee.h"

namespace norve::ops::boolean::pave {

namespace {

// The point's foot on the face's surface and the side of its (u, v) in the domain.
struct Foot {
    platform::Vec2 uv;
    check::ShiftedSide side;
};

std::optional<Foot> foot_on(const FaceInfo& face, platform::Vec3 point) {
    const auto projected = face.surface->project(point);
    if (!projected) return std::nullopt;
    return Foot{projected->uv, face.domain.side(projected->uv)};
}

bool away_from(const EdgeEnd& end, platform::Vec3 point) { return (point - end.point).norm() > end.tolerance; }

// The point of the curve between parameters t0 and t1 lying as far from edge `from` as from edge
// `to`, `from` nearer at t0 and `to` at t1. A curve that passes from the band of one boundary edge
// to that of the next leaves both where it turns the corner between them, unless it passes within
// the band of their shared vertex; samples on either side of the corner do not see that.
std::optional<platform::Vec3> turning_between(const geom::Curve& curve, double t0, double t1, const EdgeInfo& from,
                                              const EdgeInfo& to) {
    const auto nearer_from = [&](double t) -> std::optional<bool> {
        const platform::Vec3 p = curve.point(t);
        const auto f = from.curve->project(p), g = to.curve->project(p);
        if (!f || !g) return std::nullopt;
        return f->distance <= g->distance;
    };
    // Bisection until the halves stop shrinking in the doubles.
    for (int k = 0; k < 64; ++k) {
        const double t = 0.5 * t0 + 0.5 * t1;
        if (!(t0 < t && t < t1)) break;
        const auto side = nearer_from(t);
        if (!side) return std::nullopt;
        (*side ? t0 : t1) = t;
    }
    return curve.point(0.5 * t0 + 0.5 * t1);
}

// The end the two edges share nearest `point`, if they share one.
const EdgeEnd* shared_corner(const EdgeInfo& e, const EdgeInfo& f, platform::Vec3 point) {
    const EdgeEnd* best = nullptr;
    for (const EdgeEnd* x : {&e.start, &e.end})
        for (const EdgeEnd* y : {&f.start, &f.end})
            if (x->vertex == y->vertex && (!best || (x->point - point).norm() < (best->point - point).norm()))
                best = x;
    return best;
}

// How near the curve comes to `point` between parameters t0 and t1 (its foot there, else an end).
double nearest_approach(const geom::Curve& curve, double t0, double t1, platform::Vec3 point) {
    double nearest = std::min((curve.point(t0) - point).norm(), (curve.point(t1) - point).norm());
    if (const auto foot = curve.project(point)) {
        const double period = check::curve_period(curve);
        const double t = period == 0.0 ? foot->t : wrapped_from(t0, period, foot->t);
        if (t0 <= t && t <= t1) nearest = std::min(nearest, foot->distance);
    }
    return nearest;
}

// Whether the piece of curve between parameters t0 and t1, passing from the band of boundary edge
// `from` to that of `to` at `turning`, cuts off the corner where the two edges meet: the turning
// point within both faces (in the band of the corner's edges, so on the boundary, and inside the
// loops as they wind) and the curve nowhere within the corner vertex's tolerance. No chain of
// boundary blocks runs along such a piece, as any would pass through that vertex, so the piece is
// the section's there. A piece passing outside a reflex corner within the band of both edges lies
// off the face, as the other steps take a point of the band the loops do not wind around.
bool cuts_the_corner(const FaceInfo& a, const FaceInfo& b, const geom::Curve& curve, double t0, double t1,
                     const EdgeInfo& from, const EdgeInfo& to, platform::Vec3 turning) {
    const EdgeEnd* corner = shared_corner(from, to, turning);
    if (!corner) return false;
    for (const FaceInfo* face : {&a, &b}) {
        const auto foot = foot_on(*face, turning);
        if (!foot || foot->side.side == check::DomainSide::Outside) return false;
        if (foot->side.side == check::DomainSide::On && !face->domain.winds_around(foot->uv)) return false;
    }
    return nearest_approach(curve, t0, t1, corner->point) > corner->tolerance;
}

}  // namespace

std::optional<std::pair<platform::Vec2, platform::Vec2>> Operands::inside_both(const FaceInfo& a, const FaceInfo& b,
                                                                            platform::Vec3 point) const {
    const auto on_a = foot_on(a, point);
    if (!on_a || on_a->side.side != check::DomainSide::Inside) return std::nullopt;
    const auto on_b = foot_on(b, point);
    if (!on_b || on_b->side.side != check::DomainSide::Inside) return std::nullopt;
    return std::pair{on_a->uv + on_a->side.shift, on_b->uv + on_b->side.shift};
}

std::optional<std::pair<platform::Vec2, platform::Vec2>> Operands::inside_along(
    const FaceInfo& a, const FaceInfo& b, const geom::Curve& curve, double t0, double t1,
    std::span<const platform::Vec3> samples) const {
    const platform::Vec3 middle = curve.point(0.5 * t0 + 0.5 * t1);
    const auto outside = [](const std::optional<Foot>& foot) {
        return !foot || foot->side.side == check::DomainSide::Outside;
    };
    const auto on_a = foot_on(a, middle);
    if (outside(on_a)) return std::nullopt;
    const auto on_b = foot_on(b, middle);
    if (outside(on_b)) return std::nullopt;
    const bool in_a = on_a->side.side == check::DomainSide::Inside, in_b = on_b->side.side == check::DomainSide::Inside;
    const std::pair middles{on_a->uv + on_a->side.shift, on_b->uv + on_b->side.shift};
    if (in_a && in_b) return middles;
    // A middle on both faces' boundaries runs along an edge where they meet, never touches one.
    if (!in_a && !in_b) return std::nullopt;
    bool within = false;
    for (const platform::Vec3 p : samples) {
        const auto at_a = foot_on(a, p);
        const auto at_b = foot_on(b, p);
        if (outside(at_a) || outside(at_b)) return std::nullopt;
        within = within || (at_a->side.side == check::DomainSide::Inside && at_b->side.side == check::DomainSide::Inside);
    }
    if (!within) within = inside_at_a_corner(a, b, curve, t0, t1, samples);
    if (!within) return std::nullopt;
    return middles;
}

bool Operands::inside_at_a_corner(const FaceInfo& a, const FaceInfo& b, const geom::Curve& curve, double t0,
                                  double t1, std::span<const platform::Vec3> samples) const {
    const std::vector<double> params = sample_params(t0, t1);
    if (params.size() != samples.size()) return false;
    for (const FaceInfo* face : {&a, &b}) {
        std::optional<BandEdge> last;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const std::optional<BandEdge> near = band_edge(*this, *face, samples[k]);
            if (near && last && near->edge != last->edge) {
                const auto turning = turning_between(curve, params[k - 1], params[k], *last->edge, *near->edge);
                if (turning && inside_both(a, b, *turning)) return true;
                if (turning && cuts_the_corner(a, b, curve, params[k - 1], params[k], *last->edge, *near->edge,
                                               *turning))
                    return true;
            }
            last = near;
        }
    }
    return false;
}

std::optional<platform::Vec2> Operands::interior_or_seam(std::size_t operand, const FaceInfo& face,
                                                      platform::Vec3 point) const {
    const auto foot = foot_on(face, point);
    if (!foot || foot->side.side == check::DomainSide::Outside) return std::nullopt;
    const platform::Vec2 uv = foot->uv + foot->side.shift;
    if (foot->side.side == check::DomainSide::Inside) return uv;
    for (std::size_t p = 0; p < face.boundary.size(); ++p) {
        const topo::EdgeId id = face.boundary[p].edge;
        const bool seam = std::any_of(face.boundary.begin() + std::ptrdiff_t(p) + 1, face.boundary.end(),
                                      [id](const BoundaryUse& u) { return u.edge == id; });
        if (!seam) continue;
        const EdgeInfo* edge = edge_record(operand, id);
        if (!edge) continue;
        const auto projected = edge->curve->project(point);
        if (!projected || !(projected->distance <= edge->tolerance)) continue;
        if (away_from(edge->start, point) && away_from(edge->end, point) && edge->in_range(projected->t)) return uv;
    }
    return std::nullopt;
}

std::expected<std::optional<platform::Vec2>, OpError> Operands::on_face(const FaceInfo& face,
                                                                       platform::Vec3 point) const {
    const auto foot = foot_on(face, point);
    if (!foot || foot->side.side == check::DomainSide::Outside) return std::nullopt;
    const platform::Vec2 uv = foot->uv + foot->side.shift;
    if (foot->side.side == check::DomainSide::Inside) return uv;
    const auto entity = face.domain.boundary_entity(*model, point);
    if (!entity) return std::unexpected(OpError(entity.error()));
    if (*entity || face.domain.winds_around(foot->uv)) return uv;
    return std::nullopt;
}

const EdgeInfo* Operands::edge_record(std::size_t operand, topo::EdgeId id) const {
    if (operand >= edge_positions.size() || operand >= edges.size()) return nullptr;
    const auto it = edge_positions[operand].find(id);
    if (it == edge_positions[operand].end() || it->second >= edges[operand].size()) return nullptr;
    return &edges[operand][it->second];
}

std::vector<Block> blocks_of(const Paves& paves, const EdgeInfo& edge) {
    struct Stop {
        double t;
        End end;
    };
    std::vector<Stop> ends;
    ends.push_back({edge.range.lo, End{End::Vertex{edge.start.vertex}}});
    if (const auto it = paves.find(edge.edge); it != paves.end())
        for (const Pave& p : it->second) ends.push_back({p.t, End{End::Paved{p.vertex}}});
    ends.push_back({edge.range.hi, End{End::Vertex{edge.end.vertex}}});
    std::vector<Block> out;
    for (std::size_t k = 0; k + 1 < ends.size(); ++k)
        if (ends[k].t < ends[k + 1].t) out.push_back({ends[k].end, ends[k + 1].end, k, ends[k].t, ends[k + 1].t});
    return out;
}

bool Paired::along_boundary(std::size_t pair, const FaceInfo& face, platform::Vec3 point) const {
    const auto owner = face_operands.find(face.face);
    if (owner == face_operands.end()) return false;
    const auto [first, second] = pair_infos(pair);
    const double faces_tolerance = platform::larger(first.tolerance, second.tolerance);
    for (const topo::EdgeId id : face.domain.edges()) {
        const EdgeInfo* edge = edge_record(owner->second, id);
        if (!edge) continue;
        const auto projected = edge->curve->project(point);
        if (!projected) continue;
        if (projected->distance <= platform::larger(edge->tolerance, faces_tolerance) && edge->in_range(projected->t))
            return true;
    }
    return false;
}

std::vector<double> Operands::sample_params(double t0, double t1) const {
    const std::size_t n = std::max<std::uint64_t>(precision.check_samples, 2);
    std::vector<double> out;
    out.reserve(n);
    const double last = static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double f = static_cast<double>(i) / last;
        out.push_back(f * t1 + (1.0 - f) * t0);
    }
    return out;
}

std::vector<platform::Vec3> Operands::along_block(const geom::Curve& curve, std::span<const double> params) {
    std::vector<platform::Vec3> out;
    out.reserve(params.size());
    for (const double t : params) out.push_back(curve.point(t));
    return out;
}

const FaceInfo* Paired::beside_on(std::size_t operand, topo::EdgeId edge, topo::FaceId own, topo::FaceId face) const {
    const auto other = face_operands.find(face);
    if (other == face_operands.end() || operand >= faces.size() || operand >= edge_faces.size()) return nullptr;
    const auto holding = edge_faces[operand].find(edge);
    if (holding == edge_faces[operand].end()) return nullptr;
    for (const std::size_t k : holding->second) {
        const FaceInfo& candidate = faces[operand][k];
        if (candidate.face == own) continue;
        const auto key = operand < other->second ? std::pair{candidate.face, face} : std::pair{face, candidate.face};
        const auto pair = pair_of.find(key);
        if (pair != pair_of.end() && pairs[pair->second].intersection.is<geom::SurfaceIntersection::Coincident>())
            return &candidate;
    }
    return nullptr;
}

}  // namespace norve::ops::boolean::pave
