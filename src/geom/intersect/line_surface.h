// geom/intersect/line_surface.h
#pragma once
#include <expected>
#include <vector>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/intersect/curve_surface_hit.h"
#include "geom/surface.h"
#include "math/frame.h"
#include "math/roots.h"
#include "platform/vec.h"

// The closed forms of a line (origin + t·direction, direction unit, so t is arc length) against
// each analytic surface. Each takes the line curve and the surface (for the hits), the line's
// origin and direction, the surface's frame and sizes, and the tolerances it uses; hits are built
// by `hit` and ordered by `points`.
namespace norve::geom::intersect {

using Intersection = std::expected<CurveSurfaceIntersection, GeomError>;

// `Coincident` when the line lies in the plane within the tolerances; none when it runs parallel
// above it; else one crossing.
Intersection line_plane(const Curve& curve, const Surface& surface, platform::Vec3 origin,
                        platform::Vec3 direction, const math::Frame& frame, double linear, double angular);

// A line parallel to the axis is `Coincident` on the surface, else misses; a line within `linear`
// of touching gives one tangent at its closest approach to the axis.
Intersection line_cylinder(const Curve& curve, const Surface& surface, platform::Vec3 origin,
                           platform::Vec3 direction, const math::Frame& frame, double radius, double linear,
                           double angular);

Intersection line_elliptic_cylinder(const Curve& curve, const Surface& surface, platform::Vec3 origin,
                                    platform::Vec3 direction, const math::Frame& frame, double major_radius,
                                    double minor_radius, double linear, double angular);

Intersection line_sphere(const Curve& curve, const Surface& surface, platform::Vec3 origin,
                         platform::Vec3 direction, const math::Frame& frame, double radius, double linear);

// A line parallel to a ruling is a ruling (`Coincident`) when it passes the apex, else it crosses
// the cone once or not at all; every other line goes through `line_by_distance` on the signed
// distance to the double cone.
Intersection line_cone(const Curve& curve, const Surface& surface, platform::Vec3 origin,
                       platform::Vec3 direction, const math::Frame& frame, double radius, double half_angle,
                       double linear, double angular);

// The extrema of the distance from the line to the centre circle (a quartic) seed
// `line_by_distance` on the signed distance to the torus.
Intersection line_torus(const Curve& curve, const Surface& surface, platform::Vec3 origin,
                        platform::Vec3 direction, const math::Frame& frame, double major_radius,
                        double minor_radius, double linear);

// The meetings of a line with a surface whose signed distance along the line is f (with
// derivative df), from candidate parameters that include every extremum of f: extrema within
// `linear` of the surface are tangents (the first smallest of a run), each sign change between
// neighbouring extrema is a crossing, and the searches outward from the end extrema double their
// step until f changes sign or stops being finite.
Intersection line_by_distance(const Curve& curve, const Surface& surface, std::vector<double> candidates,
                              math::RealFunction f, math::RealFunction df, double linear);

}  // namespace norve::geom::intersect
