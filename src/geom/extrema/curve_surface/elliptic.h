// geom/extrema/curve_surface/elliptic.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "geom/extrema/curve_surface/records.h"
#include "math/control.h"
#include "math/tolerance.h"

namespace norve::geom::extrema {

// A curve against an elliptic cylinder: the curve projected along the axis onto the cross-section
// plane, its extrema against the cross-section ellipse, each carried back to the curve's own
// parameter (u the ellipse's, v the height of the curve point). A line parallel to the axis is
// one continuum per foot of its trace. `surface` must hold an elliptic cylinder. Unfinished.
std::expected<CurveSurfaceExtrema, GeomError> elliptic(const Curve& curve, const Surface& surface, math::Meter& meter,
                                                       const math::Tolerance& tolerance);

}  // namespace norve::geom::extrema
