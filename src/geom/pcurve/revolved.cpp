// The exact pcurves on the surfaces about an axis: rulings, parallels and meridians.
#include <cmath>
#include <string>

#include "geom/pcurve/fitted.h"
#include "geom/pcurve/pcurve.h"
#include "geom/projection.h"
#include "math/periodic.h"
#include "math/precision.h"
#include "platform/number_text.h"

namespace norve::geom {

using platform::Vec3;

namespace {

using math::kPi;

// +1 for +0, −1 for −0; a NaN passes through.
double sign_or_nan(double x) { return std::isnan(x) ? x : std::copysign(1.0, x); }
// +1 when d ≥ 0, −1 otherwise (a NaN too).
double sign_of(double d) { return d >= 0.0 ? 1.0 : -1.0; }

// atan2(hypot(d_x, d_y), |d_z|): the angle between a local direction and the axis.
double axis_angle(Vec3 d) { return std::atan2(std::hypot(d.x, d.y), std::fabs(d.z)); }

// u0: the azimuth of the conic's x axis in the surface frame.
double azimuth_of_x(const math::Frame& surface, const math::Frame& conic) {
    const Vec3 X = surface.vec_to_local(conic.x());
    return math::wrap_angle(std::atan2(X.y, X.x));
}

}  // namespace

// A ruling and a parallel are exact; any other curve, such as an oblique section, goes to
// fitted_on, the one step that uses t0, t1 and the meter.
PcurveResult on_cylinder(const Curve& curve, double t0, double t1, const Cylinder& cylinder,
                         const math::Tolerance& tolerance, math::Meter& meter) {
    const math::Frame& f = cylinder.frame;
    if (const auto* line = std::get_if<Line>(&curve)) {
        const Vec3 d = f.vec_to_local(line->direction);
        // Only the direction is tested, so the line is taken to lie on the cylinder already. The
        // angle is the same for up and down, hence the sign of d.z below.
        if (axis_angle(d) <= tolerance.angular) {
            const Vec3 o = f.to_local(line->origin);
            // u stays at the origin's azimuth and v moves by t, up or down: a line falling from
            // local (0, 2, 5) gives u = π/2 and v = 5 − t.
            return Line2{{math::wrap_angle(std::atan2(o.y, o.x)), o.z}, {0.0, sign_or_nan(d.z)}};
        }
    } else if (const auto* circle = geom::get_if<Circle>(&curve)) {
        const math::Frame& c = circle->frame;
        const Vec3 centre = f.to_local(c.origin());
        // The circle must match in axis, centre and radius. The sign of the axes' dot product sets
        // the sense, so a circle with an opposed axis runs as u0 − t.
        if (line_angle(c.z(), f.z()) <= tolerance.angular && std::hypot(centre.x, centre.y) <= tolerance.linear &&
            std::fabs(circle->radius - cylinder.radius) <= tolerance.linear)
            return Line2{{azimuth_of_x(f, c), centre.z}, {sign_or_nan(c.z().dot(f.z())), 0.0}};
    }
    return fitted_on(curve, cylinder, meter, t0, t1, tolerance.linear);
}

PcurveResult on_elliptic_cylinder(const Curve& curve, double t0, double t1, const EllipticCylinder& cylinder,
                                  const math::Tolerance& tolerance, math::Meter& meter) {
    const math::Frame& f = cylinder.frame;
    const double a = cylinder.major_radius, b = cylinder.minor_radius;
    if (const auto* line = std::get_if<Line>(&curve)) {
        const Vec3 d = f.vec_to_local(line->direction);
        if (axis_angle(d) <= tolerance.angular) {
            const Vec3 o = f.to_local(line->origin);
            // θ is the ellipse's parameter, not the polar angle, so atan2(y, x) would not do: with
            // a = 2 and b = 1 the section point (1.414, 0.707) has θ = π/4 but polar angle 0.464.
            const auto foot = ellipse_nearest(a, b, o.x, o.y, line->origin.norm() + f.origin().norm());
            if (!foot)
                return std::unexpected(GeomError::Degenerate{
                    curve.geom_kind(),
                    "the ruling's section point is on " + std::string(text(foot.error())) + " of the ellipse"});
            return Line2{{foot->theta, o.z}, {0.0, sign_or_nan(d.z)}};
        }
    } else if (const auto* ellipse = geom::get_if<Ellipse>(&curve)) {
        const math::Frame& c = ellipse->frame;
        const Vec3 centre = f.to_local(c.origin());
        // The x axes must align too, which the round cylinder does not ask, because an ellipse
        // turned about the axis leaves the section.
        if (std::hypot(centre.x, centre.y) <= tolerance.linear && line_angle(c.z(), f.z()) <= tolerance.angular &&
            line_angle(c.x(), f.x()) <= tolerance.angular &&
            std::fabs(ellipse->major_radius - a) <= tolerance.linear &&
            std::fabs(ellipse->minor_radius - b) <= tolerance.linear)
            return parallel_pcurve(f, c, centre.z);
    }
    return fitted_on(curve, cylinder, meter, t0, t1, tolerance.linear);
}

PcurveResult on_cone(const Curve& curve, double t0, double t1, const Cone& cone, const math::Tolerance& tolerance,
                     math::Meter& meter) {
    const math::Frame& f = cone.frame;
    const double h = cone.half_angle;
    const double sh = std::sin(h), ch = std::cos(h);
    // Both exact cases divide by cos h, and with sin h near zero the radius would not change along
    // v, so such a cone is refused first.
    if (ch <= 0.0 || std::fabs(sh) <= math::kRelativeZero)
        return std::unexpected(GeomError::Degenerate{
            GeomKind::surface(SurfaceKind::Cone), "a cone's half-angle is in (0, π/2), not " + platform::plain(h)});
    if (const auto* circle = geom::get_if<Circle>(&curve)) {
        const math::Frame& c = circle->frame;
        const Vec3 centre = f.to_local(c.origin());
        if (std::hypot(centre.x, centre.y) <= tolerance.linear && line_angle(c.z(), f.z()) <= tolerance.angular) {
            // v runs along the ruling, so height is v·cos h and radius is cone.radius + v·sin h.
            // For h = 30° and a centre at z = 1.732, v = 2 and the radius has grown by 1.
            const double v = centre.z / ch;
            const Vec3 X = f.vec_to_local(c.x());
            // Beyond the apex the circle lies on the other nappe, where u is half a turn round.
            const double u = cone.radius + v * sh < 0.0 ? math::wrap_angle(std::atan2(X.y, X.x) + kPi)
                                                        : math::wrap_angle(std::atan2(X.y, X.x));
            return Line2{{u, v}, {sign_of(c.z().dot(f.z())), 0.0}};
        }
    } else if (const auto* line = std::get_if<Line>(&curve)) {
        const Vec3 d = f.vec_to_local(line->direction);
        // Turning the direction up the axis makes its horizontal part point to the ruling's
        // azimuth whichever way the line runs. For h = 30° and d = (−0.5, 0, −0.866), sigma = −1,
        // so the azimuth is 0 and v falls as t grows.
        const double sigma = sign_of(d.z);
        const double rx = sigma * d.x, ry = sigma * d.y;
        const double rho = std::hypot(rx, ry);
        const double alpha = std::atan2(rho, std::fabs(d.z));
        if (std::fabs(alpha - h) <= tolerance.angular) {
            if (rho <= math::kRelativeZero)
                return std::unexpected(GeomError::Degenerate{curve.geom_kind(), "the ruling has no radial direction"});
            const Vec3 o = f.to_local(line->origin);
            // u comes from the direction and not the origin, which may sit at the apex, where it
            // has no azimuth, or beyond it.
            return Line2{{math::wrap_angle(std::atan2(ry, rx)), o.z / ch}, {0.0, sigma}};
        }
    }
    return fitted_on(curve, cone, meter, t0, t1, tolerance.linear);
}

PcurveResult on_sphere(const Curve& curve, double t0, double t1, const Sphere& sphere,
                       const math::Tolerance& tolerance, math::Meter& meter) {
    const math::Frame& f = sphere.frame;
    if (const auto* circle = geom::get_if<Circle>(&curve)) {
        const math::Frame& c = circle->frame;
        const Vec3 centre = f.to_local(c.origin());
        // The latitude is taken from the height and the circle's own radius: radius 3 at height 4
        // gives atan2(4, 3) ≈ 0.927.
        if (std::hypot(centre.x, centre.y) <= tolerance.linear && line_angle(c.z(), f.z()) <= tolerance.angular)
            return parallel_pcurve(f, c, std::atan2(centre.z, circle->radius));
        const Vec3 n = f.vec_to_local(c.z());
        const double k = std::hypot(n.x, n.y);
        if (centre.norm() <= tolerance.linear && std::fabs(circle->radius - sphere.radius) <= tolerance.linear &&
            perpendicular_axes(c.z(), f.z(), tolerance.angular) && k != 0.0) {
            // The meridian half-plane the arc runs in: the side of its middle (or, at a pole, its
            // start) point.
            Vec3 w{-n.y / k, n.x / k, 0.0};
            const double pole = std::fabs(sphere.radius) * math::kRelativeZero;
            // This point chooses between w and −w. With n = (0, 1, 0), w starts as (−1, 0, 0); a
            // middle point (3, 0, 4) gives −3, so w flips to (1, 0, 0). If the start is at a pole
            // as well, w keeps its first direction.
            Vec3 q = f.to_local(curve.point((t0 + t1) / 2.0));
            if (std::hypot(q.x, q.y) <= pole) q = f.to_local(curve.point(t0));
            if (std::hypot(q.x, q.y) > pole && !(w.x * q.x + w.y * q.y >= 0.0)) w = -w;
            return meridian_pcurve(f, c, w, std::pair{t0, t1});
        }
    }
    return fitted_on(curve, sphere, meter, t0, t1, tolerance.linear);
}

PcurveResult on_torus(const Curve& curve, double t0, double t1, const Torus& torus, const math::Tolerance& tolerance,
                      math::Meter& meter) {
    const math::Frame& f = torus.frame;
    if (const auto* circle = geom::get_if<Circle>(&curve)) {
        const math::Frame& c = circle->frame;
        const Vec3 centre = f.to_local(c.origin());
        const double rho = std::hypot(centre.x, centre.y);
        // v is the angle round the tube: on a torus of radii 5 and 2, a circle of radius 5 at
        // height 2 gives π/2, and the inner one of radius 3 at height 0 gives π.
        if (rho <= tolerance.linear && line_angle(c.z(), f.z()) <= tolerance.angular)
            return parallel_pcurve(f, c, math::wrap_angle(std::atan2(centre.z, circle->radius - torus.major_radius)));
        if (rho != 0.0) {
            const Vec3 w{centre.x / rho, centre.y / rho, 0.0};
            const Vec3 n = f.vec_to_local(c.z());
            // A tube circle's plane holds both the axis and w. Its centre already fixes the
            // half-plane, so no range is passed on, unlike on the sphere.
            if (std::fabs(rho - torus.major_radius) <= tolerance.linear && std::fabs(centre.z) <= tolerance.linear &&
                std::fabs(circle->radius - torus.minor_radius) <= tolerance.linear &&
                perpendicular_axes(n, {0.0, 0.0, 1.0}, tolerance.angular) &&
                perpendicular_axes(n, w, tolerance.angular))
                return meridian_pcurve(f, c, w, std::nullopt);
        }
    }
    return fitted_on(curve, torus, meter, t0, t1, tolerance.linear);
}

}  // namespace norve::geom
