/*
 * Wraps plain curves as one section result; the early return keeps `Curves` from being built with
 * both lists empty.
 */
#include "geom/surface_intersection.h"

#include <utility>

namespace norve::geom {

SurfaceIntersection SurfaceIntersection::curves_of(MeetKind kind, std::vector<Curve> curves) {
    if (curves.empty()) return Empty{};
    Curves result;
    result.curves.reserve(curves.size());
    for (Curve& curve : curves) result.curves.push_back(MeetCurve{std::move(curve), kind});
    return result;
}

}  // namespace norve::geom
