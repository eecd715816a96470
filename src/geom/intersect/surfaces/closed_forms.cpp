/*
 * Intersects planes, cylinders and elliptic cylinders by formula, giving lines, circles and
 * ellipses. Each entry point first measures the angle between the normals or axes, and that angle
 * picks the case: parallel, perpendicular or oblique. Within a case, tangency is tested before a
 * miss, so surfaces separated by no more than the linear tolerance still touch. Cylinder pairs
 * without a simple conic answer are handed to the numeric tracer, which is what the bounds and
 * meter are for. Frames and directions are taken to be orthonormal, and values that are not
 * numbers are turned into Degenerate errors where a test would let them through.
 */
#include "geom/intersect/surfaces/closed_forms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "geom/curve.h"
#include "geom/intersect/conic2.h"
#include "geom/intersect/section_frames.h"
#include "geom/pcurve/pcurve.h"
#include "geom/trace/section.h"
#include "platform/ieee.h"
#include "platform/try.h"
#include "math/periodic.h"

namespace norve::geom::intersect {

namespace {

using platform::Vec2;
using platform::Vec3;

using math::kHalfPi;

GeomError non_finite_frame(SurfaceKind kind) {
    return GeomError::Degenerate{GeomKind::surface(kind), "non-finite frame"};
}

// Where the axis w pierces the plane: the origin moved along w.
Vec3 pierce(const math::Frame& plane, const math::Frame& axis) {
    const Vec3 n = plane.z(), w = axis.z();
    // Solves (axis origin + t·w − plane origin)·n = 0 for t. The axis must not be parallel to the
    // plane, or the division has no finite answer; callers deal with that case first. For the
    // plane z = 5 and a vertical axis from (1, 2, 0), t is 5 and the point is (1, 2, 5).
    const double t = (plane.origin() - axis.origin()).dot(n) / n.dot(w);
    return axis.origin() + t * w;
}

SurfaceIntersection one_curve(Curve curve, MeetKind kind) {
    return SurfaceIntersection::Curves{{MeetCurve{std::move(curve), kind}}, {}};
}

// The ruling of an elliptic cylinder at u: through S(u, 0), along the axis.
Line ruling(const EllipticCylinder& e, double u) {
    const math::Frame& f = e.frame;
    return Line{f.origin() + e.major_radius * std::cos(u) * f.x() + e.minor_radius * std::sin(u) * f.y(), f.z()};
}

// The plane/elliptic-cylinder section when the axis lies parallel to the plane.
std::expected<SurfaceIntersection, GeomError> elliptic_rulings(const Plane& plane, const EllipticCylinder& e,
                                                               double linear) {
    const Vec3 n = plane.frame.z(), w = e.frame.z();
    // Works in the cylinder's cross-section. The normal's part along the axis is dropped, being
    // small when the axis is parallel to the plane within tolerance, and the rest is rescaled to
    // the unit vector g.
    const Vec3 m = e.frame.vec_to_local(n);
    const double mm = m.x * m.x + m.y * m.y;
    if (mm == 0.0) return std::unexpected(frame_degenerate());
    const Vec3 local = e.frame.to_local(plane.frame.origin());
    const Vec2 g = Vec2{m.x, m.y} / std::sqrt(mm);
    // Signed distance from the axis to the plane's trace in the cross-section, measured along g.
    const double h = g.dot({local.x, local.y});
    const double a = e.major_radius, b = e.minor_radius;
    // Along g the ellipse point at u has the coordinate reach·cos(u − phi), so reach is the
    // farthest the ellipse extends and phi is where it does so. The plane meets it where that
    // coordinate equals h.
    const double reach = std::hypot(a * g.x, b * g.y);
    const double phi = std::atan2(b * g.y, a * g.x);
    // Data that is not a number would pass every test below and give rulings through nowhere.
    if (std::isnan(h) || std::isnan(reach)) return std::unexpected(frame_degenerate());
    // The touching point is at phi when the plane lies on the side g points to, and half a turn
    // further on when it lies on the other.
    if (std::abs(std::abs(h) - reach) <= linear) return one_curve(ruling(e, h >= 0.0 ? phi : phi + M_PI), MeetKind::Tangent);
    if (std::abs(h) >= reach) return SurfaceIntersection::Empty{};
    const Vec3 c = n.cross(w);
    // Written as a negated comparison so that a value that is not a number is refused too.
    if (!(c.norm_squared() > 0.0)) return std::unexpected(frame_degenerate());
    const Vec3 e_dir = c / c.norm();
    // For radii 2 and 1, g along x and h = 1, reach is 2 and phi is 0, so delta is π/3 and the
    // rulings pass through (1, ±0.866). The clamp keeps rounding from pushing the ratio outside
    // the arccosine's domain.
    const double delta = std::acos(std::clamp(h / reach, -1.0, 1.0));
    std::vector<Line> lines{ruling(e, phi - delta), ruling(e, phi + delta)};
    // Orders the two rulings along n × w, so which comes first does not depend on where the
    // cylinder's u starts. The plane and circular cylinder case gives its lines in the same order.
    const auto key = [&](const Line& l) { return e_dir.dot(l.origin - e.frame.origin()); };
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const Line& x, const Line& y) { return platform::total_less(key(x), key(y)); });
    return SurfaceIntersection::curves_of(MeetKind::Crossing, {lines[0], lines[1]});
}

