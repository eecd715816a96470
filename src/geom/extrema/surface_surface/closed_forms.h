// geom/extrema/surface_surface/closed_forms.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "geom/extrema/surface_surface/records.h"
#include "math/control.h"
#include "math/tolerance.h"

// Surface/surface extrema in closed form, for a first surface a (in kind-rank order) that is a
// sphere, a plane, a cone or an elliptic cylinder. Each appends its pairs to `out` (unfinished),
// and appends nothing when it fails.
namespace norve::geom::extrema {

// A sphere by its centre: the centre's feet on b, each lifted to both sides of the sphere along the
// line through the foot (along b's normal where the foot is the centre itself).
std::expected<void, GeomError> centre_feet(const Surface& a, const Surface& b, math::Meter& meter,
                                           const math::Tolerance& tolerance, SurfaceExtrema& out);

// Parallel planes (opposite normals included): one continuum from a's origin; crossing planes
// give nothing.
void plane_plane(const Surface& a, const Surface& b, const math::Tolerance& tolerance, SurfaceExtrema& out);

// A plane against a cone or an elliptic cylinder: the rulings along which the quadric is
// parallel to the plane, each one continuum; any other b gives nothing.
void plane_quadric(const Surface& a, const Surface& b, const math::Tolerance& tolerance, SurfaceExtrema& out);

// A plane against a NURBS surface: the critical points of the height above the plane.
std::expected<void, GeomError> plane_nurbs(const Surface& a, const Surface& b, math::Meter& meter,
                                           const math::Tolerance& tolerance, SurfaceExtrema& out);

// Elliptic cylinders with parallel axes: the extrema of their sections in one plane, each a
// continuum along the axis; refused for other kinds or crossing axes.
std::expected<void, GeomError> elliptic_elliptic(const Surface& a, const Surface& b, math::Meter& meter,
                                                 const math::Tolerance& tolerance, SurfaceExtrema& out);

// Coaxial cones: one continuum when their half-angles agree, nothing otherwise; refused for
// other kinds, axes that are not parallel or an apex off the other's axis.
std::expected<void, GeomError> cone_cone(const Surface& a, const Surface& b, math::Meter& meter,
                                         const math::Tolerance& tolerance, SurfaceExtrema& out);

}  // namespace norve::geom::extrema
