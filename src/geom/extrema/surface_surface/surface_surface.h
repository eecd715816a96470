// geom/extrema/surface_surface/surface_surface.h
#pragma once
#include <expected>
#include <optional>

#include "geom/error.h"
#include "geom/extrema/curve_surface/records.h"
#include "geom/extrema/surface_surface/records.h"
#include "geom/surface.h"
#include "math/control.h"
#include "math/tolerance.h"

namespace norve::geom {

// The distance extrema between two whole surfaces: isolated critical pairs and one pair per
// continuum of equidistant pairs. The two are taken in the order of their kind's rank (sphere,
// cylinder, torus, plane, cone, elliptic cylinder, NURBS), two of one rank in the order of their
// keys (`order::key`), and the answer swapped back, so it does not depend on the order they are
// named in. A sphere is reduced to its centre's feet, a cylinder
// to its axis and a torus to its spine circle against the other surface (the curve/surface
// extrema, lifted back); planes, cones and elliptic cylinders have closed forms. Every other pair
// of kinds is `Unsupported`, the lower rank named first. Refuses an unusable tolerance before
// anything else. The result is finished; on any error nothing partial is returned.
std::expected<SurfaceExtrema, GeomError> extrema_surface_surface(const Surface& a, const Surface& b,
                                                                 math::Meter& meter,
                                                                 const math::Tolerance& tolerance);

namespace extrema {

// The rank of a surface's kind in the order above (sphere 0 … NURBS 6).
int rank(SurfaceKind kind);

// The direction in which a locus pair is lifted: from the locus point to the surface point of
// `pair`, or b's unit normal there when the two are closer than half the tolerance; none where b
// has no normal, or the normal is not a number or leans more than the angular tolerance towards
// `along` (the locus's tangent).
std::optional<platform::Vec3> lift_direction(const CurveSurfacePair& pair, const Surface& b, platform::Vec3 along,
                                             const math::Tolerance& tolerance);

}  // namespace extrema
}  // namespace norve::geom
