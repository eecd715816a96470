// ops/blend/stripe.cpp
#include "ops/blend/stripe.h"

#include <cmath>

#include "check/classify/domain/face_domain.h"
#include "math/periodic.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::blend {

using platform::Vec3;
using topo::Shape;

namespace {

// Lays out a fillet or chamfer along one straight edge, and adds small helpers for lines,
// parameters and bands. The path runs through stripe(): edge_faces supplies the two uses and
// outward normals, closed_form admits the surfaces, the dihedral's sign is worked out, and
// chamfer_section or fillet_section places the section, which stripe() then puts into section
// order. The tangency test in edge_faces has to come before the placement, because the later
// formulas divide by quantities that vanish when the normals are parallel.
OpError refused(BlendReason reason, topo::EdgeId edge, const std::array<topo::FaceId, 2>& faces) {
    return OpError::Degenerate{reason, {forward(edge), forward(faces[0]), forward(faces[1])}};
}

// What the stripe knows of its edge before it places the section.
struct Dihedral {
    std::array<edit::UseAt, 2> uses;
    std::array<topo::FaceId, 2> faces;
    std::array<Vec3, 2> normals;  // outward, at the middle of the edge
    double tolerance = 0.0;       // the faces'
    geom::Line line;
    std::array<geom::GeomKind, 2> kinds{};  // of the faces' surfaces
    // After closed_form succeeds, this is set exactly when one face is a cylinder and the other a
    // plane; `round` has meaning only then.
    std::optional<std::size_t> cylinder;  // the cylinder's index
    geom::Cylinder round;
    // One sign lets the same formulas serve both cases: the ball centre lies s·r along a plane's
    // outward normal, inside the material for −1 and outside it for +1.
    double s = 1.0;  // −1 for a convex dihedral
};

// Steps 7 and 8: two planes or a plane and a cylinder, along a line.
std::expected<void, OpError> closed_form(const BlendCtx& ctx, topo::EdgeId edge, const topo::record::Edge& record,
                                         Dihedral& d) {
    auto& kinds = d.kinds;
    for (std::size_t i = 0; i < 2; ++i) {
        const topo::record::Face* face = NORVE_TRY(ctx.model.face(d.faces[i]));
        const topo::Held<geom::Surface> surface = NORVE_TRY(ctx.model.surface(face->surface));
        kinds[i] = surface->geom_kind();
        if (const auto* cylinder = geom::get_if<geom::Cylinder>(&*surface)) {
            if (d.cylinder) d.cylinder.reset();  // two cylinders: refused below
            else d.cylinder = i, d.round = *cylinder;
        }
    }
    const auto plane = [&](std::size_t i) { return kinds[i] == geom::GeomKind::surface(geom::SurfaceKind::Plane); };
    const bool planes = plane(0) && plane(1);
    const bool with_cylinder = d.cylinder && plane(1 - *d.cylinder);
    if (!planes && !with_cylinder)
        return std::unexpected(OpError::Unsupported{forward(d.faces[0]), kinds[0], forward(d.faces[1]), kinds[1]});
    if (!with_cylinder) d.cylinder.reset();
    const topo::Held<geom::Curve> curve = NORVE_TRY(ctx.model.curve(*record.geometry.curve()));
    const auto* line = std::get_if<geom::Line>(&*curve);
    if (!line) return std::unexpected(OpError::Unsupported{forward(edge), curve->geom_kind(), forward(d.faces[0]), kinds[0]});
    // Copied out, because `line` points into `curve`, which ends with this function while the
    // dihedral lives on.
    d.line = *line;
    return {};
}

// The index the section starts at and its angle θ, for the section directions u_0 and u_1.
std::pair<std::size_t, double> section_start(Vec3 direction, const std::array<Vec3, 2>& u) {
    // The signed angle from u_0 to u_1 about `direction`. With direction z, u_0 = y and u_1 = x it
    // is −π/2, so the section starts at index 1 and the swapped cross product gives +π/2.
    const double alpha = std::atan2(direction.dot(u[0].cross(u[1])), u[0].dot(u[1]));
    if (alpha > 0.0) return {0, alpha};
    return {1, std::atan2(direction.dot(u[1].cross(u[0])), u[0].dot(u[1]))};
}

// The section and its placement, before the contact lines are drawn.
struct Laid {
    StripeSection section;
    geom::Surface surface;
    math::Frame frame = math::Frame::world();
    // Indexed in the dihedral's face order, not in section order; stripe() does the swap through
    // `start`.
    std::array<Vec3, 2> offsets;  // δ_i, from the edge line's origin to contact line i
    std::size_t start = 0;
    double angle = 0.0, span = 0.0;
};

// Step 12: a chamfer's chord between two planes.
std::expected<Laid, OpError> chamfer_section(const BlendCtx& ctx, const Dihedral& d, Vec3 w, std::size_t start,
                                             double angle) {
    Laid placed;
    for (std::size_t i = 0; i < 2; ++i) {
        // w·n_i equals s, so taking s·n_i away leaves a vector lying in plane i, square to the
        // edge. For a convex right angle with normals x and y, w = −x − y and v_0 = −y, which puts
        // contact 0 at `value` down face 0.
        const Vec3 v = w - d.s * d.normals[i];
        // Guards the division by the length of v, which shrinks to zero as the two normals come
        // together.
        if (v.norm_squared() <= ctx.angular_tolerance * ctx.angular_tolerance)
            return std::unexpected(OpError::not_found("a contact off the blended edge"));
        placed.offsets[i] = ctx.value * (v / v.norm());
    }
    const Vec3 across = placed.offsets[1 - start] - placed.offsets[start];
    const double length = across.norm();
    const Vec3 t = across / length;
    // The frame's x runs from the starting contact to the other, so x is 0 on side 0 and `length`
    // on side 1. With t × direction as the normal, y comes out as (t × direction) × t = direction,
    // which keeps v running along the edge.
    placed.frame = NORVE_TRY(math::Frame::make(d.line.origin + placed.offsets[start], t.cross(d.line.direction), t));
    placed.surface = geom::Plane{placed.frame};
    placed.section = {StripeSection::Chord{}};
    placed.start = start;
    placed.angle = angle;
    placed.span = length;
    return placed;
}

// Step 13: a fillet's arc, the ball between two planes or between a plane and the cylinder.
std::expected<Laid, OpError> fillet_section(const BlendCtx& ctx, topo::EdgeId edge, const Dihedral& d, Vec3 w,
                                            std::array<Vec3, 2> u) {
    const double r = ctx.value;
    // Valid for two planes only: r·w is the point at signed distance s·r from both. A cylinder
    // face needs the centre and both directions replaced below.
    Vec3 centre = d.line.origin + r * w;
    if (d.cylinder) {
        const std::size_t c = *d.cylinder, p = 1 - c;
        const std::optional<Ball> ball = ruling_ball(d.round.frame, d.round.radius, d.line.origin, d.line.direction,
                                                     d.normals[p], d.normals[c], r, d.s, ctx.default_tolerance);
        if (!ball) return std::unexpected(refused(BlendReason::LeavesFace, edge, d.faces));
        centre = ball->centre;
        u[p] = ball->to_plane;
        u[c] = ball->to_cylinder;
    }
    // Worked out here from the final directions, since the cylinder case has just changed them and
    // with them the angle.
    const auto [start, angle] = section_start(d.line.direction, u);
    Laid placed;
    // The axis runs along the edge and x points at the starting contact, so the cylinder's u is 0
    // there and reaches `angle` at the other contact.
    placed.frame = NORVE_TRY(math::Frame::make(centre, d.line.direction, u[start]));
    placed.surface = geom::Surface(geom::Cylinder{placed.frame, r});
    placed.section = {StripeSection::Arc{centre, r}};
    for (std::size_t i = 0; i < 2; ++i) placed.offsets[i] = centre + r * u[i] - d.line.origin;
    placed.start = start;
    placed.angle = angle;
    placed.span = angle;
    return placed;
}

}  // namespace

