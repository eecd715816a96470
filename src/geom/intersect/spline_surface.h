// geom/intersect/spline_surface.h
#pragma once
#include <expected>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/intersect/curve_surface_hit.h"
#include "geom/nurbs/curve.h"
#include "geom/surface.h"
#include "math/control.h"

namespace norve::geom::intersect {

// A NURBS curve against an analytic surface: the implicit polynomial composed with each rational
// Bezier span gives, through its sign changes and those of its derivative, candidate parameters
// (with the span ends) for `hits_by_distance`. Ticks the meter once per span; a NURBS surface is `Unsupported`.
std::expected<CurveSurfaceIntersection, GeomError> spline_surface(const Curve& curve,
                                                                  const nurbs::NurbsCurve& nurbs,
                                                                  const Surface& surface, math::Meter& meter,
                                                                  double linear, double angular);

}  // namespace norve::geom::intersect
