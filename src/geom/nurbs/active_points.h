// geom/nurbs/active_points.h
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "math/boxes/aabb.h"
#include "platform/vec.h"

namespace norve::geom {

// The box of one point.
inline math::Aabb point_box(platform::Vec3 p) { return {p, p}; }

// The indices of the control points that influence a B-spline over a..b, in the order the knot
// spans are walked (an index may repeat): every non-empty span i with knots[i] ≤ b and
// a ≤ knots[i + 1] contributes max(i − degree, 0) .. min(i, count − 1).
std::vector<std::size_t> active_indices(std::size_t degree, std::span<const double> knots,
                                        std::size_t count, double a, double b);

// The box of the control points that influence a curve over a..b; none when there are none.
std::optional<math::Aabb> active_box(std::size_t degree, std::span<const double> knots,
                                     std::span<const platform::Vec3> points, double a, double b);

}  // namespace norve::geom
