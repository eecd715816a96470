/*
 * Sends a curve and an analytic surface to the search written for that surface kind, merges in the
 * places where the two meet, and passes the sum to a finishing step. One `CurveSurfaceExtrema`
 * travels the whole way: the table entry fills it, `add_meetings` appends to it and may erase from
 * it, and `finish` consumes it. The merge has to follow the search, because a curve lying on the
 * surface makes some of the search's isolated pairs redundant.
 */
#include "geom/extrema/curve_surface/curve_surface.h"

#include <cmath>
#include <vector>

#include "geom/extrema/curve_surface/cone.h"
#include "geom/extrema/curve_surface/elliptic.h"
#include "geom/extrema/curve_surface/locus.h"
#include "geom/extrema/curve_surface/plane.h"
#include "geom/extrema/records.h"
#include "geom/intersect/curve_surface.h"
#include "platform/try.h"

namespace norve::geom {

namespace {

using Case = std::expected<CurveSurfaceExtrema, GeomError> (*)(const Curve&, const Surface&, math::Meter&,
                                                               const math::Tolerance&);

// The case for each analytic surface kind, in the order of `SurfaceKind`.
constexpr Case kCases[] = {
    extrema::against_plane, extrema::against_cylinder, extrema::elliptic, extrema::cone,
    extrema::against_sphere, extrema::against_torus,
};

// Where a curve lying on the surface is represented: the start of its domain, 0 where that is
// not finite.
double start_of(const Curve& curve) {
    const double lo = curve.domain().lo;
    // A line's domain can start at minus infinity, where no point can be evaluated, so 0 stands
    // in.
    return std::isfinite(lo) ? lo : 0.0;
}

}  // namespace

namespace extrema {

std::expected<platform::Vec2, GeomError> nearest_uv(const Surface& surface, platform::Vec3 p, math::Meter& meter,
                                                    const math::Tolerance& tolerance) {
    const Feet<SurfaceProjection> feet = NORVE_TRY(surface.feet(p, meter, tolerance));
    const SurfaceProjection* best = nullptr;
    // Isolated feet are scanned first and a later foot must be strictly smaller to win, so with
    // distances 2, 1, 1 the second foot is kept.
    for (const auto* list : {&feet.isolated, &feet.continua})
        for (const SurfaceProjection& foot : *list)
            if (!best || total_less(foot.distance, best->distance)) best = &foot;
    return best ? best->uv : platform::Vec2{0.0, 0.0};
}

std::expected<void, GeomError> add_meetings(const Curve& curve, const Surface& surface, math::Meter& meter,
                                            const math::Tolerance& tolerance, CurveSurfaceExtrema& found) {
    const CurveSurfaceIntersection meetings = NORVE_TRY(
        intersect::intersect_curve_surface(curve, surface, meter, tolerance.linear, tolerance.angular));
    if (meetings.is<CurveSurfaceIntersection::Coincident>()) {
        const double t0 = start_of(curve);
        const platform::Vec2 uv = NORVE_TRY(nearest_uv(surface, curve.point(t0), meter, tolerance));
        found.continua.push_back(extrema::curve_surface_pair(curve, surface, t0, uv));
        // With a tolerance of 0.001, an isolated pair at distance 0.0004 is erased and one at 3
        // stays. Continua are left alone, including the one just added.
        std::erase_if(found.isolated,
                      [&](const CurveSurfacePair& pair) { return pair.distance <= tolerance.linear; });
        return {};
    }
    for (const CurveSurfaceHit& hit : meetings.get_if<CurveSurfaceIntersection::Hits>()->hits)
        found.isolated.push_back(extrema::curve_surface_pair(curve, surface, hit.t, hit.uv));
    return {};
}

}  // namespace extrema

std::expected<CurveSurfaceExtrema, GeomError> extrema_curve_surface(const Curve& curve, const Surface& surface,
                                                                    math::Meter& meter,
                                                                    const math::Tolerance& tolerance) {
    NORVE_TRY(check_tolerance(tolerance));
    // The table holds six cases and none for NURBS, and indexing it has no bounds check, so this
    // return must stay ahead of the lookup.
    if (surface.kind() == SurfaceKind::Nurbs)
        return std::unexpected(GeomError::Unsupported{curve.geom_kind(), surface.geom_kind()});
    CurveSurfaceExtrema found = NORVE_TRY(kCases[surface.index()](curve, surface, meter, tolerance));
    NORVE_TRY(extrema::add_meetings(curve, surface, meter, tolerance, found));
    return CurveSurfaceExtrema::finish(std::move(found), tolerance.linear);
}

}  // namespace norve::geom
