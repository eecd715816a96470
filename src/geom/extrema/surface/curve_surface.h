// geom/extrema/surface/curve_surface.h
#pragma once
#include <expected>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/extrema/surface/records.h"
#include "geom/surface.h"
#include "math/control.h"
#include "math/tolerance.h"

namespace norve::geom {

// The distance extrema between a whole curve and a whole surface: the stationary pairs and the
// curve's meetings with the surface (isolated), and one pair per family at one distance
// (continua), a curve lying on the surface among them. Refuses a tolerance that is not finite and
// positive first, then any curve against a NURBS surface (`Unsupported`, the curve's kind first)
// before anything is computed. The meter is ticked once per curve piece searched and by the
// searches underneath; on any error nothing partial is returned. The result is finished.
std::expected<CurveSurfaceExtrema, GeomError> extrema_curve_surface(const Curve& curve, const Surface& surface,
                                                                    math::Meter& meter,
                                                                    const math::Tolerance& tolerance);

}  // namespace norve::geom
