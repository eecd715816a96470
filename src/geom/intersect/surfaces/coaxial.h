// geom/intersect/surfaces/coaxial.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "geom/surface.h"
#include "geom/surface_intersection.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "math/tolerance.h"

namespace norve::geom::intersect {

// The section of a pair with a cone, sphere or torus: when the two share an axis of revolution
// (a plane square to it, a sphere centred on it) the meetings of their meridians; a plane
// through the axis of a cone or torus cuts its meridian itself; every other pair goes to
// `off_axis`. Only the tracer reads the box and ticks the meter.
std::expected<SurfaceIntersection, GeomError> intersect_coaxial(const Surface& a, const Surface& b,
                                                                const math::Aabb& bounds, math::Meter& meter,
                                                                const math::Tolerance& tolerance);

// The pairs without a shared axis: a plane and a cone in closed form, most other analytic pairs
// traced, the rest `Unsupported` (a and b named in that order).
std::expected<SurfaceIntersection, GeomError> off_axis(const Surface& a, const Surface& b, const math::Aabb& bounds,
                                                       math::Meter& meter, const math::Tolerance& tolerance);

}  // namespace norve::geom::intersect
