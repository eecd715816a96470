// ops/blend/rings/blend_surface.cpp
#include "ops/blend/rings/blend_surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "math/frame.h"
#include "math/periodic.h"
#include "platform/try.h"

namespace norve::ops::blend {

using platform::Vec2;
using platform::Vec3;

namespace {

OpError leaves_trace(const RingEdge& e, std::size_t face) {
    return OpError::Degenerate{BlendReason::LeavesFace, {forward(e.edge), forward(e.faces.faces[face])}};
}

bool both_lines(const RingEdge& e) {
    return std::holds_alternative<Trace::Line>(e.meridians[0].trace.value) &&
           std::holds_alternative<Trace::Line>(e.meridians[1].trace.value);
}

// The trace moved by `by` along its normal at E's point: a line parallel to itself, a circle
// grown or shrunk as the normal leaves or enters it.
Trace offset_trace(const Meridian& m, Vec2 edge_point, double by) {
    if (const auto* line = std::get_if<Trace::Line>(&m.trace.value))
        return {Trace::Line{line->point + by * m.normal, line->direction}};
    const auto& circle = std::get<Trace::Circle>(m.trace.value);
    // +1 when the normal points away from the circle's centre. A trace of radius 10 with such a
    // normal shrinks to 8 when `by` is −2, as for a convex edge with a fillet of radius 2.
    const double k = sign_bit((edge_point - circle.centre).dot(m.normal));
    return {Trace::Circle{circle.radius + k * by, circle.centre}};
}

// The ball's centre B in the meridian plane.
std::expected<Vec2, OpError> ball_centre(const RingEdge& e, double r_s) {
    const std::array<Vec2, 2> n{e.meridians[0].normal, e.meridians[1].normal};
    if (both_lines(e)) {
        // The centre must lie r_s from both lines along their normals. Starting at r_s * n0 and
        // sliding by lambda along face 0 keeps the first distance, and solving for the second
        // gives lambda. For n0 = (0, 1), n1 = (1, 0), inward[0] = (−1, 0), r_s = −2 and E's point
        // (10, 0), lambda is 2 and the centre is (8, −2).
        const double lambda = r_s * (1.0 - n[0].dot(n[1])) / e.inward[0].dot(n[1]);
        return e.edge_point + r_s * n[0] + lambda * e.inward[0];
    }
    std::array<Trace, 2> moved;
    for (std::size_t i = 0; i < 2; ++i) {
        moved[i] = offset_trace(e.meridians[i], e.edge_point, r_s);
        // A ball at least as large as the circle it rolls inside leaves no offset trace, so the
        // face is refused before the crossing is sought.
        if (const auto* circle = std::get_if<Trace::Circle>(&moved[i].value); circle && circle->radius <= 0.0)
            return std::unexpected(leaves_trace(e, i));
    }
    // Each point of a moved trace is one ball radius from its face, so a crossing touches both. Of
    // two crossings, the one nearer the edge is the blend's.
    const std::optional<Vec2> crossed = moved[0].crossing(moved[1], e.edge_point);
    if (!crossed) return std::unexpected(leaves_trace(e, e.axis_face));
    return *crossed;
}

// The foot of the ball on face i's trace.
std::expected<Vec2, OpError> ball_foot(const RingEdge& e, std::size_t i, Vec2 ball) {
    if (const auto* line = std::get_if<Trace::Line>(&e.meridians[i].trace.value))
        return line->point + (ball - line->point).dot(line->direction) * line->direction;
    const auto& circle = std::get<Trace::Circle>(e.meridians[i].trace.value);
    const Vec2 out = ball - circle.centre;
    const double d = out.norm();
    // A ball centred on the trace's own centre is equally far from the whole circle, so it has no
    // single foot and the division below would be by zero.
    if (d == 0.0) return std::unexpected(leaves_trace(e, i));
    return circle.centre + circle.radius * (out / d);
}

std::expected<Blended, OpError> fillet_ring(const BlendCtx& ctx, const RingEdge& e) {
    const double r = ctx.value;
    // Sigma turns the radius into a signed offset along the outward normals: negative at a convex
    // edge, which puts the ball on the inner side of both faces.
    const Vec2 ball = NORVE_TRY(ball_centre(e, e.sigma * r));
    std::array<Vec2, 2> feet;
    for (std::size_t i = 0; i < 2; ++i) feet[i] = NORVE_TRY(ball_foot(e, i, ball));
    const double tau = e.faces.tolerance;
    for (std::size_t i = 0; i < 2; ++i)
        if (feet[i].x <= tau) return std::unexpected(leaves_trace(e, i));
    if (r + tau >= ball.x) return std::unexpected(leaves_trace(e, e.axis_face));
    std::array<double, 2> v{};
    for (std::size_t i = 0; i < 2; ++i) {
        // The angle of each foot seen from the ball's centre is the torus's second parameter. For
        // the centre (8, −2), the feet (8, 0) and (10, −2) give π/2 and 0. Negative angles are
        // first lifted into [0, 2π); the step after this loop may then raise one beyond 2π, so
        // callers must not assume v stays below a full turn.
        v[i] = std::atan2(feet[i].y - ball.y, feet[i].x - ball.x);
        if (v[i] < 0.0) v[i] += math::kTwoPi;
    }
    // The quarter of the tube between the feet is the short way round: across 0 when they lie
    // on either side of it.
    if (std::abs(v[0] - v[1]) > math::kPi) v[v[0] < v[1] ? 0 : 1] += math::kTwoPi;
    // Taking e.radial as the x axis puts u = 0 at E's start, where the seam and the placing of the
    // contacts expect it.
    const math::Frame frame = NORVE_TRY(math::Frame::make(e.centre() + ball.y * e.axis, e.axis, e.radial));
    return Blended{{NORVE_TRY(e.circle_at(feet[0])), NORVE_TRY(e.circle_at(feet[1]))},
                   NORVE_TRY(e.circle_at(ball)),
                   geom::Surface(geom::Torus{frame, ball.x, r}),
                   v,
                   {std::min(v[0], v[1]), std::max(v[0], v[1])},
                   e.radial};
}

// Where the chamfer's chord meets face i's trace, at the distance from E's point.
std::expected<Vec2, OpError> chamfer_contact(const BlendCtx& ctx, const RingEdge& e, std::size_t i) {
    // This is the contact itself on a straight trace. On a circular one it is off the trace and
    // just tells which of the two crossings lies on the face's side.
    const Vec2 along = e.edge_point + ctx.value * e.inward[i];
    if (std::holds_alternative<Trace::Line>(e.meridians[i].trace.value)) return along;
    // The chamfer distance is measured straight from E's point, not as arc length along the trace.
    const Trace around{Trace::Circle{ctx.value, e.edge_point}};
    const std::optional<Vec2> crossed = around.crossing(e.meridians[i].trace, along);
    if (!crossed) return std::unexpected(leaves_trace(e, i));
    return *crossed;
}

std::expected<Blended, OpError> chamfer_ring(const BlendCtx& ctx, const RingEdge& e) {
    std::array<Vec2, 2> q;
    for (std::size_t i = 0; i < 2; ++i) q[i] = NORVE_TRY(chamfer_contact(ctx, e, i));
    // The negated comparison also refuses a radius that is not a number.
    for (std::size_t i = 0; i < 2; ++i)
        if (!(q[i].x > e.faces.tolerance)) return std::unexpected(leaves_trace(e, i));
    const Vec2 k = q[1] - q[0];
    const double length = k.norm();
    // Each ratio to the length is the sine of the chord's angle to the axis or to the plane square
    // to it. Near zero the surface would be a cylinder or a plane, which the cone below cannot
    // represent.
    if (std::abs(k.x) <= ctx.angular_tolerance * length || std::abs(k.y) <= ctx.angular_tolerance * length) {
        if (both_lines(e)) return std::unexpected(OpError::not_found("a chamfer's chord oblique to the axis"));
        return std::unexpected(OpError::Unsupported{forward(e.faces.faces[0]), e.surfaces[0].geom_kind(),
                                                    forward(e.faces.faces[1]), e.surfaces[1].geom_kind()});
    }
    // The cone opens from the smaller contact circle, so its z axis points from the inner height
    // to the outer one. Contacts (8, 0) and (10, −2) give an axis along −a, a half angle of 45°
    // and v = 0 and 2.83. Since z may oppose a, u may run against E's angle; placed_contact reads
    // the direction off the pcurve for this reason.
    const std::size_t inner = q[0].x <= q[1].x ? 0 : 1, outer = 1 - inner;
    const math::Frame frame = NORVE_TRY(
        math::Frame::make(e.centre() + q[inner].y * e.axis, (q[outer].y - q[inner].y) * e.axis, e.radial));
    std::array<double, 2> v{};
    v[outer] = length;
    return Blended{{NORVE_TRY(e.circle_at(q[0])), NORVE_TRY(e.circle_at(q[1]))},
                   std::nullopt,
                   geom::Surface(geom::Cone{frame, q[inner].x, std::atan2(std::abs(k.x), std::abs(k.y))}),
                   v,
                   {0.0, length},
                   e.radial};
}

}  // namespace

// A kind other than Chamfer takes the fillet path, so an added kind needs its own branch here.
// Both paths read ctx.value, as a distance or as a radius.
std::expected<Blended, OpError> blend_surface(const BlendCtx& ctx, const RingEdge& e) {
    return ctx.kind == BlendKind::Chamfer ? chamfer_ring(ctx, e) : fillet_ring(ctx, e);
}

}  // namespace norve::ops::blend