// The oblique plane/elliptic-cylinder section: the cylinder's axes carried along w into the
// plane are conjugate semi-diameters of the ellipse.
std::expected<SurfaceIntersection, GeomError> elliptic_oblique(const Plane& plane, const EllipticCylinder& e) {
    const Vec3 n = plane.frame.z(), w = e.frame.z();
    const double nw = n.dot(w);
    const Vec3 centre = pierce(plane.frame, e.frame);
    // The axis projected into the plane gives the first in-plane direction u. It is a small
    // difference when the plane is nearly square to the axis, so the leftover part along n is
    // removed a second time before normalising.
    const Vec3 q = w - nw * n;
    if (!(q.norm_squared() > 0.0)) return std::unexpected(frame_degenerate());
    Vec3 u = q / q.norm();
    u = u - n.dot(u) * n;
    if (!(u.norm_squared() > 0.0)) return std::unexpected(frame_degenerate());
    u = u / u.norm();
    const Vec3 v = n.cross(u);
    const Vec3 xe = e.frame.x(), ye = e.frame.y();
    // Sliding a radius vector along w until its n component vanishes keeps it on the cylinder's
    // wall and brings it into the plane. With the normal tilted 60° from the axis, the radius in
    // the direction of tilt becomes twice as long, which matches a / cos 60°.
    const Vec3 big_a = e.major_radius * (xe - (xe.dot(n) / nw) * w);
    const Vec3 big_b = e.minor_radius * (ye - (ye.dot(n) / nw) * w);
    // Conjugate semi-diameters are in general not perpendicular, so the true axes have to be
    // worked out from them, as 2D vectors in the basis u, v.
    const PrincipalAxes axes = principal_axes({big_a.dot(u), big_a.dot(v)}, {big_b.dot(u), big_b.dot(v)});
    const Vec3 x = std::cos(axes.angle) * u + std::sin(axes.angle) * v;
    const auto frame = math::Frame::make(centre, n, x);
    if (!frame) return std::unexpected(frame_degenerate());
    return one_curve(Ellipse{*frame, axes.major, std::abs(axes.minor)}, MeetKind::Crossing);
}

// The vector negated when its component of largest magnitude (the first on a tie) is negative.
Vec3 canonical(Vec3 v) {
    // The strict comparison keeps the first component on a tie: (−1, 1, 0) is judged by its x and
    // becomes (1, −1, 0).
    int largest = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(v[i]) > std::abs(v[largest])) largest = i;
    return v[largest] < 0.0 ? -v : v;
}

