// ops/boolean/boolean.h
#pragma once
#include <expected>
#include <span>
#include <variant>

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

// The checks, then the paving of all bodies on `meter`, then the result stage for `selection`
// (result/driver.h): the faces split along the sections, the pieces selected, the result body
// built with its provenance in one transaction, so a failure leaves the model as it was.
// Operands that share edges or faces (a result and a body whose faces it kept) combine as
// separate copies would: each later one sharing with an earlier one is paved as a copy, which the
// record names as the original and which is freed afterwards, so such a call runs outside any
// open transaction.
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

// A common's body, with whether each operand's boundary lies wholly inside the other.
struct ProbeBody {
    topo::Body body;
    bool a_in_b = false;
    bool b_in_a = false;
};

// What `common_probe` found: the paving, and the common's body or the degenerate result that
// the result stage refused it as.
struct Probe {
    Interferences interferences;
    std::variant<ProbeBody, OpError> outcome;
};

// The common of `a` and `b` as the interference query asks it: the operands checked as `common`
// does, paved, and the common's one selection run. A degenerate result is an outcome, not an
// error; any other failure is returned. The body made stays in `model`, with the copies of
// operands sharing entities that it was paved against (as `many` makes them).
std::expected<Probe, OpError> common_probe(topo::Model& model, topo::Body a, topo::Body b, math::Meter& meter);

}  // namespace norve::ops::boolean
