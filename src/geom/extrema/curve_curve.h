// geom/extrema/curve_curve.h
#pragma once
#include <expected>
#include <vector>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/extrema/order.h"
#include "geom/extrema/records.h"
#include "math/control.h"
#include "math/tolerance.h"

namespace norve::geom {

// The distance extrema between two curves: every pair of parameters at which their distance is
// stationary, and one representative pair per family of pairs at one distance. The answer does
// not depend on the order in which the curves are named: the search runs with the curves in the
// order of their keys and is swapped back, so `s` and `p` always belong to `a`. Refuses a
// tolerance that is not finite and positive; a meter stop returns nothing partial.
std::expected<Extrema, GeomError> extrema_curve_curve(const Curve& a, const Curve& b, math::Meter& meter,
                                                      const math::Tolerance& tolerance);

}  // namespace norve::geom

namespace norve::geom::extrema {

// The extrema between a line and a curve that is not a line: `s` and `p` belong to the line. A
// line along a circle's axis sees the whole circle at one distance (one continuum pair);
// otherwise the curve's pieces are searched against the line, ticking the meter once per piece.
std::expected<Extrema, GeomError> line_bounded(const Line& line, const Curve& curve, math::Meter& meter,
                                               double tolerance);

}  // namespace norve::geom::extrema
