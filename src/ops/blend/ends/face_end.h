// ops/blend/ends/face_end.h
#pragma once
#include <expected>

#include "math/control.h"
#include "ops/blend/context.h"
#include "ops/blend/ends/corner.h"
#include "ops/blend/ends.h"
#include "ops/blend/stripe.h"
#include "ops/op_error.h"
#include "topo/id.h"

namespace norve::ops::blend {

// The end of the stripe where it runs out across the face or faces beyond its edge's start
// vertex (`at_start`) or end vertex: where its contact lines end, the section of the blend
// surface on the face across, the cuts of the side edges, and for a twice corner the two extra
// edges that stay. Only reads the model; ticks the meter once.
std::expected<End, OpError> face_end(const BlendCtx& ctx, math::Meter& meter, const Stripe& stripe, bool at_start);

// The end across a fan of faces G_0 … G_n: one section piece per face, one crossing per edge
// between them. Ticks the meter once per fan edge and once per fan face.
std::expected<End, OpError> fan_end(const BlendCtx& ctx, math::Meter& meter, const Stripe& stripe,
                                    const CornerAt& corner, topo::VertexId vertex);

}  // namespace norve::ops::blend
