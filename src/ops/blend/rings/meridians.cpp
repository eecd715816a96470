// ops/blend/rings/meridians.cpp
#include "ops/blend/rings/meridians.h"

#include <cmath>
#include <utility>

#include "geom/analytic_frame.h"
#include "math/frame.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::blend {

using platform::Vec2;
using platform::Vec3;
using topo::Shape;

// The result is never zero, so a normal or direction scaled by it keeps its length even where the
// dot product behind it vanishes.
double sign_bit(double x) {
    if (std::isnan(x)) return x;
    return std::signbit(x) ? -1.0 : 1.0;
}

std::expected<Meridian, OpError> meridian_of(const geom::Surface& surface, Vec3 outward, Vec3 centre, double radius,
                                             Vec3 axis, Vec3 radial) {
    const double n_r = outward.dot(radial), n_z = outward.dot(axis);
    // A sphere's or torus's trace is a circle about (r_c, h); its normal at E's point points away
    // from that centre, turned outward by the face's own normal.
    const auto round = [&](double r_c, double h, double trace_radius) {
        // E's point is (radius, 0) here, so q has unit length when E lies on the surface. A sphere
        // of radius 5 centred at height −4 below a circle of radius 3 gives q = (0.6, 0.8).
        const Vec2 q = Vec2{radius - r_c, -h} / trace_radius;
        return Meridian{{Trace::Circle{trace_radius, {r_c, h}}}, sign_bit(n_r * q.x + n_z * q.y) * q};
    };
    switch (surface.kind()) {
    case geom::SurfaceKind::Plane:
        // A plane that contains the circle is square to the axis at height 0, so its trace needs
        // nothing from the surface, and its normal is a or −a.
        return Meridian{{Trace::Line{{0, 0}, {1, 0}}}, {0, sign_bit(n_z)}};
    case geom::SurfaceKind::Cylinder: {
        const auto& cylinder = geom::get<geom::Cylinder>(surface);
        // The trace stands at the cylinder's own radius, which may differ slightly from the
        // circle's; meridians() settles E's point by crossing the traces.
        return Meridian{{Trace::Line{{cylinder.radius, 0}, {0, 1}}}, {sign_bit(n_r), 0}};
    }
    case geom::SurfaceKind::Cone: {
        const auto& cone = geom::get<geom::Cone>(surface);
        // The cone's z axis may run against a. The sign s flips the trace's height component to
        // match, while the radius still grows along the direction.
        const double s = sign_bit(axis.dot(cone.frame.z()));
        const double sin_t = std::sin(cone.half_angle), cos_t = std::cos(cone.half_angle);
        // The vector (s cos, −sin) is perpendicular to the trace's direction (sin, s cos). The
        // face's own normal then decides between it and its opposite.
        const double k = sign_bit(n_r * s * cos_t - n_z * sin_t);
        return Meridian{{Trace::Line{{cone.radius, (cone.frame.origin() - centre).dot(axis)}, {sin_t, s * cos_t}}},
                        k * Vec2{s * cos_t, -sin_t}};
    }
    case geom::SurfaceKind::Sphere: {
        const auto& sphere = geom::get<geom::Sphere>(surface);
        return round(0.0, (sphere.frame.origin() - centre).dot(axis), sphere.radius);
    }
    case geom::SurfaceKind::Torus: {
        const auto& torus = geom::get<geom::Torus>(surface);
        return round(torus.major_radius, (torus.frame.origin() - centre).dot(axis), torus.minor_radius);
    }
    default:
        return std::unexpected(OpError::not_found("a face of revolution in the row"));
    }
}

std::expected<geom::Curve, OpError> RingEdge::circle_at(Vec2 point) const {
    // The frame takes z and x from E's circle rather than from a, whose sense may be opposite. A
    // parameter t thus means the same angle on E and on each contact circle, which lets E's range
    // be used on the contacts. The point's r becomes the radius, so callers check beforehand that
    // it is positive.
    const math::Frame frame =
        NORVE_TRY(math::Frame::make(centre() + point.y * axis, circle.frame.z(), circle.frame.x()));
    return geom::Curve(geom::Circle{frame, point.x});
}

