// geom/extrema/curve_surface/locus.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "geom/extrema/curve_surface/records.h"
#include "math/control.h"
#include "math/tolerance.h"

// Cylinders, spheres and tori are the points at one distance from a simpler locus (the axis line,
// the centre, the spine circle): the extrema of a curve against the locus, each lifted to the
// surface's near and far foot along the same line. Where the curve touches the locus every
// direction is equidistant: a touching that is not a crossing is one continuum, a crossing is
// dropped (its meetings come from the intersection). Each case takes a surface of its kind and
// returns its pairs unfinished; errors of the locus search rise unchanged.
namespace norve::geom::extrema {

std::expected<CurveSurfaceExtrema, GeomError> against_cylinder(const Curve& curve, const Surface& surface,
                                                               math::Meter& meter, const math::Tolerance& tolerance);
std::expected<CurveSurfaceExtrema, GeomError> against_sphere(const Curve& curve, const Surface& surface,
                                                             math::Meter& meter, const math::Tolerance& tolerance);
std::expected<CurveSurfaceExtrema, GeomError> against_torus(const Curve& curve, const Surface& surface,
                                                            math::Meter& meter, const math::Tolerance& tolerance);

}  // namespace norve::geom::extrema
