// ops/blend/blend.h
#pragma once
#include <expected>
#include <span>

#include "math/control.h"
#include "ops/blend/context.h"
#include "ops/op_error.h"
#include "ops/roles.h"
#include "topo/handle.h"
#include "topo/model.h"

namespace norve::ops::blend {

// `body` with the given `edges` rounded to `radius`: a new body beside the input, with the
// record of the blend. The arguments are checked first in a fixed order and change nothing; the
// build runs in one model transaction, so a refusal leaves the model as it was.
std::expected<ops::Made, OpError> fillet(topo::Model& model, topo::Body body, std::span<const topo::Edge> edges,
                                         double radius, math::Meter& meter);

// `body` with the given `edges` cut back by `distance` on each side, as `fillet`.
std::expected<ops::Made, OpError> chamfer(topo::Model& model, topo::Body body, std::span<const topo::Edge> edges,
                                          double distance, math::Meter& meter);

// The entry both share: resolves the body, refuses a value that is not finite or not above 0 and
// an empty edge list (naming the body), then per edge in the caller's order one that does not
// resolve, one listed twice and one outside the body. The build is handed the body's own edges
// that were listed, in the body's edge order, so neither the caller's order nor the handles'
// orientations change the result.
std::expected<ops::Made, OpError> blend(topo::Model& model, topo::Body body, std::span<const topo::Edge> edges,
                                        BlendKind kind, double value, math::Meter& meter);

}  // namespace norve::ops::blend
