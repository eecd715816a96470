// geom/intersect/by_distance.h
#pragma once
#include <expected>
#include <vector>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/implicit.h"
#include "geom/intersect/curve_surface_hit.h"
#include "geom/surface.h"

namespace norve::geom::intersect {

// One kept candidate of the distance search: the curve parameter, the signed distance to the
// surface there, whether that is within the linear tolerance, and whether the candidate had
// neighbours on both sides (false only at the ends of an open curve).
struct Stop {
    double t = 0.0;
    double distance = 0.0;
    bool near = false;
    bool interior = false;
};

// The meetings of a curve with an analytic surface from candidate parameters that bracket every
// crossing and touch every tangency, measuring the signed distance through `implicit`: the local
// extrema of the distance are the stops; every stop near the surface gives a hit (a run of them
// one hit, at the nearest), each sign change between two far neighbouring stops one crossing, and
// a curve all of whose stops are near lies in the surface (`Coincident`). Closed curves wrap
// around; a curve whose ends meet is searched across its seam. `angular` is not used.
std::expected<CurveSurfaceIntersection, GeomError> hits_by_distance(const Curve& curve, const Surface& surface,
                                                                    const Implicit& implicit,
                                                                    std::vector<double> candidates,
                                                                    double linear, double angular);

}  // namespace norve::geom::intersect
