// ops/offset/chain.cpp
#include "ops/offset/chain.h"

#include <cmath>
#include <utility>
#include <vector>

#include "geom/curve2.h"
#include "ops/offset/refusal.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::offset {

using platform::Vec3;

// Spreads an offset from the chosen faces over tangent edges, then works out where those edges go
// and expresses a moved curve as surfaces to intersect. `chain` records the smooth edges and
// floods across them; `carried` takes its `Chains`, samples face normals along each smooth edge
// and hands lines to `moved_line` and circles to `moved_circle`. `carried` relies on both faces of
// a smooth edge moving together, so it needs the same view and distance that `chain` was given.
// `constraints_of` works separately, from a curve alone.
std::expected<Chains, OpError> chain(const topo::Model& model, const edit::BodyView& view,
                                     const std::set<topo::FaceId>& chosen, double d, double linear, double angular) {
    Chains chains;
    std::map<topo::FaceId, std::vector<topo::FaceId>> neighbours;
    for (const auto& [edge, uses] : view.uses) {
        if (uses.size() != 2 || uses[0].face == uses[1].face) continue;
        const topo::record::Edge* record = NORVE_TRY(model.edge(edge));
        if (record->geometry.is_degenerate()) continue;
        const math::Interval& range = record->geometry.range();
        // Halving each bound before adding keeps the midpoint finite even where lo + hi would
        // overflow.
        const double t = 0.5 * range.lo() + 0.5 * range.hi();
        const std::optional<bool> tangent = NORVE_TRY(view.tangent_at(model, edge, t, std::fabs(d), linear, angular));
        // An empty answer counts as not tangent, so the edge stays out of `smooth` and the flood
        // cannot cross it.
        if (!tangent.value_or(false)) continue;
        chains.smooth.insert(edge);
        // Recorded in both directions, since the flood may arrive from either face. Two faces
        // sharing several smooth edges list each other repeatedly, which the set insertion below
        // absorbs.
        neighbours[uses[0].face].push_back(uses[1].face);
        neighbours[uses[1].face].push_back(uses[0].face);
    }
    chains.moving = chosen;
    std::vector<topo::FaceId> stack(chosen.begin(), chosen.end());
    while (!stack.empty()) {
        const topo::FaceId face = stack.back();
        stack.pop_back();
        auto it = neighbours.find(face);
        if (it == neighbours.end()) continue;
        // A face is pushed only when it is new to `moving`, so rings of tangent faces end and no
        // face is expanded twice.
        for (topo::FaceId next : it->second)
            if (chains.moving.insert(next).second) stack.push_back(next);
    }
    for (topo::FaceId face : chains.moving)
        if (!chosen.contains(face)) chains.dragged.insert(face);
    return chains;
}

namespace {

// `t` stays with the normal because `moved_circle` must evaluate the circle at the very parameter
// where the normal was taken.
struct Sample {
    double t = 0.0;
    Vec3 normal;
};

// The outward normal of the first use's face at the edge's two ends and its middle.
std::expected<std::array<Sample, 3>, OpError> normals_along(const topo::Model& model, const edit::BodyView& view,
                                                            const edit::UseAt& use, const math::Interval& range) {
    const topo::Held<geom::Curve2> pcurve = NORVE_TRY(model.curve2(use.pcurve));
    std::array<Sample, 3> samples;
    const double ts[3] = {range.lo(), 0.5 * range.lo() + 0.5 * range.hi(), range.hi()};
    for (std::size_t i = 0; i < 3; ++i) {
        // The edge's parameter is fed straight to the pcurve, so both must share one
        // parametrisation.
        const Vec3 normal = NORVE_TRY(view.outward(model, use.face, pcurve->point(ts[i])));
        samples[i] = {ts[i], normal};
    }
    return samples;
}

// One shift can serve the whole line only if the normal does not turn along it. For unit normals
// the cross product's length is the sine of the angle between them, compared with `angular`; the
// negated test also refuses a NaN.
std::expected<geom::Curve, OpError> moved_line(const geom::Line& line, const std::array<Sample, 3>& samples,
                                               topo::EdgeId edge, double d, double angular) {
    const Vec3 n0 = samples[0].normal;
    for (const Sample& s : samples)
        if (!(s.normal.cross(n0).norm() <= angular))
            return std::unexpected(refused(OffsetReason::NoExactOffset, {forward(edge)}));
    return geom::Curve(geom::Line{line.origin + d * n0, line.direction});
}

// Splits the normal into a radial part `rho` and an axial part `alpha`, which must be the same at
// all samples; the radius then grows by rho * d and the centre slides by alpha * d along the axis.
// With radius 5 and d = 2, an outward radial normal (rho 1, alpha 0) gives radius 7, an inward one
// (rho -1) gives 3, and an axial one (rho 0, alpha 1) keeps 5 and moves the centre by 2.
std::expected<geom::Curve, OpError> moved_circle(const geom::Circle& circle, const std::array<Sample, 3>& samples,
                                                 const topo::record::Edge& record, topo::EdgeId edge, double d,
                                                 double linear, double angular) {
    const math::Frame& frame = circle.frame;
    const Vec3 centre = frame.origin(), z = frame.z();
    const geom::Curve curve(circle);
    const auto radial = [&](double t) { return (curve.point(t) - centre) / circle.radius; };
    const double rho = radial(samples[0].t).dot(samples[0].normal);
    const double alpha = z.dot(samples[0].normal);
    for (const Sample& s : samples)
        if (!(std::fabs(radial(s.t).dot(s.normal) - rho) <= angular) || !(std::fabs(z.dot(s.normal) - alpha) <= angular))
            return std::unexpected(refused(OffsetReason::NoExactOffset, {forward(edge)}));
    const double radius = circle.radius + rho * d;
    // A radius no larger than the edge's tolerance or `linear` counts as a point. This also
    // catches a negative one: radius 5 with rho -1 and d = 6 gives -1.
    if (std::fmax(record.tolerance, linear) >= radius)
        return std::unexpected(refused(OffsetReason::Vanishes, {forward(edge)}));
    // The axes are kept, so a parameter on the moved circle lies at the same angle as on the old
    // one.
    auto moved = math::Frame::from_orthonormal(centre + (alpha * d) * z, frame.x(), frame.y(), z);
    if (!moved) return std::unexpected(refused(OffsetReason::NoExactOffset, {forward(edge)}));
    return geom::Curve(geom::Circle{*moved, radius});
}

}  // namespace

