// geom/intersect/surfaces/cone_section.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "geom/surface_intersection.h"
#include "math/boxes/aabb.h"
#include "math/frame.h"

namespace norve::geom::intersect {

// The section of a plane (its frame's z the normal) and a cone whose axis is neither along the
// normal nor in the plane: the apex, one or two generators, an ellipse, or a parabola or two
// hyperbola branches as exact rational quadratic B-splines cut to `bounds`. Parabolas and
// hyperbolas need a finite box; any other box is refused before a piece is made.
std::expected<SurfaceIntersection, GeomError> plane_cone(const math::Frame& plane, const math::Frame& cone,
                                                         const math::Aabb& bounds, double radius,
                                                         double half_angle, double linear, double angular);

}  // namespace norve::geom::intersect
