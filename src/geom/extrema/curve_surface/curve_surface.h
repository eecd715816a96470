// geom/extrema/curve_surface/curve_surface.h
#pragma once
#include <expected>

#include "geom/curve.h"
#include "geom/error.h"
#include "geom/extrema/curve_surface/records.h"
#include "geom/surface.h"
#include "math/control.h"
#include "math/tolerance.h"

namespace norve::geom {

// The distance extrema between a whole curve and a whole surface: the stationary pairs and the
// curve's meetings with the surface (isolated), and one pair per family at one distance
// (continua), a curve lying on the surface among them. Refuses a tolerance that is not finite and
// positive first, then any curve against a NURBS surface (`Unsupported`, the curve's kind first)
// before anything is computed. The meter is ticked once per curve piece searched and by the
// searches underneath; on any error nothing partial is returned. The result is finished.
std::expected<CurveSurfaceExtrema, GeomError> extrema_curve_surface(const Curve& curve, const Surface& surface,
                                                                    math::Meter& meter,
                                                                    const math::Tolerance& tolerance);

namespace extrema {

// The (u, v) of the nearest foot of p on the surface (isolated feet before continua, the first on
// ties), (0, 0) when there is none.
std::expected<platform::Vec2, GeomError> nearest_uv(const Surface& surface, platform::Vec3 p, math::Meter& meter,
                                                    const math::Tolerance& tolerance);

// The curve's meetings with the surface added to `found`: a curve lying on the surface as one
// continuum at the start of its domain (0 where that is not finite) with the nearest foot of its
// point there, every hit as an isolated pair. A curve lying on the surface is at distance 0 all
// along it, so the isolated pairs a case found within the tolerance of it are points of that
// continuum and are dropped.
std::expected<void, GeomError> add_meetings(const Curve& curve, const Surface& surface, math::Meter& meter,
                                            const math::Tolerance& tolerance, CurveSurfaceExtrema& found);

}  // namespace extrema
}  // namespace norve::geom
