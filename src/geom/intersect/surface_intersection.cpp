/*
 * Wraps lists of curves as intersection results and supplies the angle and frame helpers used by
 * the closed forms. Curves passed together share one meeting kind, so a result of mixed kinds has
 * to be assembled by its caller.
 */
#include "geom/intersect/surface_intersection.h"

#include <cmath>
#include <utility>

namespace norve::geom {

SurfaceIntersection SurfaceIntersection::curves_of(MeetKind kind, std::vector<Curve> curves) {
    // An empty list becomes Empty, so callers need not tell it apart from a Curves result without
    // curves.
    if (curves.empty()) return Empty{};
    Curves result;
    result.curves.reserve(curves.size());
    for (Curve& curve : curves) result.curves.push_back(MeetCurve{std::move(curve), kind});
    return result;
}

namespace intersect {

double line_angle(platform::Vec3 a, platform::Vec3 b) {
    return std::atan2(a.cross(b).norm(), std::abs(a.dot(b)));
}

GeomError frame_degenerate() {
    return GeomError::Degenerate{GeomKind::surface(SurfaceKind::EllipticCylinder), "non-finite frame"};
}

std::expected<math::Frame, GeomError> moved_frame(const math::Frame& frame, platform::Vec3 origin, SurfaceKind kind) {
    auto kept = math::Frame::from_orthonormal(origin, frame.x(), frame.y(), frame.z());
    if (!kept) return std::unexpected(GeomError::Degenerate{GeomKind::surface(kind), "non-finite frame"});
    return *kept;
}

}  // namespace intersect
}  // namespace norve::geom