namespace {

bool of_revolution(geom::SurfaceKind kind) {
    using geom::SurfaceKind;
    return kind == SurfaceKind::Cylinder || kind == SurfaceKind::Cone || kind == SurfaceKind::Sphere ||
           kind == SurfaceKind::Torus;
}

OpError faces_without_closed_form(const RingEdge& e) {
    return OpError::Unsupported{forward(e.faces.faces[0]), e.surfaces[0].geom_kind(), forward(e.faces.faces[1]),
                                e.surfaces[1].geom_kind()};
}

// The unit radial direction from C to the circle's point at t; a point on the axis is a fault.
std::expected<Vec3, OpError> radial_at(const BlendCtx& ctx, const RingEdge& e, double t) {
    const Vec3 d = geom::Curve(e.circle).point(t) - e.centre();
    // Besides rejecting a point on the axis, this keeps the division below away from a zero
    // length.
    if (d.norm_squared() <= ctx.default_tolerance * ctx.default_tolerance)
        return std::unexpected(OpError::not_found("a circular edge off its axis"));
    return d / d.norm();
}

// The faces' surfaces, which must have a closed form, and the axis they share with the circle.
std::expected<void, OpError> axis_of(const BlendCtx& ctx, const topo::record::Edge& record, RingEdge& e) {
    // Both surfaces are loaded before either is judged, because the refusal names the kinds of
    // both.
    for (std::size_t i = 0; i < 2; ++i) {
        const topo::record::Face* face = NORVE_TRY(ctx.model.face(e.faces.faces[i]));
        e.surfaces[i] = *NORVE_TRY(ctx.model.surface(face->surface));
        e.revolution[i] = of_revolution(e.surfaces[i].kind());
    }
    const auto open_form = [](const geom::Surface& s) {
        return s.kind() == geom::SurfaceKind::EllipticCylinder || s.kind() == geom::SurfaceKind::Nurbs;
    };
    // Two planes are refused here as well: neither supplies an axis.
    if (open_form(e.surfaces[0]) || open_form(e.surfaces[1]) || (!e.revolution[0] && !e.revolution[1]))
        return std::unexpected(faces_without_closed_form(e));
    e.axis_face = e.revolution[0] ? 0 : 1;
    const geom::Surface& axial = e.surfaces[e.axis_face];
    // Every face of revolution is analytic, so it has a frame.
    const auto frame_of = [](const geom::Surface& s) -> const math::Frame& { return *geom::analytic_frame(s); };
    e.axis = frame_of(axial).z();
    const topo::Held<geom::Curve> curve = NORVE_TRY(ctx.model.curve(*record.geometry.curve()));
    const auto* circle = geom::get_if<geom::Circle>(&*curve);
    if (!circle)
        return std::unexpected(OpError::Unsupported{forward(e.edge), curve->geom_kind(),
                                                    forward(e.faces.faces[e.axis_face]), axial.geom_kind()});
    e.circle = *circle;
    // Testing each face of revolution against the circle also makes two such faces coaxial with
    // one another, within tolerance, so the axis of one can stand for both.
    for (std::size_t i = 0; i < 2; ++i) {
        if (!e.revolution[i]) continue;
        const math::Frame& frame = frame_of(e.surfaces[i]);
        const Vec3 p = frame.to_local(circle->frame.origin());
        // The cross product's norm is the sine of the angle between the axes, so opposite axes
        // pass; meridian_of handles their sense. In local coordinates hypot(p.x, p.y) is the
        // centre's distance from the axis.
        const bool off = circle->frame.z().cross(frame.z()).norm() > ctx.angular_tolerance ||
                         std::hypot(p.x, p.y) > e.faces.tolerance;
        if (!off) continue;
        const geom::SurfaceKind kind = e.surfaces[i].kind();
        // A circular cylinder or cone carries circles only square to its axis, so a circle off it
        // means inconsistent geometry. A sphere also carries circles about other axes, which makes
        // that case valid but unsupported.
        if (kind == geom::SurfaceKind::Cylinder || kind == geom::SurfaceKind::Cone)
            return std::unexpected(OpError::not_found("a circular edge of a face of revolution about its axis"));
        return std::unexpected(faces_without_closed_form(e));
    }
    return {};
}

// The sign of the dihedral from the circle's tangent as F0 runs along E.
std::expected<void, OpError> dihedral_sign(const BlendCtx& ctx, RingEdge& e) {
    auto in_view = ctx.view.orientation.find(e.faces.faces[0]);
    if (in_view == ctx.view.orientation.end()) return std::unexpected(OpError::not_found("a face of the body view"));
    // Halving before adding avoids overflow. The tangent here and the radial in meridians() are
    // both combined with e.faces.normals, so the two midpoints must stay the same parameter.
    const double t_mid = e.range[0] / 2 + e.range[1] / 2;
    Vec3 tangent = geom::Curve(e.circle).eval(t_mid).d1;
    if (e.faces.uses[0].orientation != in_view->second) tangent = -1.0 * tangent;
    // The cross product points from the edge into F0. For a cap with normal (0, 0, 1) and tangent
    // (0, 1, 0) it is (−1, 0, 0); against a cylinder's normal (1, 0, 0) that gives c = −1, a
    // convex edge.
    const double c = e.faces.normals[0].cross(tangent).dot(e.faces.normals[1]);
    e.sigma = c < 0.0 ? -1.0 : 1.0;
    return {};
}

// The meridians, E's point among them and the inward directions.
std::expected<void, OpError> meridians(const BlendCtx& ctx, RingEdge& e) {
    const double t_mid = e.range[0] / 2 + e.range[1] / 2;
    const Vec3 u = NORVE_TRY(radial_at(ctx, e, t_mid));
    for (std::size_t i = 0; i < 2; ++i)
        e.meridians[i] =
            NORVE_TRY(meridian_of(e.surfaces[i], e.faces.normals[i], e.centre(), e.circle.radius, e.axis, u));
    const auto* line0 = std::get_if<Trace::Line>(&e.meridians[0].trace.value);
    const auto* line1 = std::get_if<Trace::Line>(&e.meridians[1].trace.value);
    e.edge_point = {e.circle.radius, 0};
    if (line0 && line1) {
        const std::optional<Vec2> crossed = e.meridians[0].trace.crossing(e.meridians[1].trace, e.edge_point);
        if (!crossed) return std::unexpected(OpError::not_found("two meridians crossing at the edge"));
        // Two straight traces define the edge more exactly than the stored circle, and the closed
        // formula in ball_centre relies on a point lying on both. With a circular trace the
        // nominal point stays.
        e.edge_point = *crossed;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const Meridian& m = e.meridians[i];
        const auto* line = std::get_if<Trace::Line>(&m.trace.value);
        const Vec2 t = line ? line->direction : Vec2{-m.normal.y, m.normal.x};
        // At a convex edge the way into a face runs against the other face's normal, at a concave
        // edge along it. A plane's (1, 0) beside a cylinder normal (1, 0) with sigma −1 becomes
        // (−1, 0), towards the axis.
        e.inward[i] = sign_bit(e.sigma * t.dot(e.meridians[1 - i].normal)) * t;
    }
    // Taken at the start rather than the middle, because the blend surface puts u = 0 here. The
    // meridian coordinates are unaffected, being the same in each half-plane about the axis.
    e.radial = NORVE_TRY(radial_at(ctx, e, e.range[0]));
    return {};
}

}  // namespace

std::expected<RingEdge, OpError> ring_edge(const BlendCtx& ctx, topo::EdgeId edge) {
    const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(edge));
    // Must come before axis_of, which dereferences the edge's curve.
    if (record->geometry.is_degenerate())
        return std::unexpected(OpError::Degenerate{BlendReason::CornerNotCovered, {forward(edge), forward(record->start)}});
    RingEdge e;
    e.edge = edge;
    e.start = record->start;
    e.end = record->end;
    e.edge_tolerance = record->tolerance;
    const math::Interval& range = record->geometry.range();
    e.range = {range.lo(), range.hi()};
    e.faces = NORVE_TRY(edge_faces(ctx, edge, *record));
    // The order matters: axis_of sets the surfaces, circle and axis, dihedral_sign needs the
    // circle to find sigma, and meridians needs all of these to orient the inward directions.
    NORVE_TRY(axis_of(ctx, *record, e));
    NORVE_TRY(dihedral_sign(ctx, e));
    NORVE_TRY(meridians(ctx, e));
    return e;
}

}  // namespace norve::ops::blend
