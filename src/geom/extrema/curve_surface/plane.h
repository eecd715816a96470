// geom/extrema/curve_surface/plane.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "geom/extrema/curve_surface/records.h"
#include "math/control.h"
#include "math/tolerance.h"

namespace norve::geom::extrema {

// The stationary heights of a curve above a plane and its stretches of constant height, each
// with its orthogonal foot (the meetings are not reported here). A line is parallel (one
// continuum at t = 0) or contributes nothing; other curves go piece by piece against the plane,
// ticking the meter once per piece. `surface` must hold a plane. Unfinished.
std::expected<CurveSurfaceExtrema, GeomError> against_plane(const Curve& curve, const Surface& surface,
                                                            math::Meter& meter, const math::Tolerance& tolerance);

}  // namespace norve::geom::extrema
