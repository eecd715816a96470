// geom/intersect/curve_surface.h
#pragma once
#include <expected>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/intersect/curve_surface_hit.h"
#include "geom/surface.h"
#include "math/control.h"

namespace norve::geom::intersect {

// One curve met with one surface: both tolerances are checked first (finite and positive, else
// `InvalidTolerance`), then the pair of kinds goes to its routine: the line and conic closed forms
// for analytic surfaces, the spline search for a NURBS curve, the line/NURBS search for a line
// against a NURBS surface. A conic or a NURBS curve against a NURBS surface is `Unsupported`
// (the curve's kind first). Only the two NURBS searches tick the meter. A line is met along its
// whole length, a conic over its whole turn, a NURBS curve over its whole domain.
std::expected<CurveSurfaceIntersection, GeomError> intersect_curve_surface(const Curve& curve,
                                                                           const Surface& surface,
                                                                           math::Meter& meter, double linear,
                                                                           double angular);

}  // namespace norve::geom::intersect