// Cuts both cylinders square to a's axis, which leaves two circles whose common points each stand
// for one line along w1. Distances and radii alone decide between coincident, tangent, separate,
// nested and crossing.
std::expected<SurfaceIntersection, GeomError> parallel_cylinders(const Cylinder& a, const Cylinder& b,
                                                                 double linear) {
    const Vec3 w1 = a.frame.z(), oa = a.frame.origin();
    const double r1 = a.radius, r2 = b.radius;
    const Vec3 e = b.frame.origin() - oa;
    const Vec3 p = e - e.dot(w1) * w1;
    const double dist = p.norm();
    // Values that are not numbers fail every comparison below and would come out as two crossing
    // lines.
    if (std::isnan(dist) || std::isnan(r1) || std::isnan(r2)) return std::unexpected(non_finite_frame(SurfaceKind::Cylinder));
    if (dist <= linear) {
        if (std::abs(r1 - r2) <= linear) return SurfaceIntersection::Coincident{};
        return SurfaceIntersection::Empty{};
    }
    const Vec3 u = p / dist;
    // Distance from a's axis, along u, to the line through the circles' common points. With both
    // radii 5 and axes 6 apart it is 3, and h below is 4.
    const double alpha = (dist * dist + r1 * r1 - r2 * r2) / (2.0 * dist);
    // Covers touching from inside and from outside. The sign of alpha picks the side: for r1 = 1,
    // r2 = 3 and axes 2 apart, alpha is −1, so the contact lies on the far side of a from b.
    if (std::abs(dist - std::abs(r1 - r2)) <= linear || std::abs(dist - (r1 + r2)) <= linear)
        return one_curve(Line{oa + std::copysign(r1, alpha) * u, w1}, MeetKind::Tangent);
    if (dist > r1 + r2 || std::abs(r1 - r2) > dist) return SurfaceIntersection::Empty{};
    const double h = std::sqrt(std::max(r1 * r1 - alpha * alpha, 0.0));
    const Vec3 mid = oa + alpha * u, f = w1.cross(u);
    return SurfaceIntersection::curves_of(MeetKind::Crossing, {Line{mid - h * f, w1}, Line{mid + h * f, w1}});
}

// Two equal cylinders whose axes meet: the ellipses in the two planes that bisect the axes.
std::expected<SurfaceIntersection, GeomError> bisector_ellipses(const Cylinder& a, const Cylinder& b) {
    const Vec3 w1 = a.frame.z(), oa = a.frame.origin(), ob = b.frame.origin();
    // Turning b's axis to within a right angle of a's makes the sum and difference below
    // independent of how the axes were directed.
    const Vec3 w2 = w1.dot(b.frame.z()) < 0.0 ? -b.frame.z() : b.frame.z();
    const double dd = w1.dot(w2);
    const Vec3 e = ob - oa;
    const double p1 = e.dot(w1), p2 = e.dot(w2);
    // 1 − dd² from the cross product: near-parallel axes would round it to zero.
    const double sin2 = w1.cross(w2).norm_squared();
    if (!(sin2 > 0.0)) return std::unexpected(non_finite_frame(SurfaceKind::Cylinder));
    // Parameters of the closest points on the two axes. The axes may miss each other by up to the
    // tolerance, so the centre is put midway between those points.
    const double s = (p1 - dd * p2) / sin2, t = (dd * p1 - p2) / sin2;
    const Vec3 centre = 0.5 * ((oa + s * w1) + (ob + t * w2));
    // The sum and difference of two unit vectors are perpendicular, so each serves as the normal
    // of one ellipse plane and as the major direction of the other. Fixing their signs gives the
    // same frames when the cylinders are swapped.
    const Vec3 m1 = canonical(w1 - w2), m2 = canonical(w1 + w2);
    const double r = 0.5 * (a.radius + b.radius);
    const auto first = math::Frame::make(centre, m1, m2);
    const auto second = math::Frame::make(centre, m2, m1);
    if (!first || !second) return std::unexpected(non_finite_frame(SurfaceKind::Cylinder));
    // The major radius is r over the cosine between axis and plane normal, and that cosine is half
    // the length of the unnormalised normal. For axes at right angles the length is √2, so both
    // ellipses have major radius r·√2.
    return SurfaceIntersection::curves_of(MeetKind::Crossing, {Ellipse{*first, 2.0 * r / m1.norm(), r},
                                                               Ellipse{*second, 2.0 * r / m2.norm(), r}});
}

}  // namespace

