// geom/nurbs/exact.h
#pragma once
#include <expected>
#include <string>
#include <vector>

#include "geom/error.h"
#include "geom/nurbs/curve.h"
#include "platform/vec.h"

namespace norve::geom::nurbs {

// The unit circle over an angle range as n ≤ 4 equal rational quadratic arcs: 2n + 1 points
// (joints at even indices, arc corners at odd ones), their weights (1 at joints, cos h at
// corners, h half an arc's sweep) and 2n + 4 knots (the angles, inner joints twice). Points at
// multiples of a quarter turn are exact; a full turn ends on a copy of its first point.
struct Ring {
    std::vector<platform::Vec2> points;
    std::vector<double> weights;
    std::vector<double> knots;

    // Refuses a non-finite, empty or longer-than-a-turn range with its sentence.
    static std::expected<Ring, std::string> over(double start, double end);
};

// The ellipse centre + cos t · x_axis + sin t · y_axis over [start, end] (the axes are taken as
// given), through the ring of that range. The curve passes the ellipse's point at each joint angle
// at that parameter.
std::expected<NurbsCurve, GeomError> conic_arc(platform::Vec3 centre, platform::Vec3 x_axis,
                                               platform::Vec3 y_axis, double start, double end);

}  // namespace norve::geom::nurbs
