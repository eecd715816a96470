// check/classify/domain/boundary_entity.cpp
#include "check/classify/domain/boundary_entity.h"

#include <numbers>
#include <set>

namespace norve::check {

using platform::Vec3;

// Finds the vertex or edge lying within tolerance of a point. Vertices are tried first, since a
// point at an edge's end is usually near the edge as well. Edges follow by projection onto their
// curves, where the period given here, 0 for a curve that does not repeat, lets a foot one turn
// away from the edge's range still count.
double curve_period(const geom::Curve& curve) {
    if (geom::holds<geom::Circle>(curve) || geom::holds<geom::Ellipse>(curve))
        return 2.0 * std::numbers::pi;
    if (const auto* n = std::get_if<geom::nurbs::NurbsCurve>(&curve)) return n->period().value_or(0.0);
    return 0.0;
}

std::expected<std::optional<topo::Shape>, topo::NotFound> boundary_entity(const topo::Model& model,
                                                                          std::span<const topo::EdgeId> edges,
                                                                          Vec3 point, double slack) {
    using Result = std::expected<std::optional<topo::Shape>, topo::NotFound>;
    // The set drops repeated edges and fixes the order, so among several entities in reach the
    // lowest id wins, not the nearest.
    const std::set<topo::EdgeId> ids(edges.begin(), edges.end());
    std::set<topo::VertexId> vertices;
    for (const topo::EdgeId id : ids) {
        auto edge = model.edge(id);
        if (!edge) return std::unexpected(edge.error());
        vertices.insert((*edge)->start);
        vertices.insert((*edge)->end);
    }
    for (const topo::VertexId id : vertices) {
        auto vertex = model.vertex(id);
        if (!vertex) return std::unexpected(vertex.error());
        // The slack widens each entity's own tolerance: 0.01 with a slack of 0.02 accepts a
        // distance up to 0.03.
        if ((point - (*vertex)->point).norm() <= (*vertex)->tolerance + slack)
            return Result(topo::Shape(topo::Vertex{id, topo::Orientation::Forward}));
    }
    for (const topo::EdgeId id : ids) {
        const topo::record::Edge& edge = **model.edge(id);  // resolved above
        const topo::CurveId* curve_id = edge.geometry.curve();
        if (curve_id == nullptr) continue;  // a degenerate edge is never the answer
        auto curve = model.curve(*curve_id);
        if (!curve) return std::unexpected(curve.error());
        const auto foot = (*curve)->project(point);
        if (!foot) continue;
        const math::Interval& range = edge.geometry.range();
        const auto in_range = [&range](double t) { return range.lo() <= t && t <= range.hi(); };
        const double t = foot->t, period = curve_period(**curve);
        // On a circle with range 6 to 7, a foot at t = 0.5 is out of range, but 0.5 + 6.283 =
        // 6.783 is in. One period is tried each way, no more.
        const bool on_range = in_range(t) || (period != 0.0 && (in_range(t + period) || in_range(t - period)));
        if (on_range && foot->distance <= edge.tolerance + slack)
            return Result(topo::Shape(topo::Edge{id, topo::Orientation::Forward}));
    }
    return Result(std::nullopt);
}

}  // namespace norve::check
