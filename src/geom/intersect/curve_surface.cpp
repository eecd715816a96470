/*
 * Meets a curve with a surface by two nested dispatches, first on the curve's kind and then on the
 * surface's. The public function checks the tolerances; a line or a conic then goes to a helper
 * that visits the surface variant and unpacks its frame and sizes for the matching routine, while
 * a NURBS curve goes straight to the spline search. Circles and ellipses are first folded into one
 * shape with two semi-axes, so they share a path. Results and errors come back unchanged from the
 * routine chosen.
 */
#include "geom/intersect/curve_surface.h"

#include "geom/intersect/conic_surface.h"
#include "geom/intersect/line_surface.h"
#include "geom/intersect/nurbs_line/line_nurbs.h"
#include "geom/intersect/spline_surface.h"
#include "platform/boxed.h"
#include "platform/overload.h"

namespace norve::geom::intersect {

namespace {

// A circle or an ellipse as the conic routines take it: its frame and its two semi-axes.
struct Conic {
    // Borrowed from the curve, so a `Conic` must not outlive the curve it was made from.
    const math::Frame& frame;
    double a, b;
};

// Only the NURBS arm takes the meter, and the sphere and torus arms take no angular tolerance.
Intersection line_against(const Curve& curve, const Line& line, const Surface& surface, math::Meter& meter,
                          double linear, double angular) {
    const auto o = line.origin;
    const auto d = line.direction;
    return platform::visit_unboxed(
        platform::Overload{
            [&](const Plane& s) { return line_plane(curve, surface, o, d, s.frame, linear, angular); },
            [&](const Cylinder& s) {
                return line_cylinder(curve, surface, o, d, s.frame, s.radius, linear, angular);
            },
            [&](const EllipticCylinder& s) {
                return line_elliptic_cylinder(curve, surface, o, d, s.frame, s.major_radius, s.minor_radius,
                                              linear, angular);
            },
            [&](const Cone& s) {
                return line_cone(curve, surface, o, d, s.frame, s.radius, s.half_angle, linear, angular);
            },
            [&](const Sphere& s) { return line_sphere(curve, surface, o, d, s.frame, s.radius, linear); },
            [&](const Torus& s) {
                return line_torus(curve, surface, o, d, s.frame, s.major_radius, s.minor_radius, linear);
            },
            [&](const nurbs::NurbsSurface& s) { return line_nurbs(curve, o, d, s, meter, linear, angular); },
        },
        static_cast<const Surface::variant&>(surface));
}

// Takes no meter, since a NURBS surface is refused here. Planes and cylinders are passed unpacked,
// while the cone, sphere and torus routines get their sizes only through `surface`.
Intersection conic_against(const Curve& curve, Conic c, const Surface& surface, double linear, double angular) {
    return platform::visit_unboxed(
        platform::Overload{
            [&](const Plane& s) { return conic_plane(curve, surface, c.frame, c.a, c.b, s.frame, linear); },
            [&](const Cylinder& s) {
                return conic_cylinder(curve, surface, c.frame, c.a, c.b, s.frame, s.radius, linear);
            },
            [&](const EllipticCylinder& s) {
                return conic_elliptic_cylinder(curve, surface, c.frame, c.a, c.b, s.frame, s.major_radius,
                                               s.minor_radius, linear, angular);
            },
            [&](const Cone&) { return conic_quadric(curve, surface, c.frame, c.a, c.b, linear, angular); },
            [&](const Sphere&) { return conic_quadric(curve, surface, c.frame, c.a, c.b, linear, angular); },
            [&](const Torus&) { return conic_torus(curve, surface, c.frame, c.a, c.b, linear, angular); },
            [&](const nurbs::NurbsSurface&) -> Intersection {
                // The arm names its return type because a bare `std::unexpected` would be deduced
                // as a type of its own, and a visit needs one type from all its arms.
                return std::unexpected(GeomError::Unsupported{curve.geom_kind(), surface.geom_kind()});
            },
        },
        static_cast<const Surface::variant&>(surface));
}

}  // namespace

std::expected<CurveSurfaceIntersection, GeomError> intersect_curve_surface(const Curve& curve,
                                                                           const Surface& surface,
                                                                           math::Meter& meter, double linear,
                                                                           double angular) {
    // Checked before any dispatch, so a bad tolerance is reported even for a pair that is also
    // unsupported.
    if (auto ok = check_tolerance({linear, angular}); !ok) return std::unexpected(std::move(ok.error()));
    return std::visit(
        platform::Overload{
            [&](const Line& line) { return line_against(curve, line, surface, meter, linear, angular); },
            [&](const Circle& circle) {
                // A circle is a conic with equal semi-axes: radius 2 gives a = b = 2 in the
                // circle's own frame.
                return conic_against(curve, {circle.frame, circle.radius, circle.radius}, surface, linear,
                                     angular);
            },
            [&](const Ellipse& ellipse) {
                return conic_against(curve, {ellipse.frame, ellipse.major_radius, ellipse.minor_radius}, surface,
                                     linear, angular);
            },
            [&](const nurbs::NurbsCurve& spline) -> Intersection {
                // Refused before the search starts, so `spline_surface` is never entered from here
                // with a NURBS surface.
                if (surface.kind() == SurfaceKind::Nurbs)
                    return std::unexpected(GeomError::Unsupported{curve.geom_kind(), surface.geom_kind()});
                return spline_surface(curve, spline, surface, meter, linear, angular);
            },
        },
        static_cast<const Curve::variant&>(curve));
}

}  // namespace norve::geom::intersect
