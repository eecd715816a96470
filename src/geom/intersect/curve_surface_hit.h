// geom/intersect/curve_surface_hit.h
#pragma once
#include <expected>
#include <vector>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/intersect/meetings.h"
#include "geom/surface.h"
#include "geom/surface_intersection.h"
#include "platform/vec.h"

namespace norve::geom {

// One isolated meeting of a curve with a surface: the curve parameter, the surface parameters of
// the meeting, the curve point at `t` (not its foot on the surface) and how they meet.
struct CurveSurfaceHit {
    double t = 0.0;
    platform::Vec2 uv;
    platform::Vec3 point;
    MeetKind kind = MeetKind::Crossing;
    friend bool operator==(const CurveSurfaceHit&, const CurveSurfaceHit&) = default;
};

// The whole answer for one curve and one surface: the hits in ascending `t` (possibly none), or
// the curve lies in the surface within the linear tolerance.
using CurveSurfaceIntersection = Meetings<CurveSurfaceHit>;

namespace intersect {

// The hit at curve parameter t: the curve point there and the (u, v) of its foot on the surface.
// A point at a cone's apex, where the foot is ambiguous, gets (0, −radius / sin(half_angle));
// every other projection failure is the error.
std::expected<CurveSurfaceHit, GeomError> hit(const Curve& curve, const Surface& surface, MeetKind kind,
                                              double t);

// The hits sorted by `t`, stably, under the IEEE total order; nothing is removed.
std::vector<CurveSurfaceHit> points(std::vector<CurveSurfaceHit> hits);

}  // namespace intersect
}  // namespace norve::geom
