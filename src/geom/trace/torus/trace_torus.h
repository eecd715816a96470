// geom/trace/torus/trace_torus.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "geom/surface.h"
#include "geom/trace/section_trace.h"
#include "math/control.h"
#include "math/tolerance.h"

namespace norve::geom::trace {

// The section of a torus with another analytic surface, walked in the torus's parameter square.
// Of two tori the one of smaller key (radius sum, minor radius, origin, z axis, x axis) is walked,
// `a` on a tie; faults name the walked torus first.
// Whether of two tori `a` is the one walked: its key is not greater than b's under the total
// order of doubles.
bool first_is_walked(const Torus& a, const Torus& b);

std::expected<SectionTrace, GeomError> trace_torus(const Surface& a, const Surface& b, math::Meter& meter,
                                                   const math::Tolerance& tolerance);

}  // namespace norve::geom::trace
