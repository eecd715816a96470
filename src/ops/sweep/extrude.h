// ops/sweep/extrude.h
#pragma once
#include <expected>

#include "geom/region/profile.h"
#include "math/control.h"
#include "ops/roles.h"
#include "platform/vec.h"
#include "topo/model.h"

namespace norve::ops::sweep {

// The solid a planar profile sweeps along its plane's normal for `length`, on the side that
// `direction` points to (a direction within the angular tolerance of the normal, either sense;
// its magnitude and tilt play no further part). One shell: the start cap on the profile, the end
// cap, one side face per segment, every entity named by an extrude role. The checks (length,
// direction, profile) and the side surfaces come first and change nothing; the build runs in one
// model transaction and ticks the meter four times per segment.
std::expected<Made, OpError> extrude(topo::Model& model, const geom::region::Profile& profile,
                                     platform::Vec3 direction, double length, math::Meter& meter);

}  // namespace norve::ops::sweep
