// ops/boolean/assemble/kept.h
#pragma once
#include <cstddef>
#include <vector>

#include "ops/boolean/refs.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/orientation.h"

namespace norve::ops::boolean::assemble {

// One kept face piece of a boolean's result, as selection hands it to the assembly.
struct Kept {
    std::vector<std::vector<PieceUse>> loops;  // outer loop first
    std::vector<topo::FaceId> partners;  // the coincident faces of other operands it stands for
    std::size_t operand = 0;
    platform::Vec2 uv;  // the piece's interior point
    topo::Face face;    // the operand face handle it comes from
    bool unchanged = false;  // the face is reproduced as it was
    topo::Orientation orientation = topo::Orientation::Forward;  // the result face's
    friend bool operator==(const Kept&, const Kept&) = default;
};

}  // namespace norve::ops::boolean::assemble
