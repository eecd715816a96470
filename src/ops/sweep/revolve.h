// ops/sweep/revolve.h
#pragma once
#include <expected>

#include "geom/region/profile.h"
#include "math/axis.h"
#include "math/control.h"
#include "ops/roles.h"
#include "topo/model.h"

namespace norve::ops::sweep {

// The solid a planar profile sweeps turning by `angle` radians (counter-clockwise about the
// axis direction; within the angular tolerance of 2π a full turn) about an axis in the profile's
// plane. A partial turn gives one shell with a start and an end cap; a full turn gives no caps
// and one shell per run of segments off the axis, the outer one first and the others cavities.
// Cone and sphere faces that reach the axis get a degenerate edge at the apex or pole. Every
// entity is named by a revolve role. All checks and the side surfaces come first and change
// nothing; the build runs in one model transaction and ticks the meter six times per segment for a
// partial turn, five for a full turn.
std::expected<Made, OpError> revolve(topo::Model& model, const geom::region::Profile& profile,
                                     const math::Axis& axis, double angle, math::Meter& meter);

}  // namespace norve::ops::sweep
