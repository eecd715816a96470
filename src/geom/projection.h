// geom/projection.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "platform/vec.h"

namespace norve::geom {

// The foot of a point on a space curve.
struct CurveProjection {
    double t = 0.0;
    platform::Vec3 point;
    double distance = 0.0;
};

// The foot of a point on a surface.
struct SurfaceProjection {
    platform::Vec2 uv;
    platform::Vec3 point;
    double distance = 0.0;
};

// The foot of a point on a parameter-plane curve.
struct Curve2Projection {
    double t = 0.0;
    platform::Vec2 point;
    double distance = 0.0;
};

// The nearest point (a·cos θ, b·sin θ) of an ellipse to a planar point.
struct EllipseFoot {
    double theta = 0.0;  // in [0, 2π)
    double distance = 0.0;
};

// The nearest point of the ellipse with semi-axis a along the first coordinate and b along the
// second to (x, y), or the locus (`Centre` or `Evolute`) where two feet are equally near; s is
// the caller's scale (|query point| + |frame origin|). a need not be the larger semi-axis.
std::expected<EllipseFoot, AmbiguousLocus> ellipse_nearest(double a, double b, double x, double y,
                                                           double s);

// The distance of `ellipse_nearest`; on a locus, the distance to the point at the angle
// atan2(y/b, x/a) instead. Never fails.
double ellipse_distance(double a, double b, double x, double y, double s);

}  // namespace norve::geom
