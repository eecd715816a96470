// ops/blend/rings/seam.h
#pragma once
#include <array>
#include <expected>

#include "math/control.h"
#include "ops/blend/context.h"
#include "ops/blend/ring.h"
#include "ops/blend/rings/meridians.h"
#include "ops/op_error.h"

namespace norve::ops::blend {

// Where a closed ring's band closes on itself at its seam vertex V: the blend's section in the
// half-plane through V with its pcurves at u = 0 and u = 2π, and the cut of each curved face's
// seam edge through V where that face's contact circle starts. A vertex whose other edges are not
// one seam edge per curved face is refused naming E and V; a contact circle that starts beyond
// its face's seam edge, naming E and the face, or on the seam edge's far vertex, naming E and the
// seam edge.
std::expected<RingSeam, OpError> seam_end(const BlendCtx& ctx, math::Meter& meter, const RingEdge& e,
                                          const Blended& blended, const std::array<RingContact, 2>& contacts);

}  // namespace norve::ops::blend
