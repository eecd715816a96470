// ops/blend/build/blend_faces.h
#pragma once
#include <expected>
#include <span>

#include "ops/blend/build/blends.h"
#include "ops/blend/build/drafted.h"
#include "ops/blend/build/plan.h"
#include "ops/blend/context.h"
#include "ops/op_error.h"
#include "topo/model.h"

namespace norve::ops::blend {

// Adds to the rewrite one face per blend, on a copy of its blend surface, and writes its position
// among the added faces into the blend's made record. Its one loop runs along end 0's arcs, the
// contact edge of side 1, end 1's arcs backwards and the contact edge of side 0 backwards; it
// joins the shell of contact 0's face and runs against its surface exactly when the blend is
// concave. `model` receives the surfaces and pcurves (`ctx` reads the same model). Blends and
// made records differ in number, or an end's arcs and its made edges: the fault "a made stripe
// per blend was not found" or "an edge per arc of the blend's end was not found"; what was added
// to the model then stays for the transaction's rollback.
std::expected<void, OpError> add_blend_faces(topo::Model& model, const BlendCtx& ctx, Plan& plan,
                                             std::span<const Blend> blends, const Joins& joins,
                                             std::span<StripeMade> made);

}  // namespace norve::ops::blend