std::expected<EdgeFaces, OpError> edge_faces(const BlendCtx& ctx, topo::EdgeId edge, const topo::record::Edge& record) {
    auto found = ctx.view.uses.find(edge);
    // An edge used once or more than twice has no single pair of faces to blend between.
    if (found == ctx.view.uses.end() || found->second.size() != 2)
        return std::unexpected(OpError::not_found("two uses of the blended edge"));
    EdgeFaces d;
    const math::Interval& range = record.geometry.range();
    // The ends are halved before the sum, so that large parameters cannot overflow.
    const double t_mid = range.lo() / 2 + range.hi() / 2;
    for (std::size_t i = 0; i < 2; ++i) {
        d.uses[i] = found->second[i];
        d.faces[i] = d.uses[i].face;
        const topo::Held<geom::Curve2> pcurve = NORVE_TRY(ctx.model.curve2(d.uses[i].pcurve));
        d.normals[i] = NORVE_TRY(ctx.view.outward(ctx.model, d.faces[i], pcurve->point(t_mid)));
    }
    d.tolerance = NORVE_TRY(edit::faces_tolerance(ctx.model, d.faces[0], d.faces[1]));
    // The sine of the angle between the normals. The second test scales it by the blend's value:
    // with a value of 2 and a sine of 0.001, a tolerance of 0.002 or more is refused.
    const double c = d.normals[0].cross(d.normals[1]).norm();
    if (c <= ctx.angular_tolerance || max_tolerance({d.tolerance, record.tolerance}) >= c * ctx.value)
        return std::unexpected(refused(BlendReason::TangentDihedral, edge, d.faces));
    return d;
}

