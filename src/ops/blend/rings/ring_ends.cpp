// ops/blend/rings/ring_ends.cpp
#include "ops/blend/rings/ring_ends.h"

#include <cmath>
#include <utility>

#include "geom/pcurve/pcurve.h"
#include "math/boxes/aabb.h"
#include "math/periodic.h"
#include "ops/blend/ends/end_cuts.h"
#include "ops/blend/ends/mixed.h"
#include "ops/blend/stripe.h"
#include "ops/blend/traced.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::blend {

using platform::Vec2;
using platform::Vec3;
using topo::EdgeId;
using topo::FaceId;
using topo::VertexId;

namespace {

// How a ring's end meets the face across: a plane through the axis (the section is the blend's
// own meridian section), a plane parallel to the axis but off it, a cylinder parallel to the axis
// beside it (both cross the contact circles, and the section is traced); none for any other.
enum class RingAcross : std::uint8_t { ThroughAxis, Flat, Round };

std::optional<RingAcross> across_of(const BlendCtx& ctx, const RingEdge& e, const geom::Surface& g, double tolerance) {
    if (const auto* plane = geom::get_if<geom::Plane>(&g)) {
        const Vec3 n = plane->frame.z();
        if (std::abs(n.dot(e.axis)) > ctx.angular_tolerance) return std::nullopt;
        return std::abs((plane->frame.origin() - e.centre()).dot(n)) <= tolerance ? RingAcross::ThroughAxis : RingAcross::Flat;
    }
    if (const auto* cylinder = geom::get_if<geom::Cylinder>(&g)) {
        const Vec3 off = cylinder->frame.origin() - e.centre();
        const Vec3 beside = off - off.dot(e.axis) * e.axis;
        if (cylinder->frame.z().cross(e.axis).norm() <= ctx.angular_tolerance && beside.norm() > tolerance)
            return RingAcross::Round;
    }
    return std::nullopt;
}

std::expected<geom::Surface, OpError> surface_of(const topo::Model& model, FaceId face) {
    const topo::record::Face* record = NORVE_TRY(model.face(face));
    return *NORVE_TRY(model.surface(record->surface));
}

OpError leaves_across(const RingEdge& e, FaceId g) {
    return OpError::Degenerate{BlendReason::LeavesFace, {forward(e.edge), forward(g)}};
}

// Where the contact circle `curve` crosses the face across on the side of E's point P_V (its
// parameter near t_V), by the crossing of two lines or circles in the circle's own plane.
std::expected<double, OpError> stop_on(const RingEdge& e, const geom::Curve& curve, const geom::Surface& g, RingAcross how,
                                       Vec3 p_v, double t_v, FaceId face, double tolerance) {
    const auto* circle = geom::get_if<geom::Circle>(&curve);
    if (!circle) return std::unexpected(OpError::not_found("a contact circle"));
    const Vec3 c = circle->frame.origin();
    const double r_c = circle->radius;
    Vec3 foot, e_dir;
    double h2 = 0.0;
    if (how == RingAcross::Flat) {
        const math::Frame& frame = geom::get<geom::Plane>(g).frame;
        const Vec3 n = frame.z();
        const Vec3 flat = n - n.dot(e.axis) * e.axis;
        const Vec3 n_perp = flat / flat.norm();
        const double delta = (frame.origin() - c).dot(n_perp);
        foot = c + delta * n_perp;
        e_dir = n_perp.cross(e.axis);
        h2 = r_c * r_c - delta * delta;
    } else {
        const auto& cylinder = geom::get<geom::Cylinder>(g);
        const Vec3 z_g = cylinder.frame.z(), o_g = cylinder.frame.origin();
        const Vec3 c_g = o_g + ((c - o_g).dot(e.axis) / z_g.dot(e.axis)) * z_g;
        const double d = (c_g - c).norm();
        const Vec3 u = (c_g - c) / d;
        const double m = (d * d + r_c * r_c - cylinder.radius * cylinder.radius) / (2.0 * d);
        foot = c + m * u;
        e_dir = u.cross(e.axis);
        h2 = r_c * r_c - m * m;
    }
    const double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
    const double s = (p_v - c).dot(e_dir);
    if (!(h2 > 0.0) || h <= tolerance || std::abs(s) <= tolerance) return std::unexpected(leaves_across(e, face));
    const Vec3 crossing = foot + (s < 0.0 ? -h : h) * e_dir;
    const double t = NORVE_TRY(curve.project(crossing)).t;
    return t + math::kTwoPi * std::round((t_v - t) / math::kTwoPi);
}

// The use of E on the face of each ring contact.
std::expected<std::array<edit::UseAt, 2>, OpError> contact_uses(const RingEdge& e,
                                                                const std::array<FaceId, 2>& faces) {
    std::array<edit::UseAt, 2> uses;
    for (std::size_t k = 0; k < 2; ++k) {
        const edit::UseAt* found = nullptr;
        for (const edit::UseAt& use : e.faces.uses)
            if (!found && use.face == faces[k]) found = &use;
        if (!found) return std::unexpected(OpError::not_found("a contact on one of the edge's faces"));
        uses[k] = *found;
    }
    return uses;
}

Vec3 edge_point_at(const RingEdge& e, double t) { return geom::Curve(e.circle).point(t); }

// E's point where the contacts stop: at V, or at E's middle when a side edge is tangent (the
// cusp's spine meets the contact there, not at V).
Vec3 stop_reference(const RingEdge& e, const LoneCorner& corner, std::size_t end) {
    if (corner.tangent) return edge_point_at(e, e.range[0] / 2 + e.range[1] / 2);
    return edge_point_at(e, e.range[end]);
}

}  // namespace

