// geom/intersect/curves/intersect_curves.h
#pragma once
#include <expected>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/intersect/curves/curve_curve_hit.h"
#include "math/control.h"
#include "platform/vec.h"

// Curve/curve intersection: two lines in closed form; everything else reduced to curve/surface
// intersection against a plane, cylinder or elliptic cylinder built from a conic, or against two
// planes through a line.
namespace norve::geom::intersect {

using CurvesResult = std::expected<CurveCurveIntersection, GeomError>;

// Two curves met over their whole extents (lines unbounded, conics a whole turn, NURBS curves
// their domain). Tolerances are checked first (`InvalidTolerance`); two NURBS curves are
// `Unsupported`. The meter reaches only the NURBS searches.
CurvesResult intersect_curves(const Curve& a, const Curve& b, math::Meter& meter, double linear, double angular);

// Two lines with unit directions: `Coincident` when parallel within `angular` and within
// `linear` of each other; else one crossing at the mutually closest points when they are at most
// `linear` apart (the point on a).
CurvesResult line_line(platform::Vec3 origin_a, platform::Vec3 direction_a, platform::Vec3 origin_b,
                       platform::Vec3 direction_b, double linear, double angular);

// Any curve x against the circle or ellipse c: x met with c's plane, each hit kept when its foot
// on c is within `linear`; x lying in that plane goes to `coplanar`.
CurvesResult through_plane(const Curve& x, const Curve& c, math::Meter& meter, double linear, double angular);

// A curve a lying in the plane of the conic b: circles in closed form, conic pairs through
// `conic_pair`, a NURBS curve against the cylinder on b, a line through the plane square to b's.
CurvesResult coplanar(const Curve& a, const Curve& b, math::Meter& meter, double linear, double angular);

// A NURBS curve against the line o + s·d: the curve met with two planes through the line, the
// meetings near the line merged where they are one stretch of contact.
CurvesResult nurbs_curve_line(const Curve& curve, platform::Vec3 o, platform::Vec3 d, math::Meter& meter,
                              double linear, double angular);

}  // namespace norve::geom::intersect