std::expected<Stripe, OpError> stripe(const BlendCtx& ctx, topo::EdgeId edge) {
    const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(edge));
    // Has to come before closed_form, which dereferences the edge's curve.
    if (record->geometry.is_degenerate())
        return std::unexpected(OpError::Degenerate{BlendReason::CornerNotCovered, {forward(edge)}});
    if (record->start == record->end)
        return std::unexpected(OpError::not_found("an open edge, a closed one being a ring"));
    const EdgeFaces faces = NORVE_TRY(edge_faces(ctx, edge, *record));
    Dihedral d{faces.uses, faces.faces, faces.normals, faces.tolerance, {}, {}, std::nullopt, {}, 1.0};
    NORVE_TRY(closed_form(ctx, edge, *record, d));
    // The orientation of the edge's tangent as face 0 runs along it, and the dihedral's sign.
    auto in_view = ctx.view.orientation.find(d.faces[0]);
    if (in_view == ctx.view.orientation.end()) return std::unexpected(OpError::not_found("a face of the body view"));
    // The edge line's own direction need not be the way face 0 runs along it; without this factor
    // a reversed use would swap convex and concave.
    const double sense = d.uses[0].orientation == in_view->second ? 1.0 : -1.0;
    // n_0 × tangent points across face 0 towards its interior, and a convex edge has n_1 pointing
    // against that. With n_0 = z, tangent y and n_1 = x the product is (−x)·x = −1, so convex.
    const double turn = d.normals[0].cross(sense * d.line.direction).dot(d.normals[1]);
    d.s = turn < 0.0 ? -1.0 : 1.0;
    // From the edge line to the ball centre per unit of radius, and from the centre to each contact.
    const Vec3 w = d.s * (d.normals[0] + d.normals[1]) / (1.0 + d.normals[0].dot(d.normals[1]));
    const std::array<Vec3, 2> u{-d.s * d.normals[0], -d.s * d.normals[1]};
    // Used by the chamfer alone; fillet_section finds its own start and angle.
    const auto [start, angle] = section_start(d.line.direction, u);
    if (ctx.kind == BlendKind::Chamfer && d.cylinder)
        return std::unexpected(OpError::Unsupported{forward(d.faces[0]), d.kinds[0], forward(d.faces[1]), d.kinds[1]});
    const Laid placed = ctx.kind == BlendKind::Chamfer ? NORVE_TRY(chamfer_section(ctx, d, w, start, angle))
                                                       : NORVE_TRY(fillet_section(ctx, edge, d, w, u));
    // Contact lines, uses and faces are swapped together so that index 0 means the same side in
    // each; the vertices keep the edge's order.
    const std::size_t first = placed.start, second = 1 - placed.start;
    const auto contact = [&](std::size_t i) {
        return geom::Curve(geom::Line{d.line.origin + placed.offsets[i], d.line.direction});
    };
    return Stripe{placed.section,
                  {contact(first), contact(second)},
                  placed.surface,
                  {d.uses[first], d.uses[second]},
                  edge,
                  {record->start, record->end},
                  d.line.direction,
                  placed.frame,
                  placed.angle,
                  placed.span,
                  {d.faces[first], d.faces[second]},
                  d.tolerance,
                  d.cylinder.has_value(),
                  turn < 0.0};
}

