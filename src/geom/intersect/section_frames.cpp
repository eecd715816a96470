/*
 * Geometric helpers for the plane and cylinder intersections: an angle measure that ignores
 * direction, and conversion of unusable frames into errors.
 */
#include "geom/intersect/section_frames.h"

#include <cmath>

namespace norve::geom::intersect {

double line_angle(platform::Vec3 a, platform::Vec3 b) {
    // The arctangent keeps small angles accurate where an arccosine would lose digits, and neither
    // vector needs unit length.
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

}  // namespace norve::geom::intersect
