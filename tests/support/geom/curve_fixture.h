// tests/support/geom/curve_fixture.h
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "geom/curve.h"
#include "geom/nurbs/curve.h"
#include "platform/vec.h"

namespace norve::geom::testing {

// The line through `origin` along `direction` (made unit).
inline Curve line(platform::Vec3 origin, platform::Vec3 direction) { return Line::make(origin, direction).value(); }

// A clamped non-rational cubic through the control points, inner knots 1, 2, …
inline Curve cubic(std::vector<platform::Vec3> points) {
    const std::size_t n = points.size();
    std::vector<double> knots(4, 0.0);
    for (std::size_t i = 1; i + 3 < n; ++i) knots.push_back(static_cast<double>(i));
    knots.insert(knots.end(), 4, static_cast<double>(n - 3));
    return nurbs::NurbsCurve::make(3, knots, std::move(points), std::vector<double>(n, 1.0)).value();
}

}  // namespace norve::geom::testing
