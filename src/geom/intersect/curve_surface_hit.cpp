/*
 * Builds single curve/surface hits from a curve parameter and puts lists of them in order. The
 * point is evaluated on the curve and then projected, so `uv` belongs to the foot while `point`
 * stays on the curve.
 */
#include "geom/intersect/curve_surface_hit.h"

#include <algorithm>
#include <cmath>

#include "platform/ieee.h"

namespace norve::geom::intersect {

std::expected<CurveSurfaceHit, GeomError> hit(const Curve& curve, const Surface& surface, MeetKind kind,
                                              double t) {
    const platform::Vec3 point = curve.point(t);
    auto foot = surface.project(point);
    if (foot) return CurveSurfaceHit{t, foot->uv, point, kind};
    const auto* cone = geom::get_if<Cone>(&surface);
    // A radius of 1 and a half angle of 30° give v = −1 / 0.5 = −2.
    if (cone != nullptr && foot.error().is<GeomError::Ambiguous>())
        return CurveSurfaceHit{t, {0.0, -cone->radius / std::sin(cone->half_angle)}, point, kind};
    return std::unexpected(std::move(foot.error()));
}

std::vector<CurveSurfaceHit> points(std::vector<CurveSurfaceHit> hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const CurveSurfaceHit& a, const CurveSurfaceHit& b) {
        // A plain `<` would break the ordering that the sort requires if a NaN came in.
        return platform::total_less(a.t, b.t);
    });
    return hits;
}

}  // namespace norve::geom::intersect
