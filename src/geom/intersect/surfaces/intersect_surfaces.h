// geom/intersect/surfaces/intersect_surfaces.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "geom/surface.h"
#include "geom/surface_intersection.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "math/tolerance.h"

namespace norve::geom::intersect {

// The section of two surfaces, the kernel's one entry for every surface pair. Both tolerances
// are checked first (finite and positive, else `InvalidTolerance`); then the pair of kinds goes
// to its routine: planes, cylinders and elliptic cylinders among themselves in closed form
// (plane pairs by kind, so either order gives the same result), pairs with a cone, sphere or
// torus to `intersect_coaxial`, elliptic cylinders against those to the tracer, and any pair with
// a NURBS surface is `Unsupported` (a's kind first). The box and the meter pass unchanged to the
// routines that use them; errors rise unchanged.
std::expected<SurfaceIntersection, GeomError> intersect_surfaces(const Surface& a, const Surface& b,
                                                                 const math::Aabb& bounds, math::Meter& meter,
                                                                 const math::Tolerance& tolerance);

}  // namespace norve::geom::intersect