std::expected<SurfaceIntersection, GeomError> plane_plane(const Plane& a, const Plane& b,
                                                          const math::Tolerance& tolerance) {
    const Vec3 na = a.frame.z(), nb = b.frame.z();
    if (!na.is_finite() || !nb.is_finite()) return std::unexpected(non_finite_frame(SurfaceKind::Plane));
    const Vec3 c = na.cross(nb);
    const double d = na.dot(nb);
    const Vec3 between = b.frame.origin() - a.frame.origin();
    if (std::atan2(c.norm(), std::abs(d)) <= tolerance.angular) {
        if (std::abs(between.dot(na)) <= tolerance.linear) return SurfaceIntersection::Coincident{};
        return SurfaceIntersection::Empty{};
    }
    const double cc = c.norm_squared();
    if (!(cc > 0.0)) return std::unexpected(non_finite_frame(SurfaceKind::Plane));
    const double h = nb.dot(between);
    // The point common to both planes that is nearest to a's origin: moving only along the two
    // normals adds no shift along the line. For perpendicular planes d is 0 and cc is 1, so the
    // move is simply h along nb.
    const Vec3 origin = a.frame.origin() + (-d * h / cc) * na + (h / cc) * nb;
    return one_curve(Line{origin, c / c.norm()}, MeetKind::Crossing);
}

std::expected<SurfaceIntersection, GeomError> plane_cylinder(const Plane& plane, const Cylinder& cylinder,
                                                             const math::Tolerance& tolerance) {
    const Vec3 n = plane.frame.z(), w = cylinder.frame.z();
    const double r = cylinder.radius;
    const Vec3 c = n.cross(w);
    // Angle between the plane's normal and the cylinder's axis: near 0 the section is a circle,
    // near a right angle it is made of lines, and between them it is an ellipse.
    const double theta = std::atan2(c.norm(), std::abs(n.dot(w)));
    if (theta <= tolerance.angular) {
        // The circle keeps the cylinder's own axes, so its parameter agrees with the cylinder's u.
        // It lies square to the axis, and so in the plane only to within the angular tolerance.
        const auto frame = NORVE_TRY(moved_frame(cylinder.frame, pierce(plane.frame, cylinder.frame), SurfaceKind::Cylinder));
        return one_curve(Circle{frame, r}, MeetKind::Crossing);
    }
    if (kHalfPi - theta <= tolerance.angular) {
        // Signed distance of the axis from the plane, with foot the axis origin dropped onto the
        // plane. For r = 5 and s = 3 the two lines run 4 either side of foot.
        const double s = (cylinder.frame.origin() - plane.frame.origin()).dot(n);
        const Vec3 foot = cylinder.frame.origin() - s * n;
        if (std::isnan(s) || std::isnan(r)) return std::unexpected(non_finite_frame(SurfaceKind::Cylinder));
        if (std::abs(std::abs(s) - r) <= tolerance.linear) return one_curve(Line{foot, w}, MeetKind::Tangent);
        if (r <= std::abs(s)) return SurfaceIntersection::Empty{};
        if (!(c.norm_squared() > 0.0)) return std::unexpected(non_finite_frame(SurfaceKind::Cylinder));
        const double h = std::sqrt(r * r - s * s);
        const Vec3 e = c / c.norm();
        return SurfaceIntersection::curves_of(MeetKind::Crossing, {Line{foot - h * e, w}, Line{foot + h * e, w}});
    }
    // The ellipse is stretched along the axis's projection on the plane, hence w as the x
    // direction. At 60° between normal and axis the major radius is 2r, while the minor one stays
    // r.
    const auto frame = math::Frame::make(pierce(plane.frame, cylinder.frame), n, w);
    if (!frame) return std::unexpected(non_finite_frame(SurfaceKind::Plane));
    return one_curve(Ellipse{*frame, r / std::abs(n.dot(w)), r}, MeetKind::Crossing);
}

