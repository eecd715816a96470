// geom/region/interior_point.h
#pragma once
#include "geom/region/polygon2.h"
#include "math/control.h"

#include <expected>
#include <optional>
#include <span>

namespace norve::geom::region {

// A point where the total winding number of the polygons is not 0 and every side is farther
// than `tol`: the widest such gap of the horizontal lines between distinct vertex heights, lines
// nearest the middle of the region's height tried first. None when no line has one.
std::optional<Vec2> interior_point(std::span<const Polygon2> polygons, double tol);

// `interior_point`, asking `meter`'s poll (uncharged) every few thousand sides its passes read and
// before each further line: a region with many holes has millions of sides. The poll's stop ends
// the search as that interruption. The same point as `interior_point` otherwise.
std::expected<std::optional<Vec2>, math::Interrupted> interior_point(std::span<const Polygon2> polygons, double tol,
                                                                     math::Meter& meter);

// The step of `interior_point` on the line at height y over the polygons' non-degenerate
// `sides`: the middle of the widest gap between crossings whose winding total is not 0 and whose
// distance to every side exceeds `tol` (ties: lower x, then lower y).
std::optional<Vec2> span_middle(std::span<const Polygon2> polygons, std::span<const Segment2> sides, double y,
                                double tol);

}  // namespace norve::geom::region
