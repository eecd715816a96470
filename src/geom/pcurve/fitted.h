// geom/pcurve/fitted.h
#pragma once
#include <expected>
#include <optional>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/error.h"
#include "geom/fit_error.h"
#include "geom/surface.h"
#include "math/control.h"
#include "platform/vec.h"

namespace norve::geom {

// The degree of every fitted pcurve.
inline constexpr std::size_t kPcurveDegree = 5;

// The pcurve of `curve` over [t0, t1] (an already checked range) on `surface`, fitted within
// `tolerance` by a degree-5 NURBS: 257 grid samples projected onto the surface, periodic
// parameters made continuous by halving between samples, ends on a singular point placed along
// the curve's tangent there. The fitter ticks the meter.
std::expected<Curve2, GeomError> fitted_on(const Curve& curve, const Surface& surface, math::Meter& meter,
                                           double t0, double t1, double tolerance);

// The pcurve as a NURBS over [t0, t1] whose first and last control points are replaced by the
// given ends (already in the pcurve's own period): a line becomes a degree-1 curve, a clamped
// non-periodic NURBS over exactly [t0, t1] is kept, anything else is refitted first.
std::expected<Curve2, GeomError> pcurve_ending_on(const Curve2& pcurve, std::optional<platform::Vec2> start,
                                                  std::optional<platform::Vec2> end, const Surface& surface,
                                                  math::Meter& meter, double t0, double t1, double tolerance);

// A fit failure as a geometry error: the meter's stop as `Interrupted`, anything else as `Fit`.
GeomError fit_failure(nurbs::FitError error);

}  // namespace norve::geom
