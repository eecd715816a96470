/*
 * Builds, orders and merges surface pairs; the feet and distance of a new pair come from one
 * evaluation, so they agree with each other.
 */
#include "geom/extrema/surface_surface/records.h"

#include <algorithm>

#include "geom/extrema/records.h"

namespace norve::geom {

bool SurfacePair::order(const SurfacePair& p, const SurfacePair& q) {
    return total_less_by(p.uv_a.x, q.uv_a.x, p.uv_a.y, q.uv_a.y, p.uv_b.x, q.uv_b.x, p.uv_b.y, q.uv_b.y);
}

SurfaceExtrema SurfaceExtrema::finish(SurfaceExtrema extrema, double tolerance) {
    finish_lists(
        extrema.isolated, extrema.continua, SurfacePair::order,
        [tolerance](const SurfacePair& p, const SurfacePair& q) {
            // Feet are compared in space, not by parameters, so one point reached by two parameter
            // values, as on a seam, still merges. Pairs sharing one foot but not the other stay
            // separate.
            return (p.point_a - q.point_a).norm() <= tolerance && (p.point_b - q.point_b).norm() <= tolerance;
        },
        tolerance);
    return extrema;
}

}  // namespace norve::geom

namespace norve::geom::extrema {

SurfacePair surface_pair(const Surface& a, const Surface& b, platform::Vec2 uv_a, platform::Vec2 uv_b) {
    const platform::Vec3 pa = a.point(uv_a.x, uv_a.y), pb = b.point(uv_b.x, uv_b.y);
    return {uv_a, uv_b, pa, pb, (pa - pb).norm()};
}

}  // namespace norve::geom::extrema
