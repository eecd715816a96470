// ops/boolean/plane_box.h
#pragma once
#include <expected>

#include "math/frame.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/model.h"

namespace norve::ops::boolean {

// The scratch solid that a split or a section by a plane combines with a body: the box from
// `low` to `high`, both in the coordinates of `plane` (origin on the plane, z its unit normal).
// Its first face lies at z = low.z on a surface carrying the plane's own frame (moved along the
// normal to low.z when that is not 0), used reversed since that frame's normal points into the
// box, so whatever is cut from it has the plane's x and y as its (u, v); the other five face frames
// point out. Every use of an edge gets its
// unit-speed line in its face's (u, v), running along the edge from its start. Corners that are
// not finite or not rising on each axis are refused as degenerate ("the low corner is not
// finite", "x extent is not finite", "x extent must be positive, not 0" ...) before anything is
// added; the box's own construction can still refuse what it cannot measure (an edge whose squared
// length overflows). Runs in a transaction of its own (nested in the caller's), so a failure
// leaves the model as it was.
std::expected<topo::Body, OpError> plane_box(topo::Model& model, const math::Frame& plane, platform::Vec3 low,
                                             platform::Vec3 high);

}  // namespace norve::ops::boolean
