// ops/boolean/boolean.h
#pragma once
#include <expected>
#include <span>

#include "math/control.h"
#include "ops/boolean/interferences.h"
#include "ops/op_error.h"
#include "ops/roles.h"
#include "topo/handle.h"
#include "topo/model.h"

// The boolean operations on solids of one model: union, intersection and difference, two bodies
// or many. Operand order is the caller's; a cut's target is operand 0.
namespace norve::ops::boolean {

// The checks every boolean makes before it paves, in order: a body repeating an earlier one
// (by index and generation) is refused naming the later occurrence with its own orientation;
// then every body must resolve; then every body must be a solid, else "the body is not a solid"
// naming it.
std::expected<void, OpError> check_operands(const topo::Model& model, std::span<const topo::Body> bodies);

// The checks, then the paving of all bodies on `meter`, then the result stage for `selection`.
// The result stage (splitting the faces along the sections, selecting and assembling the pieces)
// is not built yet: once the operands pass and pave, the call fails with the kernel bug "the
// boolean result stage was not found" and the model is left as it was.
std::expected<Made, OpError> many(topo::Model& model, std::span<const topo::Body> bodies, Selection selection,
                                  math::Meter& meter);

std::expected<Made, OpError> fuse(topo::Model& model, topo::Body a, topo::Body b, math::Meter& meter);
std::expected<Made, OpError> cut(topo::Model& model, topo::Body target, topo::Body tool, math::Meter& meter);
// `many` over [a, b]: a body combined with itself is refused like the other booleans.
std::expected<Made, OpError> common(topo::Model& model, topo::Body a, topo::Body b, math::Meter& meter);
// Fewer than two bodies is "the boolean has no tool, or fewer than two bodies, to combine",
// naming the one body, or none.
std::expected<Made, OpError> fuse_many(topo::Model& model, std::span<const topo::Body> bodies, math::Meter& meter);
// No tool is the same refusal naming the target.
std::expected<Made, OpError> cut_many(topo::Model& model, topo::Body target, std::span<const topo::Body> tools,
                                      math::Meter& meter);

}  // namespace norve::ops::boolean