std::expected<SurfaceIntersection, GeomError> plane_elliptic_cylinder(const Plane& plane,
                                                                      const EllipticCylinder& cylinder,
                                                                      const math::Tolerance& tolerance) {
    const Vec3 n = plane.frame.z(), w = cylinder.frame.z();
    const double theta = std::atan2(n.cross(w).norm(), std::abs(n.dot(w)));
    // The same three cases as for a circular cylinder, but the section keeps the cylinder's x and
    // y directions because the two radii belong to them.
    if (theta <= tolerance.angular) {
        const auto frame = moved_frame(cylinder.frame, pierce(plane.frame, cylinder.frame), SurfaceKind::EllipticCylinder);
        if (!frame) return std::unexpected(frame_degenerate());
        return one_curve(Ellipse{*frame, cylinder.major_radius, cylinder.minor_radius}, MeetKind::Crossing);
    }
    if (kHalfPi - theta <= tolerance.angular) return elliptic_rulings(plane, cylinder, tolerance.linear);
    return elliptic_oblique(plane, cylinder);
}

// How far apart the two axes run across `bounds`: their distance at the two ends of the bounds'
// reach along a's axis (the distance is affine along it, so the ends bound it). Not a number for
// bounds that are not finite.
double axis_spread(const Cylinder& a, const Cylinder& b, const math::Aabb& bounds) {
    const Vec3 w1 = a.frame.z(), oa = a.frame.origin(), ob = b.frame.origin();
    const Vec3 w2 = w1.dot(b.frame.z()) < 0.0 ? -b.frame.z() : b.frame.z();
    double lo = 0.0, hi = 0.0;
    // The bits of k choose the max or min of each coordinate, which visits all eight corners; the
    // first corner sets both limits.
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner{(k & 1) ? bounds.max.x : bounds.min.x, (k & 2) ? bounds.max.y : bounds.min.y,
                          (k & 4) ? bounds.max.z : bounds.min.z};
        const double s = (corner - oa).dot(w1);
        lo = k == 0 ? s : std::min(lo, s);
        hi = k == 0 ? s : std::max(hi, s);
    }
    const double cosine = w1.dot(w2), sb = (ob - oa).dot(w1);
    double out = 0.0;
    for (const double s : {lo, hi}) {
        // The point on b's axis is the one level with s along w1, found by dividing by the cosine
        // between the axes. Perpendicular axes have no such point, and the result is then not
        // finite.
        const Vec3 gap = (oa + s * w1) - (ob + ((s - sb) / cosine) * w2);
        const double d = gap.norm();
        // The caller tests for spread within tolerance, which this value fails, so such a pair
        // carries on to the general cases.
        if (!std::isfinite(d)) return std::numeric_limits<double>::quiet_NaN();
        out = std::max(out, d);
    }
    return out;
}

