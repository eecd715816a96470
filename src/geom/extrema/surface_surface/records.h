// geom/extrema/surface_surface/records.h
#pragma once
#include <vector>

#include "geom/surface.h"
#include "platform/vec.h"

// The distance extrema between two surfaces: the records, and the finishing every result ends with.
namespace norve::geom {

// One extremal pair between a first surface a and a second surface b: the parameters of both
// feet, both feet, and their distance.
struct SurfacePair {
    platform::Vec2 uv_a;
    platform::Vec2 uv_b;
    platform::Vec3 point_a;
    platform::Vec3 point_b;
    double distance = 0.0;

    // By u, then v of `uv_a`, then u, then v of `uv_b`, each in the IEEE total order.
    static bool order(const SurfacePair& p, const SurfacePair& q);
};

// Isolated critical pairs, and one representative pair per continuum of equidistant pairs.
struct SurfaceExtrema {
    std::vector<SurfacePair> isolated;
    std::vector<SurfacePair> continua;

    // `isolated` sorted stably by `SurfacePair::order`, a pair dropped when both its feet lie
    // within `tolerance` of a kept pair's; `continua` sorted by distance (ties by order), an entry
    // dropped when its distance is within `tolerance` of the last kept one's.
    static SurfaceExtrema finish(SurfaceExtrema extrema, double tolerance);
};

}  // namespace norve::geom

namespace norve::geom::extrema {

// The pair of a at uv_a and b at uv_b, both surfaces evaluated, with their distance.
SurfacePair surface_pair(const Surface& a, const Surface& b, platform::Vec2 uv_a, platform::Vec2 uv_b);

}  // namespace norve::geom::extrema
