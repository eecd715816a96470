// geom/trace/quadric_trace.h
#pragma once
#include <expected>

#include "geom/error.h"
#include "geom/surface.h"
#include "geom/trace/pencil.h"
#include "geom/trace/section_trace.h"
#include "math/boxes/aabb.h"
#include "math/control.h"
#include "math/tolerance.h"

namespace norve::geom::trace {

// The range of the ruling parameter that reaches the box: along the common direction of
// parallel rulings, else ± the greatest distance from the apex to a corner.
struct RulingRange {
    double lo = 0.0, hi = 0.0;
    friend bool operator==(const RulingRange&, const RulingRange&) = default;
};
RulingRange extent(const Pencil& pencil, const math::Aabb& bounds);

// The section of a ruled quadric (cylinder, elliptic cylinder, cone) with another quadric
// (those or a sphere) inside `bounds`, swept along the base's rulings. The meter is ticked once
// per critical angle of the discriminant and once before chaining.
std::expected<SectionTrace, GeomError> trace_quadrics(const Surface& a, const Surface& b, const math::Aabb& bounds,
                                                      math::Meter& meter, const math::Tolerance& tolerance);

}  // namespace norve::geom::trace