std::expected<ArcStops, OpError> arc_stops(const BlendCtx& ctx, const RingEdge& e, const Blended& blended,
                                           const ContactOrder& order, const std::set<VertexId>& tangent) {
    const std::array<FaceId, 2> faces{e.faces.faces[order[0]], e.faces.faces[order[1]]};
    const std::array<edit::UseAt, 2> uses = NORVE_TRY(contact_uses(e, faces));
    ArcStops out;
    out.ranges = {e.range, e.range};
    const std::array<VertexId, 2> vertices{e.start, e.end};
    for (std::size_t end = 0; end < 2; ++end) {
        if (tangent.contains(vertices[end])) continue;
        CornerAt corner = NORVE_TRY(corner_of(ctx, e.edge, uses, vertices[end], end == 0));
        out.corners[end] = NORVE_TRY(std::move(corner).lone(e.edge, vertices[end]));
    }
    for (std::size_t end = 0; end < 2; ++end) {
        if (!out.corners[end]) continue;
        const LoneCorner& corner = *out.corners[end];
        const geom::Surface g = NORVE_TRY(surface_of(ctx.model, corner.face));
        const std::optional<RingAcross> how = across_of(ctx, e, g, e.faces.tolerance);
        if (how != RingAcross::Flat && how != RingAcross::Round) continue;
        const Vec3 p_v = stop_reference(e, corner, end);
        for (std::size_t k = 0; k < 2; ++k) {
            if (corner.tangent == k) continue;
            out.ranges[k][end] = NORVE_TRY(stop_on(e, blended.contacts[order[k]], g, *how, p_v, e.range[end],
                                                   corner.face, e.faces.tolerance));
        }
    }
    return out;
}

