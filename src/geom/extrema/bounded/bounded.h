// geom/extrema/bounded/bounded.h
#pragma once
#include <expected>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/extrema/records.h"
#include "math/control.h"
#include "math/tolerance.h"

namespace norve::geom::extrema {

// The distance extrema between two bounded curves (circles, ellipses, NURBS curves): coaxial
// circles in closed form, a pair with a circle through `against_circle`, any other pair piece pair
// by piece pair as a two-variable system whose unresolved zeros are settled along the curve of
// feet. `s` and `p` belong to the first curve. Ticks the meter once per piece pair (the solver
// ticks it too); a stop or an error of a step returns nothing partial.
std::expected<Extrema, GeomError> bounded_bounded(const Curve& first, const Curve& second, math::Meter& meter,
                                                  const math::Tolerance& tolerance);

}  // namespace norve::geom::extrema
