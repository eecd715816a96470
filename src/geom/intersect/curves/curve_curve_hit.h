// geom/intersect/curves/curve_curve_hit.h
#pragma once
#include <expected>
#include <vector>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/intersect/meetings.h"
#include "geom/surface_intersection.h"
#include "platform/vec.h"

namespace norve::geom {

// One meeting of two curves: the parameter on each, the meeting point (each routine says which
// curve it is taken from) and how they meet.
struct CurveCurveHit {
    double ta = 0.0;
    double tb = 0.0;
    platform::Vec3 point;
    MeetKind kind = MeetKind::Crossing;
    friend bool operator==(const CurveCurveHit&, const CurveCurveHit&) = default;
};

// The whole answer for two curves: the hits in ascending `ta` (possibly none), or the curves
// overlap within the linear tolerance.
using CurveCurveIntersection = Meetings<CurveCurveHit>;

namespace intersect {

// The hit at `point`: `ta` and `tb` the parameters of its feet on a and on b, each wrapped into
// [0, 2π); a projection failure is the error.
std::expected<CurveCurveHit, GeomError> hit(const Curve& a, const Curve& b, platform::Vec3 point, MeetKind kind);

// The hits sorted by `ta`, stably, under the IEEE total order; nothing is removed.
std::vector<CurveCurveHit> points(std::vector<CurveCurveHit> hits);

// The answer for (b, a) turned into the answer for (a, b): `ta` and `tb` exchanged, sorted again.
CurveCurveIntersection swapped(CurveCurveIntersection answer);

}  // namespace intersect
}  // namespace norve::geom
