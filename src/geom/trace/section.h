// geom/trace/section.h
#pragma once
#include <expected>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/surface.h"
#include "geom/surface_intersection.h"
#include "geom/trace/section_trace.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "math/tolerance.h"

// The entry points of the section tracers: which tracer runs, and how its trace becomes a
// section of fitted curves.
namespace norve::geom::trace {

// The trace of two surfaces: the torus walker when either is a torus, else the quadric pencil
// tracer inside `bounds` (only it reads the box). Tracer errors rise unchanged.
std::expected<SectionTrace, GeomError> trace_section(const Surface& a, const Surface& b, const math::Aabb& bounds,
                                                     math::Meter& meter, const math::Tolerance& tolerance);

// The trace as a section: its exact circles first, then every branch fitted over its whole range
// (crossing), then its points; `Empty` when there is none of the three. The first failed fit ends
// the call.
std::expected<SurfaceIntersection, GeomError> traced(const Surface& a, const Surface& b, const math::Aabb& bounds,
                                                     math::Meter& meter, const math::Tolerance& tolerance);

// A degree-5 B-spline within `linear`/4 of the branch over [lo, hi], periodic when that range is
// the whole of a closed branch. A meter stop inside the fit is `Interrupted`, any other fit
// failure `Fit`.
std::expected<Curve, GeomError> fit_branch(const SectionBranch& branch, math::Meter& meter, double lo, double hi,
                                           double linear);

}  // namespace norve::geom::trace