std::optional<Ball> ruling_ball(const math::Frame& cylinder_frame, double cylinder_radius, Vec3 origin,
                                Vec3 direction, Vec3 plane_normal, Vec3 cylinder_normal, double radius, double s,
                                double linear) {
    // The point of the axis level with `origin`, which puts the rest of the work in one plane.
    // This holds only while the axis is parallel to `direction`.
    const Vec3 axis_point = cylinder_frame.origin() + (origin - cylinder_frame.origin()).dot(direction) * direction;
    const auto sign = [](double x) { return std::isnan(x) ? x : x < 0.0 ? -1.0 : 1.0; };
    // +1 where the face's normal points away from the axis, −1 where it points towards it. NaN is
    // passed on so that the negated comparisons below reject it.
    const double sigma = sign(cylinder_normal.dot(origin - axis_point));
    // The distance from axis to ball centre. With cylinder radius 10, r = 2 and σ = 1, it is 8 for
    // a convex edge and 12 for a concave one.
    const double v = cylinder_radius + s * sigma * radius;
    if (!(v > linear)) return std::nullopt;
    // Moving −b along the plane normal from the axis puts the centre at height s·r over the plane.
    // If the axis lies 6 below the plane, then with v = 8, s = −1 and r = 2, b = −4 and c2 = 48.
    const double b = plane_normal.dot(axis_point - origin) - s * radius;
    const double c2 = v * v - b * b;
    if (!(c2 > 0.0) || !(std::sqrt(c2) > linear)) return std::nullopt;
    const Vec3 m = direction.cross(plane_normal);
    // Both ±√c2 satisfy the distances; this picks the solution on the edge's side of the axis.
    const double sigma_m = sign((origin - axis_point).dot(m));
    const Vec3 centre = axis_point - b * plane_normal + sigma_m * std::sqrt(c2) * m;
    return Ball{centre, -s * plane_normal, -s * sigma * (centre - axis_point) / v};
}

std::optional<std::array<double, 2>> lines_cross(Vec3 p1, Vec3 d1, Vec3 p2, Vec3 d2, double tolerance) {
    // For unit directions 1 − m² is the square of this norm, so the test also guards the divisions
    // below.
    if (d1.cross(d2).norm() <= tolerance) return std::nullopt;
    const double m = d1.dot(d2);
    const Vec3 between = p2 - p1;
    const double r = d1.dot(between), o = d2.dot(between);
    // Solves t1 − m·t2 = r and m·t1 − t2 = o. For the x axis and a line along y through (3, −4,
    // 5), r = 3, o = −4 and m = 0 give t1 = 3 and t2 = 4; the gap of 5 is not reported.
    return std::array<double, 2>{(r - m * o) / (1.0 - m * m), (m * r - o) / (1.0 - m * m)};
}