namespace {

// The section of the blend across an end face, with its sense and what its end points need.
struct EndSectioned {
    geom::Curve curve;
    std::array<double, 2> range{};
    bool forward = true;
    std::array<double, 2> gaps{std::nan(""), std::nan("")};  // a traced section's only
};

OpError end_without_closed_form(const RingEdge& e, const Blended& blended, FaceId g, const geom::Surface& surface) {
    return OpError::Unsupported{forward(e.edge), blended.surface.geom_kind(), forward(g), surface.geom_kind()};
}

// Whether a point lies on the blend's band: within the tolerance of `v_range` across the tube of
// a torus (read by whole turns from its low end), or along the generators of a cone.
std::expected<bool, OpError> on_ring_band(const Blended& blended, Vec3 point, double tolerance) {
    const geom::SurfaceProjection foot = NORVE_TRY(blended.surface.project(point));
    const auto [lo, hi] = blended.v_range;
    const double v = foot.uv.y;
    if (const auto* torus = geom::get_if<geom::Torus>(&blended.surface)) {
        const double w = tolerance / torus->minor_radius;
        double turned = std::fmod(v - lo, math::kTwoPi);
        if (turned < 0.0) turned += math::kTwoPi;
        const double v_read = lo + turned;
        return v_read <= hi + w || v_read >= lo + math::kTwoPi - w;
    }
    return v >= lo - tolerance && v <= hi + tolerance;
}

std::expected<EndSectioned, OpError> end_section(const BlendCtx& ctx, math::Meter& meter, const RingEdge& e,
                                                 const Blended& blended, std::optional<RingAcross> how, std::size_t end,
                                                 FaceId g, const geom::Surface& surface,
                                                 const std::array<Vec3, 2>& points, double tolerance) {
    if (!how) return std::unexpected(end_without_closed_form(e, blended, g, surface));
    if (*how == RingAcross::ThroughAxis) {
        const Vec3 out = edge_point_at(e, e.range[end]) - e.centre();
        if (out.norm_squared() <= ctx.default_tolerance * ctx.default_tolerance)
            return std::unexpected(OpError::not_found("a circular edge off its axis"));
        auto [curve, range] = NORVE_TRY(blended.section(out / out.norm(), points, ctx.default_tolerance));
        return EndSectioned{std::move(curve), range, true, {std::nan(""), std::nan("")}};
    }
    const auto [lo, hi] = blended.v_range;
    const auto* torus = geom::get_if<geom::Torus>(&blended.surface);
    const double grow = torus ? 2.0 * torus->minor_radius : hi - lo;
    const math::Aabb box = math::Aabb{points[0], points[0]}.united(math::Aabb{points[1], points[1]}).inflated(grow);
    const KeepPoint keep = [&](Vec3 p) { return on_ring_band(blended, p, tolerance); };
    const Refusal refuse = [&] { return end_without_closed_form(e, blended, g, surface); };
    EndSection traced = NORVE_TRY(traced_end(blended.surface, surface, points, box, keep, refuse, tolerance,
                                             ctx.angular_tolerance, meter, e.edge));
    return EndSectioned{std::move(traced.curve), traced.range, traced.forward, traced.gaps};
}

// The cuts of the side edges: a cusp's where its tangent side edge passes through its contact's
// end point, else the corner's (extended beyond V at a corner of mixed convexity).
std::expected<CornerTrims, OpError> ring_trims(const BlendCtx& ctx, math::Meter& meter, const RingEdge& e,
                                               const LoneCorner& corner, const std::array<FaceId, 2>& faces,
                                               VertexId v, const std::array<Vec3, 2>& points) {
    if (!corner.tangent) return corner_trims(ctx, meter, {faces, corner.sides, e.edge, v}, points, e.convex());
    const std::size_t s = *corner.tangent;
    const EdgeId x = corner.sides[s];
    const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(x));
    const topo::CurveId* curve_id = record->geometry.curve();
    if (!curve_id) return std::unexpected(OpError::not_found("the cusp's spine's curve"));
    const geom::CurveProjection foot = NORVE_TRY(NORVE_TRY(ctx.model.curve(*curve_id))->project(points[s]));
    if (foot.distance > max_tolerance({record->tolerance, e.faces.tolerance}))
        return std::unexpected(
            OpError::Degenerate{BlendReason::TangentDihedral, {forward(e.edge), forward(x), forward(v)}});
    return cusp_trims(ctx.model, e.edge, corner.sides, v, points);
}

