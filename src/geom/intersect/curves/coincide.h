// geom/intersect/curves/coincide.h
#pragma once
#include <expected>
#include <optional>
#include <vector>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/intersect/curves/curve_curve_hit.h"
#include "math/control.h"

namespace norve::geom::intersect {

// Whether a and b are the same curve within `linear`: lines by `line_line`, a line and a NURBS
// curve by `nurbs_line`, two conics by their planes and then `coplanar`, a NURBS curve and a
// conic by the conic's plane and cylinder, two NURBS curves by their representations. Two NURBS
// curves whose representations differ are sampled in each other's normal planes: a sample that
// disproves the coincidence answers false, and when none does the answer is `Unsupported`
// (sampling cannot prove it). Tolerances are checked first.
std::expected<bool, GeomError> curves_coincide(const Curve& a, const Curve& b, math::Meter& meter, double linear,
                                               double angular);

// Where two circles or ellipses lying in different planes cross: the line where the planes meet
// against a, each root kept when it lies within `linear` of b (a double root is a tangent), in
// ascending `ta`. None (not an empty list) when a or b is not a conic, the planes are parallel
// within `angular`, or the quadratic has no answer. Tolerances are checked first.
std::expected<std::optional<std::vector<CurveCurveHit>>, GeomError> conic_crossings(const Curve& a, const Curve& b,
                                                                                    double linear, double angular);

}  // namespace norve::geom::intersect