std::expected<CarriedEdges, OpError> carried(const topo::Model& model, const edit::BodyView& view,
                                             const Chains& chains, double d, double linear, double angular) {
    CarriedEdges moved;
    for (topo::EdgeId edge : chains.smooth) {
        auto it = view.uses.find(edge);
        // Testing the first face is enough: a smooth edge joins its two faces in `chain`, so they
        // move together or not at all.
        if (it == view.uses.end() || it->second.size() != 2 || !chains.moving.contains(it->second[0].face)) continue;
        const topo::record::Edge* record = NORVE_TRY(model.edge(edge));
        const topo::CurveId* curve_id = record->geometry.curve();
        if (!curve_id) continue;
        const std::array<Sample, 3> samples =
            NORVE_TRY(normals_along(model, view, it->second[0], record->geometry.range()));
        const topo::Held<geom::Curve> curve = NORVE_TRY(model.curve(*curve_id));
        // Starts as the refusal, so a curve that is neither a line nor a circle falls through both
        // branches and ends the whole call with `NoExactOffset`.
        std::expected<geom::Curve, OpError> made = std::unexpected(refused(OffsetReason::NoExactOffset, {forward(edge)}));
        if (const auto* line = geom::get_if<geom::Line>(&*curve))
            made = moved_line(*line, samples, edge, d, angular);
        else if (const auto* circle = geom::get_if<geom::Circle>(&*curve))
            made = moved_circle(*circle, samples, *record, edge, d, linear, angular);
        if (!made) return std::unexpected(std::move(made.error()));
        moved.emplace(edge, std::move(*made));
    }
    return moved;
}

namespace {

std::optional<Constraint> plane_constraint(Vec3 origin, Vec3 normal, topo::FaceId face) {
    auto frame = math::Frame::from_z(origin, normal);
    if (!frame) return std::nullopt;
    return Constraint{geom::Surface(geom::Plane{*frame}), face};
}

}  // namespace

std::optional<std::array<Constraint, 2>> constraints_of(const geom::Curve& curve, topo::FaceId face) {
    if (const auto* line = geom::get_if<geom::Line>(&curve)) {
        // With z along the line, the frame's x and y are perpendicular to it and to each other, so
        // the planes having them as normals both contain the line and cross at a right angle, the
        // best conditioned way to pin it down.
        auto frame = math::Frame::from_z(line->origin, line->direction);
        if (!frame) return std::nullopt;
        auto first = plane_constraint(line->origin, frame->x(), face);
        auto second = plane_constraint(line->origin, frame->y(), face);
        if (!first || !second) return std::nullopt;
        return std::array<Constraint, 2>{std::move(*first), std::move(*second)};
    }
    if (const auto* circle = geom::get_if<geom::Circle>(&curve)) {
        auto plane = plane_constraint(circle->frame.origin(), circle->frame.z(), face);
        if (!plane) return std::nullopt;
        // The cylinder shares the circle's frame, so its axis is the plane's normal and the two
        // surfaces meet squarely in exactly that circle.
        return std::array<Constraint, 2>{
            std::move(*plane), Constraint{geom::Surface(geom::Cylinder{circle->frame, circle->radius}), face}};
    }
    return std::nullopt;
}

}  // namespace norve::ops::offset
