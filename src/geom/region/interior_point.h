// geom/region/interior_point.h
#pragma once
#include "geom/region/polygon2.h"

#include <optional>
#include <span>

namespace norve::geom::region {

// A point where the total winding number of the polygons is not 0 and every side is farther
// than `tol`: the widest such gap of the horizontal lines between distinct vertex heights, lines
// nearest the middle of the region's height tried first. None when no line has one.
std::optional<Vec2> interior_point(std::span<const Polygon2> polygons, double tol);

// The step of `interior_point` on the line at height y over the polygons' non-degenerate
// `sides`: the middle of the widest gap between crossings whose winding total is not 0 and whose
// distance to every side exceeds `tol` (ties: lower x, then lower y).
std::optional<Vec2> span_middle(std::span<const Polygon2> polygons, std::span<const Segment2> sides, double y,
                                double tol);

}  // namespace norve::geom::region
