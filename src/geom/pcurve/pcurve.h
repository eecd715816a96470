// geom/pcurve/pcurve.h
// The pcurves of space curves on surfaces: the curve of an edge in the (u, v) of each face it
// bounds, exact where the curve has a standard position on the surface, fitted elsewhere.
#pragma once
#include <expected>
#include <optional>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/error.h"
#include "geom/surface.h"
#include "math/control.h"
#include "math/frame.h"
#include "math/tolerance.h"
#include "platform/vec.h"

namespace norve::geom {

using PcurveResult = std::expected<Curve2, GeomError>;

// The pcurve of `curve` over [t0, t1] on `surface`: a `Curve2` with the curve's own parameter
// whose surface point is the curve's point within the linear tolerance. The tolerance is checked
// first, then the range, then 257 samples of the curve against the surface; lines, circles and
// ellipses in a standard position (rulings, parallels, meridians, planar conics) get exact
// pcurves, everything else a degree-5 fit (`fitted_on`). Only the fit ticks the meter.
PcurveResult pcurve_on(const Curve& curve, double t0, double t1, const Surface& surface,
                       const math::Tolerance& tolerance, math::Meter& meter);

// The builders, one per analytic kind, called after the curve was found on the surface; each
// hands what it cannot place exactly to `fitted_on`.
PcurveResult in_plane_curve(const Curve& curve, const Plane& plane);
PcurveResult projected_in_plane(const Curve& curve, double t0, double t1, const Plane& plane,
                                double tolerance, math::Meter& meter);
PcurveResult on_cylinder(const Curve& curve, double t0, double t1, const Cylinder& cylinder,
                         const math::Tolerance& tolerance, math::Meter& meter);
PcurveResult on_elliptic_cylinder(const Curve& curve, double t0, double t1, const EllipticCylinder& cylinder,
                                  const math::Tolerance& tolerance, math::Meter& meter);
PcurveResult on_cone(const Curve& curve, double t0, double t1, const Cone& cone,
                     const math::Tolerance& tolerance, math::Meter& meter);
PcurveResult on_sphere(const Curve& curve, double t0, double t1, const Sphere& sphere,
                       const math::Tolerance& tolerance, math::Meter& meter);
PcurveResult on_torus(const Curve& curve, double t0, double t1, const Torus& torus,
                      const math::Tolerance& tolerance, math::Meter& meter);

// A planar NURBS curve in the plane's (u, v): control points mapped, knots, weights and degree
// kept.
PcurveResult nurbs_in_plane(const math::Frame& plane, const nurbs::NurbsCurve& curve);
// The frame of a conic with frame `conic` in the (u, v) of the plane with frame `plane`,
// left-handed when the conic's normal points against the plane's; a frame error is
// `GeomError::Degenerate` naming `kind`.
std::expected<math::Frame2, GeomError> conic_frame(const math::Frame& plane, const math::Frame& conic,
                                                  CurveKind kind);
// The line pcurve of a circle in a meridian half-plane (unit radial direction `w`, local) of a
// sphere or torus with frame `surface`: u the half-plane's azimuth, v along the circle. With a
// range, v is shifted by whole turns so that the pcurve's middle value lies in [−π, π].
Curve2 meridian_pcurve(const math::Frame& surface, const math::Frame& circle, platform::Vec3 w,
                       std::optional<std::pair<double, double>> range);
// The line pcurve at height v of a conic about the axis of the surface with frame `surface`.
Curve2 parallel_pcurve(const math::Frame& surface, const math::Frame& conic, double v);

// atan2(|a × b|, |a · b|), in [0, π/2]: parallel and opposite directions both give 0.
double line_angle(platform::Vec3 a, platform::Vec3 b);
// The directions are perpendicular within `tolerance`.
bool perpendicular_axes(platform::Vec3 a, platform::Vec3 b, double tolerance);

// The semi-axes of the ellipse θ ↦ p·cos θ + q·sin θ given by two conjugate semi-diameters.
struct PrincipalAxes {
    double major = 0.0;
    double minor = 0.0;  // negative when p, q turn clockwise
    double angle = 0.0;  // of the major axis
};
PrincipalAxes principal_axes(platform::Vec2 p, platform::Vec2 q);

}  // namespace norve::geom
