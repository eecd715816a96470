// geom/extrema/curve_surface/cone.h
#pragma once
#include <array>
#include <expected>
#include <functional>
#include <optional>
#include <utility>

#include "geom/error.h"
#include "geom/extrema/curve_surface/records.h"
#include "math/control.h"
#include "math/frame.h"
#include "math/tolerance.h"

// A curve against a double cone. In the meridian plane of a curve point the cone is two lines
// through the apex, the generator on the point's side (side +1) and the one opposite (side −1);
// the distance to the cone is stationary where the distance to one of them is. Points on the axis
// are never reported.
namespace norve::geom::extrema {

// The radial jet of a curve point about the cone's axis: its distance ρ from the axis, its height
// ζ above the apex, both with their first two derivatives along the curve, and the curve's speed.
struct Radial {
    double r = 0.0, dr = 0.0, ddr = 0.0;
    double z = 0.0, dz = 0.0, ddz = 0.0;
    double speed = 0.0;

    // At the curve parameter t, heights measured from `offset` along the frame's z; empty when the
    // point lies within (|p| + 1)·2^-46 of the axis (p the point in the frame).
    static std::optional<Radial> at(const Curve& curve, const math::Frame& frame, double offset, double t);

    // [h, g, g′] of side s (+1 or −1) for half-angle α: h = s·ρ·cos α − ζ·sin α, the signed distance
    // to that side's generator, and its first two derivatives.
    std::array<double, 3> side(double s, double alpha) const;

    // |h·g| / speed for side s, 0 when the curve is stationary.
    double residual(double s, double alpha) const;
};

// Newton's method on g(t) from t0, at most 16 steps, each accepted only when it strictly lowers
// |g| (a point on the axis counts as |g| = 0); lines and non-periodic NURBS curves stay within
// [lo, hi] widened by its length on both sides. `g` returns (g, g′), or nothing on the axis. The
// result is brought into the curve's period.
using SideFunction = std::function<std::optional<std::pair<double, double>>(double)>;
double newton1(const Curve& curve, double lo, double hi, const SideFunction& g, double t0);

// The cone case: a line in closed form (a quadratic, or the continuum test of a line parallel to
// a generator in a meridian plane), other curves piece by piece through the cone polynomial,
// ticking the meter once per piece. `surface` must hold a cone. Unfinished.
std::expected<CurveSurfaceExtrema, GeomError> cone(const Curve& curve, const Surface& surface, math::Meter& meter,
                                                   const math::Tolerance& tolerance);

}  // namespace norve::geom::extrema