std::optional<double> curve_period(const geom::Curve& curve) {
    if (geom::holds<geom::Circle>(curve) || geom::holds<geom::Ellipse>(curve)) return math::kTwoPi;
    if (const auto* nurbs = std::get_if<geom::nurbs::NurbsCurve>(&curve)) return nurbs->period();
    return std::nullopt;
}

bool within_range(const geom::Curve& curve, double t, double lo, double hi) {
    // With period 2π and the range [6, 7], t = 0.5 moves up one turn to about 6.78 and is inside.
    // There is no tolerance: a t just under `lo` lands almost a period higher.
    if (const std::optional<double> p = curve_period(curve)) t += std::ceil((lo - t) / *p) * *p;
    return t >= lo && t <= hi;
}

std::expected<std::pair<geom::Curve, std::array<double, 2>>, OpError> chord(Vec3 p, Vec3 q, double tolerance) {
    const Vec3 along = q - p;
    if (along.norm_squared() <= tolerance * tolerance)
        return std::unexpected(OpError::not_found("a segment of positive length"));
    const double length = along.norm();
    return std::pair{geom::Curve(geom::Line{p, along / length}), std::array<double, 2>{0.0, length}};
}

std::expected<double, OpError> band_u(const Stripe& stripe, Vec3 point) {
    if (std::holds_alternative<StripeSection::Chord>(stripe.section.value)) return stripe.frame.to_local(point).x;
    const geom::SurfaceProjection foot = NORVE_TRY(stripe.surface.project(point));
    const double u = foot.uv.x;
    // The cut lies opposite the middle of the arc. For a span of π/2 it is at 5π/4, so u = 6.2
    // reads as about −0.083.
    return u > (stripe.span + math::kTwoPi) / 2 ? u - math::kTwoPi : u;
}

geom::Curve2 placed(geom::Curve2 pcurve, std::optional<double> period, double t, double target) {
    if (!period) return pcurve;
    // One shift moves the whole curve, so it stays continuous and may leave the base period. With
    // period 2π, u = 6.2 and target 0.1, the quotient rounds to −1 and u becomes about −0.083.
    const double shift = std::round((target - pcurve.point(t).x) / *period) * *period;
    if (shift == 0.0) return pcurve;
    return pcurve.translated({shift, 0.0});
}

geom::Curve2 Stripe::place(geom::Curve2 pcurve, double t, double target) const {
    if (std::holds_alternative<StripeSection::Chord>(section.value)) return pcurve;
    return placed(std::move(pcurve), surface.period().u, t, target);
}

std::expected<bool, OpError> on_side_of_face(const topo::Model& model, topo::FaceId face, const geom::Curve2& pcurve,
                                             check::DomainSide side, double t0, double t1, std::uint64_t samples) {
    const topo::record::Face* record = NORVE_TRY(model.face(face));
    const double tolerance = max_tolerance({model.precision().default_tolerance, record->tolerance});
    const check::FaceDomain domain = NORVE_TRY(check::FaceDomain::of(model, face, tolerance));
    const std::uint64_t n = std::max<std::uint64_t>(samples, 1);
    for (std::uint64_t i = 1; i <= n; ++i) {
        // Three samples fall at 1/4, 1/2 and 3/4. The ends are left out since they may lie on the
        // face's boundary, where the side would not tell about the interior.
        const double f = static_cast<double>(i) / static_cast<double>(n + 1);
        if (domain.side(pcurve.point(f * t1 + (1.0 - f) * t0)).side != side) return false;
    }
    return true;
}

}  // namespace norve::ops::blend
