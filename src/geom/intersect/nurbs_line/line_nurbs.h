// geom/intersect/nurbs_line/line_nurbs.h
#pragma once
#include <expected>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/intersect/curve_surface_hit.h"
#include "geom/nurbs/surface.h"
#include "math/control.h"
#include "platform/vec.h"

namespace norve::geom::intersect {

// A line (the `Line` curve, with its origin and direction) against a NURBS surface: every
// crossing, every touch within `linear`, the poles the line passes through, or `Coincident` when
// the line lies on the surface. Hits are sorted by t, then u, then v; their (u, v) are the
// search's own. A direction without a frame is `Degenerate` naming the line; the meter is ticked
// once per piece near the line in each phase and inside the common-zero solver.
std::expected<CurveSurfaceIntersection, GeomError> line_nurbs(const Curve& line, platform::Vec3 origin,
                                                              platform::Vec3 direction,
                                                              const nurbs::NurbsSurface& surface, math::Meter& meter,
                                                              double linear, double angular);

}  // namespace norve::geom::intersect
