// ops/shell/shell.h
#pragma once
#include <expected>
#include <set>
#include <span>

#include "math/control.h"
#include "ops/op_error.h"
#include "ops/roles.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/model.h"

// Shelling hollows a solid to a wall of a given thickness: every face but the openings is copied
// onto the offset of its surface (the skin, made by the offset's pipeline), the body's own faces
// stay as the other side of the wall, and each opening becomes rim faces closing the wall between
// the two (rim.h). Without openings the result is a closed void, a body of two shells.
namespace norve::ops::shell {

// `body` hollowed to a wall of `thickness`, open at `openings`: inward the body's faces stay the
// outside, outward the skin does. The argument checks come first in a fixed order and change
// nothing; the build runs in one model transaction and the result must pass the full checker.
std::expected<Made, OpError> shell(topo::Model& model, topo::Body body, std::span<const topo::Face> openings,
                                   double thickness, bool outward, math::Meter& meter);

// The hollowing of checked arguments: the skin by the offset pipeline moving `walls` by
// `distance`, the rim faces, the assembly of the new body with its provenance, the full check.
std::expected<Made, OpError> build(topo::Model& model, topo::Body body, const std::set<topo::FaceId>& openings,
                                   const std::set<topo::FaceId>& walls, bool outward, double distance,
                                   math::Meter& meter);

}  // namespace norve::ops::shell