// One arc end across the face of a lone corner.
std::expected<ArcEnd, OpError> arc_end(const BlendCtx& ctx, math::Meter& meter, const RingEdge& e,
                                       const Blended& blended, const Placed& placed, std::size_t end) {
    const LoneCorner& corner = *placed.corners[end];
    const VertexId v = end == 0 ? e.start : e.end;
    const FaceId g = corner.face;
    const topo::record::Face* g_record = NORVE_TRY(ctx.model.face(g));
    const geom::Surface surface = *NORVE_TRY(ctx.model.surface(g_record->surface));
    // A face across without a closed form is refused before the side edges are cut: their cuts
    // assume the contacts stop on that face, so they would fail as faults first.
    const std::optional<RingAcross> how = across_of(ctx, e, surface, e.faces.tolerance);
    if (!how) return std::unexpected(end_without_closed_form(e, blended, g, surface));
    const std::array<RingContact, 2>& contacts = placed.contacts;
    const std::array<Vec3, 2> points{contacts[0].points[end], contacts[1].points[end]};
    const std::array<FaceId, 2> faces{contacts[0].face, contacts[1].face};
    const CornerTrims trims = NORVE_TRY(ring_trims(ctx, meter, e, corner, faces, v, points));
    const double tau = e.faces.tolerance;
    const double tolerance = max_tolerance({tau, g_record->tolerance});
    std::array<double, 2> tolerances{};
    for (std::size_t k = 0; k < 2; ++k)
        tolerances[k] = max_tolerance({tau, NORVE_TRY(ctx.model.edge(corner.sides[k]))->tolerance, g_record->tolerance});
    EndSectioned section =
        NORVE_TRY(end_section(ctx, meter, e, blended, how, end, g, surface, points, tolerance));
    for (std::size_t k = 0; k < 2; ++k) tolerances[k] = max_tolerance({tolerances[k], section.gaps[k]});
    const auto [lo, hi] = section.range;
    const math::Tolerance within{tolerance, ctx.angular_tolerance};
    geom::Curve2 on_face = NORVE_TRY(geom::pcurve_on(section.curve, lo, hi, surface, within, meter));
    if (*how != RingAcross::ThroughAxis) {
        // An extended cut lies off its edge: the other side's cut places the pcurve.
        const std::size_t reference = trims.extended == std::optional<std::size_t>(0) ? 1 : 0;
        const Trim& trim = trims.trims[reference];
        const Vec2 target = NORVE_TRY(at_cut_corner(ctx.model, ctx.view, g, trim.edge, trim.t));
        const bool at_lo = (reference == 0) == section.forward;
        on_face = NORVE_TRY(placed_uv(std::move(on_face), target, at_lo ? lo : hi, surface.period()));
    }
    const geom::Curve2& side0 = contacts[0].on_blend;
    Vec2 at_stop = side0.point(contacts[0].range[end]);
    if (*how == RingAcross::ThroughAxis) at_stop.y = blended.v_range[0];
    const geom::Curve2 on_blend = NORVE_TRY(
        placed_uv(NORVE_TRY(geom::pcurve_on(section.curve, lo, hi, blended.surface, within, meter)), at_stop,
                  section.forward ? lo : hi, blended.surface.period()));
    const check::DomainSide side = trims.mixed ? check::DomainSide::Outside : check::DomainSide::Inside;
    const bool kept = NORVE_TRY(on_side_of_face(ctx.model, g, on_face, side, lo, hi, ctx.check_samples));
    if (!kept) return std::unexpected(leaves_across(e, g));
    return ArcEnd{std::move(section.curve), std::move(on_face), on_blend, trims.trims, v, g,
                  section.range, tolerance, tolerances, section.forward};
}

}  // namespace

std::expected<std::array<RingEnd, 2>, OpError> face_end_of(const BlendCtx& ctx, math::Meter& meter, const RingEdge& e,
                                                           const Blended& blended, const Placed& placed) {
    const auto one = [&](std::size_t end) -> std::expected<RingEnd, OpError> {
        if (!placed.corners[end]) return RingEnd{RingEnd::Junction{end == 0 ? e.start : e.end}};
        return RingEnd{RingEnd::Face(NORVE_TRY(arc_end(ctx, meter, e, blended, placed, end)))};
    };
    std::expected<RingEnd, OpError> first = one(0);
    if (!first) return std::unexpected(std::move(first).error());
    std::expected<RingEnd, OpError> second = one(1);
    if (!second) return std::unexpected(std::move(second).error());
    return std::array<RingEnd, 2>{std::move(*first), std::move(*second)};
}

}  // namespace norve::ops::blend
