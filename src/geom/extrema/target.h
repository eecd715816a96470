// geom/extrema/target.h
#pragma once
#include <cmath>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "geom/extrema/piece.h"
#include "geom/extrema/scales.h"
#include "math/roots.h"
#include "platform/vec.h"

namespace norve::geom::extrema {

// The stationarity function f of a curve against a target at a parameter, and df/dt.
struct Residual {
    double f = 0.0;
    double df = 0.0;
};

// What a curve is measured against. The foot Q of a curve point C is P for a point, the
// projection of C onto the line, or the projection of C onto the plane (C − Q is then the height).
struct Target {
    struct Point {
        platform::Vec3 point;
    };
    struct Line {
        platform::Vec3 origin, direction;  // direction unit
    };
    struct Plane {
        platform::Vec3 origin, normal;  // normal unit
    };
    std::variant<Point, Line, Plane> value;

    platform::Vec3 foot(platform::Vec3 c) const;
    // f is half the derivative of the squared distance to a point or line, or the derivative of the
    // height above a plane, at t; its zeros are the stationary points.
    Residual residual(const Curve& curve, double t) const;
};

// Roots of g on [0, 1] by sampling: 65 equal samples, every window whose first value is a zero (of
// either sign) or whose ends differ in sign (sign bits, so −0.0 is negative; a NaN counts as a
// difference) is bisected to the width of rounding. Roots come in window order; a root at a sample
// can come from both windows that share it.
template <class G>
std::vector<double> sampled_roots(G&& g) {
    double values[kSampleSteps + 1];
    for (int k = 0; k <= kSampleSteps; ++k) values[k] = g(k * kSampleStep);
    std::vector<double> roots;
    const auto no_slope = [](double) { return 0.0; };
    for (int k = 0; k < kSampleSteps; ++k) {
        const double a = values[k], b = values[k + 1];
        const bool kept = a == 0.0 || std::isnan(a) || std::isnan(b) || std::signbit(a) != std::signbit(b);
        if (!kept) continue;
        const auto root = math::newton_in_interval(g, no_slope, k * kSampleStep, (k + 1) * kSampleStep, 0.0);
        if (root) roots.push_back(*root);
    }
    return roots;
}

// Whether a one-parameter polish keeps within a window about its range: lines and NURBS curves
// that are not periodic; circles, ellipses and periodic NURBS curves have none.
bool windowed(const Curve& curve);

// A parameter brought into the curve's period: `wrap_angle` for circles and ellipses, the spline's
// own wrap into [start, start + period) for a periodic NURBS curve, unchanged otherwise.
double canonical(const Curve& curve, double t);

// Newton's method on the target's residual from t, at most 16 steps, each accepted only when it
// strictly lowers |f|; lines and non-periodic NURBS curves keep within [lo, hi] widened by its
// length on both sides. The result is brought into the period of a circle, ellipse or periodic
// NURBS curve.
double polish1(const Curve& curve, const Target& target, double t, double lo, double hi);

// Whether t is a foot: the parametrisation is stationary there (C' = 0), or the offset from the
// target's foot to C leans along the tangent by at most `tolerance`. NaN answers no.
bool is_critical1(const Curve& curve, const Target& target, double t, double tolerance);

}  // namespace norve::geom::extrema
