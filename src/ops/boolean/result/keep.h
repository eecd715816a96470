// ops/boolean/result/keep.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "ops/boolean/interferences.h"

// Which face pieces a selection keeps, judged by inside flags: one byte per operand, 1 when that
// operand holds the piece's point inside.
namespace norve::ops::boolean::result {

// The keep test for a piece of operand `own`; its own flag is not read. Fuse: no other operand's
// flag is set. Common: every other operand's flag is set. Cut, the target (operand 0): no tool's
// flag is set (so it is kept when there is no tool). Cut, a tool: the target's flag is set and no
// other tool's.
bool keeps(Selection selection, std::size_t own, std::span<const std::uint8_t> inside);

// Whether a kept piece of operand `own` turns round in the result: a cut's tool pieces do.
bool flips(Selection selection, std::size_t own);

// The membership test over every flag, the own one included: fuse any flag set, common every
// flag set, cut flag 0 set and no other.
bool member(Selection selection, std::span<const std::uint8_t> flags);

// The keep test for a piece of operand `own` on the flags with operand `other`'s flag replaced by
// `side`.
bool keeps_beside(Selection selection, std::span<const std::uint8_t> flags, std::size_t own, std::size_t other,
                  bool side);

}  // namespace norve::ops::boolean::result
