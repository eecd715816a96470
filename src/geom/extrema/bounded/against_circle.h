// geom/extrema/bounded/against_circle.h
#pragma once
#include <expected>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/extrema/records.h"
#include "math/control.h"
#include "math/frame.h"
#include "math/tolerance.h"

namespace norve::geom::extrema {

// The distance extrema between a circle (given as a curve with its own frame and radius) and
// another bounded curve. The circle's parameter is eliminated: for a point of the other curve the
// nearest and farthest circle points are known, so the candidates are the sign changes of one
// polynomial per Bezier piece of the other curve, plus the points where it meets the circle's
// axis (where the whole circle is at one distance). In every pair `s` and `p` belong to the other
// curve, `t` and `q` to the circle; every `t` lies in [0, 2π). Ticks the meter once per piece; a
// stop, or an error of `pieces` or of the feet on the circle, returns nothing partial.
std::expected<Extrema, GeomError> against_circle(const Curve& other, const Curve& circle, const math::Frame& frame,
                                                 double radius, const math::Tolerance& tolerance,
                                                 math::Meter& meter);

}  // namespace norve::geom::extrema