std::expected<SurfaceIntersection, GeomError> cylinder_cylinder(const Surface& a, const Surface& b,
                                                                const math::Aabb& bounds, math::Meter& meter,
                                                                const math::Tolerance& tolerance) {
    const Cylinder& ca = geom::get<Cylinder>(a);
    const Cylinder& cb = geom::get<Cylinder>(b);
    const Vec3 w1 = ca.frame.z(), w2 = cb.frame.z();
    const Vec3 c = w1.cross(w2);
    if (std::atan2(c.norm(), std::abs(w1.dot(w2))) <= tolerance.angular)
        return parallel_cylinders(ca, cb, tolerance.linear);
    // Axes that stay within the tolerance of each other across the bounds are one axis there, as
    // the faces' edges on them are judged: the walls coincide or do not meet.
    if (axis_spread(ca, cb, bounds) <= tolerance.linear) {
        if (std::abs(ca.radius - cb.radius) <= tolerance.linear) return SurfaceIntersection::Coincident{};
        return SurfaceIntersection::Empty{};
    }
    if (!(c.norm_squared() > 0.0)) return std::unexpected(non_finite_frame(SurfaceKind::Cylinder));
    // Distance between the two axis lines, taken along their common perpendicular. It needs c to
    // be nonzero, which the test before it ensures.
    const double apart = std::abs((c / c.norm()).dot(cb.frame.origin() - ca.frame.origin()));
    if (apart > ca.radius + cb.radius + tolerance.linear) return SurfaceIntersection::Empty{};
    // Only equal radii with meeting axes split into two plane ellipses; other pairs at an angle
    // are traced numerically.
    if (apart > tolerance.linear || std::abs(ca.radius - cb.radius) > tolerance.linear)
        return trace::traced(a, b, bounds, meter, tolerance);
    return bisector_ellipses(ca, cb);
}

std::expected<SurfaceIntersection, GeomError> elliptic_pair(const Surface& a, const Surface& b,
                                                            const CrossSection& first, const CrossSection& second,
                                                            const math::Aabb& bounds, math::Meter& meter,
                                                            const math::Tolerance& tolerance) {
    const math::Frame& fa = first.frame;
    const math::Frame& fb = second.frame;
    if (line_angle(fa.z(), fb.z()) > tolerance.angular) return trace::traced(a, b, bounds, meter, tolerance);
    // With parallel axes the problem becomes two conics in a's cross-section plane, where a's own
    // section sits at the origin along the coordinate axes.
    const Conic2 own{math::Frame2::identity(), first.major_radius, first.minor_radius};
    const Vec3 origin = fa.to_local(fb.origin());
    Vec2 x{1.0, 0.0};
    // A section that is round within tolerance has no meaningful major direction, so it keeps the
    // default x.
    if (std::abs(second.major_radius - second.minor_radius) > tolerance.linear) {
        const Vec3 local = fa.vec_to_local(fb.x());
        x = Vec2{local.x, local.y};
        if (x.norm_squared() == 0.0) return std::unexpected(non_finite_frame(b.kind()));
        x = x / x.norm();
    }
    // The second axis is rebuilt from x instead of being taken from b. An ellipse is symmetric
    // about its axes, so the section is the same even if b's axis points the opposite way.
    const auto frame = math::Frame2::from_orthonormal({origin.x, origin.y}, x, x.perp());
    if (!frame) return std::unexpected(non_finite_frame(b.kind()));
    const Conic2 other{*frame, second.major_radius, second.minor_radius};
    const auto meeting = conic_pair(own, other, tolerance.linear, tolerance.angular);
    if (!meeting)
        return std::unexpected(GeomError::Degenerate{
            a.geom_kind(), "the sections' meeting: " + std::string(math::message(meeting.error()))});
    if (meeting->is<ConicMeeting::Coincident>()) return SurfaceIntersection::Coincident{};
    if (meeting->is<ConicMeeting::Empty>()) return SurfaceIntersection::Empty{};
    SurfaceIntersection::Curves section;
    // Coincident and Empty have returned by now, which the unchecked use of the Points pointer
    // relies on.
    for (const ConicMeeting::Meeting& m : meeting->get_if<ConicMeeting::Points>()->meetings) {
        // m.t is a parameter on a's section, so the point is evaluated with a's radii and then
        // carried to world space; each meeting point becomes a line along a's axis.
        const Vec3 at = fa.to_world({first.major_radius * std::cos(m.t), first.minor_radius * std::sin(m.t), 0.0});
        section.curves.push_back(MeetCurve{Line{at, fa.z()}, m.tangent ? MeetKind::Tangent : MeetKind::Crossing});
    }
    return section;
}

}  // namespace norve::geom::intersect
