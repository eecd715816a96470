// ops/blend/rings/blend_surface.h
#pragma once
#include <expected>

#include "ops/blend/context.h"
#include "ops/blend/ring.h"
#include "ops/blend/rings/meridians.h"
#include "ops/op_error.h"

namespace norve::ops::blend {

// The blend surface between the two faces of `e`, its contact circles (in face order) and a
// fillet's spine: a torus about the circle of ball centres for a fillet, a cone through the two
// contact circles for a chamfer. A blend whose contact would reach the axis or miss its face's
// trace is refused naming E and that face, one whose tube would reach the axis naming E and the
// axis face; a chamfer parallel or square to the axis has no closed form (between two line
// traces it is a fault).
std::expected<Blended, OpError> blend_surface(const BlendCtx& ctx, const RingEdge& e);

}  // namespace norve::ops::blend
