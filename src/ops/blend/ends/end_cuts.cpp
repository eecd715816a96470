// ops/blend/ends/end_cuts.cpp
#include "ops/blend/ends/end_cuts.h"

#include <cmath>

#include "ops/blend/stripe.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::blend {

using platform::Vec3;

namespace {

// The coefficients of a·s² + b·s + c = 0 for the line in the surface's frame; none for a surface
// that is not pierced.
struct Quadratic {
    // With a = 0 the equation is linear and has at most one root.
    double a, b, c;
};

std::optional<Quadratic> quadratic(Vec3 origin, Vec3 direction, const geom::Surface& surface) {
    if (const auto* cylinder = geom::get_if<geom::Cylinder>(&surface)) {
        const Vec3 p = cylinder->frame.to_local(origin), d = cylinder->frame.vec_to_local(direction);
        const double r = cylinder->radius;
        // This is x² + y² = r² with the line put in. For r = 2, origin (5, 0, 0) and direction
        // (-1, 0, 0) in the frame, a = 1, b = -10 and c = 21, so s is 3 or 7.
        return Quadratic{d.x * d.x + d.y * d.y, 2 * (p.x * d.x + p.y * d.y), p.x * p.x + p.y * p.y - r * r};
    }
    if (const auto* cone = geom::get_if<geom::Cone>(&surface)) {
        const Vec3 p = cone->frame.to_local(origin), d = cone->frame.vec_to_local(direction);
        // The section radius varies as R + k·z. `radius` is its value at the line's origin, and
        // its change along the line brings the terms in k·d.z.
        const double k = std::tan(cone->half_angle), radius = cone->radius + k * p.z;
        return Quadratic{d.x * d.x + d.y * d.y - k * k * d.z * d.z, 2 * (p.x * d.x + p.y * d.y - k * d.z * radius),
                         p.x * p.x + p.y * p.y - radius * radius};
    }
    return std::nullopt;
}

// The nearer root of the quadratic; none when it has no real root, or touches (roots within
// `tolerance`).
std::optional<double> nearer_root(const Quadratic& q, double near, double tolerance) {
    const auto [a, b, c] = q;
    // A leading coefficient lost in rounding would make the division by `a` meaningless, so the
    // equation is solved as linear. A line parallel to a cylinder's axis has b = 0 too and gives
    // none.
    if (std::abs(a) <= (std::abs(c) + std::abs(b)) * 0x1p-52) {
        if (b == 0.0) return std::nullopt;
        return -c / b;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0.0) return std::nullopt;
    // The square root is added with the sign of `b`, so the two terms never cancel; the second
    // root follows from the product c / a. For a = 1, b = -10, c = 21 the discriminant is 16,
    // `half` is 7, and the roots are 7 and 21 / 7 = 3.
    const double half = -0.5 * (b + (std::signbit(b) ? -1.0 : 1.0) * std::sqrt(discriminant));
    const double s1 = half == 0.0 ? 0.0 : half / a, s2 = half == 0.0 ? 0.0 : c / half;
    if (std::abs(s1 - s2) <= tolerance) return std::nullopt;
    return std::abs(s2 - near) < std::abs(s1 - near) ? s2 : s1;
}

}  // namespace

std::optional<double> pierce(Vec3 origin, Vec3 direction, const geom::Surface& surface, double near,
                             double tolerance) {
    const std::optional<Quadratic> q = quadratic(origin, direction, surface);
    if (!q) return std::nullopt;
    const std::optional<double> s = nearer_root(*q, near, tolerance);
    if (!s) return std::nullopt;
    if (const auto* cone = geom::get_if<geom::Cone>(&surface)) {
        const double z = cone->frame.to_local(origin + *s * direction).z;
        // The squared cone equation also holds where the section radius is negative, on the
        // mirrored nappe. The other root is not tried then, and the negated test turns a NaN away
        // as well.
        if (!(cone->radius + std::tan(cone->half_angle) * z >= 0.0)) return std::nullopt;
    }
    return s;
}

std::expected<Trim, OpError> cut_corner(const topo::Model& model, topo::EdgeId edge, topo::EdgeId corner,
                                        topo::VertexId vertex, Vec3 point) {
    const topo::record::Edge* record = NORVE_TRY(model.edge(corner));
    const topo::CurveId* curve_id = record->geometry.curve();
    if (!curve_id)
        return std::unexpected(OpError::Degenerate{BlendReason::CornerNotCovered, {forward(edge), forward(vertex)}});
    const topo::Held<geom::Curve> curve = NORVE_TRY(model.curve(*curve_id));
    const geom::CurveProjection foot = NORVE_TRY(curve->project(point));
    // The point must lie on the corner edge's curve within that edge's own tolerance.
    if (record->tolerance < foot.distance)
        return std::unexpected(OpError::not_found("the corner edge through the trim point"));
    const auto leaves = [&] {
        return OpError::Degenerate{BlendReason::LeavesFace, {forward(edge), forward(corner)}};
    };
    const double t0 = record->geometry.range().lo(), t1 = record->geometry.range().hi();
    double t = foot.t;
    // On a periodic curve the foot is moved by whole periods to the first value not below t0: with
    // period 2π, t0 = 5 and t = 1 it becomes about 7.28. Only the upper bound is then left to
    // check.
    if (const std::optional<double> period = curve_period(*curve)) t += std::ceil((t0 - t) / *period) * *period;
    else if (t < t0) return std::unexpected(leaves());
    if (t > t1) return std::unexpected(leaves());
    const bool at_start = record->start == vertex;
    const topo::record::Vertex* far = NORVE_TRY(model.vertex(at_start ? record->end : record->start));
    const bool kept = at_start ? t1 - t > 0.0 : t - t0 > 0.0;
    // The part kept must have a positive parameter length and the point must lie outside the far
    // vertex's tolerance; otherwise nearly nothing of the edge would remain.
    if (!kept || !((point - far->point).norm() > far->tolerance)) return std::unexpected(leaves());
    return Trim{corner, t, at_start};
}

std::expected<platform::Vec2, OpError> at_cut_corner(const topo::Model& model, const edit::BodyView& view,
                                                     topo::FaceId face, topo::EdgeId corner, double t) {
    if (auto it = view.uses.find(corner); it != view.uses.end())
        for (const edit::UseAt& use : it->second)
            if (use.face == face) {
                // The use's pcurve is evaluated at the edge's own parameter without conversion. If
                // the face uses the edge twice, the first use in the view's order decides.
                const topo::Held<geom::Curve2> pcurve = NORVE_TRY(model.curve2(use.pcurve));
                return pcurve->point(t);
            }
    return std::unexpected(OpError::not_found("the corner edge on the face across"));
}

std::expected<CornerTrims, OpError> cusp_trims(const topo::Model& model, topo::EdgeId edge,
                                               const std::array<topo::EdgeId, 2>& sides, topo::VertexId vertex,
                                               const std::array<Vec3, 2>& points) {
    // Each end point is cut on its own side edge, points[0] on A and points[1] on B; the first
    // failure is returned.
    const Trim a = NORVE_TRY(cut_corner(model, edge, sides[0], vertex, points[0]));
    const Trim b = NORVE_TRY(cut_corner(model, edge, sides[1], vertex, points[1]));
    return CornerTrims{std::nullopt, {a, b}, false};
}

}  // namespace norve::ops::blend
