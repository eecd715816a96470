/*
 * Makes, joins, orders and thins the pairs between a curve and a surface. Joining leaves the lists
 * unsorted and may bring in repeats, so finishing belongs after the last append.
 */
#include "geom/extrema/curve_surface/records.h"

#include <algorithm>

#include "geom/extrema/records.h"

namespace norve::geom {

bool CurveSurfacePair::order(const CurveSurfacePair& a, const CurveSurfacePair& b) {
    return total_less_by(a.t, b.t, a.uv.x, b.uv.x, a.uv.y, b.uv.y);
}

CurveSurfaceExtrema CurveSurfaceExtrema::finish(CurveSurfaceExtrema extrema, double tolerance) {
    finish_lists(
        extrema.isolated, extrema.continua, CurveSurfacePair::order,
        [tolerance](const CurveSurfacePair& a, const CurveSurfacePair& b) {
            // Both feet must be close: pairs that share a curve point but have feet on opposite
            // sides of a sphere stay separate.
            return (a.curve_point - b.curve_point).norm() <= tolerance &&
                   (a.surface_point - b.surface_point).norm() <= tolerance;
        },
        tolerance);
    return extrema;
}

void CurveSurfaceExtrema::append(CurveSurfaceExtrema more) {
    // `more` is passed by value, so these ranges stay valid even when a record is appended to
    // itself.
    isolated.insert(isolated.end(), more.isolated.begin(), more.isolated.end());
    continua.insert(continua.end(), more.continua.begin(), more.continua.end());
}

}  // namespace norve::geom

namespace norve::geom::extrema {

CurveSurfacePair curve_surface_pair(const Curve& curve, const Surface& surface, double t, platform::Vec2 uv) {
    const platform::Vec3 c = curve.eval(t).point;
    const platform::Vec3 s = surface.eval(uv.x, uv.y).point;
    return {uv, t, c, s, (c - s).norm()};
}

}  // namespace norve::geom::extrema
