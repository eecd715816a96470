// ops/construct/primitive_cylinder.h
#pragma once
#include <expected>

#include "math/axis.h"
#include "math/control.h"
#include "ops/roles.h"
#include "topo/model.h"

namespace norve::ops {

// A solid right circular cylinder standing on `axis`: bottom cap at the axis origin, top cap at
// `height` along the axis, seam on the x side of the frame `Frame::from_z` gives the axis; every
// entity named by a cylinder role. The checks (finite axis origin, then radius, then height,
// each positive and above the model's linear tolerance) and the one meter tick come first and
// change nothing; so does the refusal of a top centre or vertex that overflows to infinity
// ("top centre", "bottom vertex", "top vertex" not finite). The rest runs in one model
// transaction; a cylinder so long or so wide that the rounding across it reaches its thinnest
// extent is checked in full under `meter` and refused as having no thickness where that fails.
std::expected<Made, OpError> primitive_cylinder(topo::Model& model, const math::Axis& axis, double radius,
                                                double height, math::Meter& meter);

}  // namespace norve::ops
