// geom/intersect/surfaces/closed_forms.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "geom/surface.h"
#include "geom/surface_intersection.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "math/frame.h"
#include "math/tolerance.h"

// The sections of planes, cylinders and elliptic cylinders among themselves in closed form. None
// of them ticks the meter or reads the box; those only pass to the tracer where a pair has no
// closed form. Every `Curves` result here has no points.
namespace norve::geom::intersect {

// Two planes: `Coincident` or `Empty` when parallel, else their line through the point nearest
// to a's origin. Non-finite normals are refused.
std::expected<SurfaceIntersection, GeomError> plane_plane(const Plane& a, const Plane& b,
                                                          const math::Tolerance& tolerance);

// A circle (axis along the normal, parametrised as the cylinder's u), one tangent or two crossing
// rulings (axis in the plane), or an ellipse whose major axis is the axis projected into the plane.
std::expected<SurfaceIntersection, GeomError> plane_cylinder(const Plane& plane, const Cylinder& cylinder,
                                                             const math::Tolerance& tolerance);

// The same shapes for an elliptic cylinder; its rulings are ordered across the plane.
std::expected<SurfaceIntersection, GeomError> plane_elliptic_cylinder(const Plane& plane,
                                                                      const EllipticCylinder& cylinder,
                                                                      const math::Tolerance& tolerance);

// Two cylinders, a the reference: parallel axes give rulings (tangent or crossing), `Coincident`
// or `Empty`; equal radii on meeting axes give the two ellipses of the bisector planes; other
// pairs whose axes pass within r1 + r2 + linear of each other are traced.
std::expected<SurfaceIntersection, GeomError> cylinder_cylinder(const Surface& a, const Surface& b,
                                                                const math::Aabb& bounds, math::Meter& meter,
                                                                const math::Tolerance& tolerance);

// An elliptic cross-section: the frame, `major_radius` along its x, `minor_radius` along its y.
struct CrossSection {
    math::Frame frame = math::Frame::world();
    double major_radius = 0.0;
    double minor_radius = 0.0;
};

// Two (elliptic) cylinders with their cross-sections: parallel ones meet along the rulings over
// the meetings of their cross-sections in a's plane (ascending on a's), others are traced.
std::expected<SurfaceIntersection, GeomError> elliptic_pair(const Surface& a, const Surface& b,
                                                            const CrossSection& first, const CrossSection& second,
                                                            const math::Aabb& bounds, math::Meter& meter,
                                                            const math::Tolerance& tolerance);

}  // namespace norve::geom::intersect
