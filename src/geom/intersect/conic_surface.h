// geom/intersect/conic_surface.h
#pragma once
#include <expected>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/intersect/curve_surface_hit.h"
#include "geom/surface.h"
#include "math/frame.h"

// A circle or ellipse (centre C, axes X, Y of its frame, semi-axes a and b: C + a·cos t·X +
// b·sin t·Y) against an analytic surface. Each takes the conic curve (for the hits and the
// error's kind), the surface, the conic's frame and semi-axes, and what it needs of the surface;
// angles come out in [0, 2π), hits in the order of `points`.
namespace norve::geom::intersect {

// The height over the plane is m + l·cos(t − φ): a closed form.
std::expected<CurveSurfaceIntersection, GeomError> conic_plane(const Curve& curve, const Surface& surface,
                                                               const math::Frame& conic, double a, double b,
                                                               const math::Frame& plane, double linear);

// The radial extrema about the axis decide the touchings; one crossing between each two
// neighbouring far extrema where the radius passes the cylinder's.
std::expected<CurveSurfaceIntersection, GeomError> conic_cylinder(const Curve& curve, const Surface& surface,
                                                                  const math::Frame& conic, double a, double b,
                                                                  const math::Frame& cylinder, double radius,
                                                                  double linear);

// A conic square to the axis (within `angular`) meets the cross-section as a planar pair; a
// slanted one goes through `conic_quadric`.
std::expected<CurveSurfaceIntersection, GeomError> conic_elliptic_cylinder(
    const Curve& curve, const Surface& surface, const math::Frame& conic, double a, double b,
    const math::Frame& cylinder, double major_radius, double minor_radius, double linear, double angular);

// The extrema of the implicit function along the conic (plus, on a cone, the radial extrema and
// the crossings of the apex plane) as candidates for `hits_by_distance`.
std::expected<CurveSurfaceIntersection, GeomError> conic_quadric(const Curve& curve, const Surface& surface,
                                                                 const math::Frame& conic, double a, double b,
                                                                 double linear, double angular);

// Any analytic surface, tori above all: the extrema of the implicit function along each quarter
// arc of the conic (an exact rational quadratic) and the quarter boundaries as candidates for
// `hits_by_distance`.
std::expected<CurveSurfaceIntersection, GeomError> conic_torus(const Curve& curve, const Surface& surface,
                                                               const math::Frame& conic, double a, double b,
                                                               double linear, double angular);

}  // namespace norve::geom::intersect
