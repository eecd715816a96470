// geom/extrema/curve_surface/records.h
#pragma once
#include <vector>

#include "geom/curve.h"
#include "geom/surface.h"
#include "platform/vec.h"

// The distance extrema between a curve and a surface: the records every case fills, and the
// finishing every successful search ends with.
namespace norve::geom {

// One extremum between a curve and a surface: the surface parameters of its foot on the surface,
// the curve parameter of its foot on the curve, both feet and their distance. Built only by
// `curve_surface_pair`, so that the feet are always the evaluated points.
struct CurveSurfacePair {
    platform::Vec2 uv;
    double t = 0.0;
    platform::Vec3 curve_point;
    platform::Vec3 surface_point;
    double distance = 0.0;

    // By t, then u, then v, each in the IEEE total order.
    static bool order(const CurveSurfacePair& a, const CurveSurfacePair& b);
};

// Isolated extrema (meetings included) and one representative pair per continuum.
struct CurveSurfaceExtrema {
    std::vector<CurveSurfacePair> isolated;
    std::vector<CurveSurfacePair> continua;

    // `isolated` sorted stably by `CurveSurfacePair::order`, a pair dropped when both its feet lie
    // within `tolerance` of a kept pair's; `continua` sorted by distance (ties by order), an entry
    // dropped when its distance is within `tolerance` of the last kept one's.
    static CurveSurfaceExtrema finish(CurveSurfaceExtrema extrema, double tolerance);

    // The pairs of `more` appended to both lists, in order.
    void append(CurveSurfaceExtrema more);
};

}  // namespace norve::geom

namespace norve::geom::extrema {

// The pair of curve parameter t and surface parameters uv: the curve evaluated at t, the surface
// at uv, and the distance between the two points.
CurveSurfacePair curve_surface_pair(const Curve& curve, const Surface& surface, double t, platform::Vec2 uv);

}  // namespace norve::geom::extrema
