// ops/boolean/result/realise/split_faces.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <vector>

#include "math/control.h"
#include "ops/boolean/pieces/split_face.h"
#include "ops/boolean/refs.h"
#include "ops/boolean/result/prepare.h"
#include "ops/boolean/result/realise/realise.h"
#include "ops/op_error.h"
#include "topo/handle.h"
#include "topo/id.h"

// The face split of the result stage: every operand face cut into pieces along the edges lying
// on it, for selection to keep or drop.
namespace norve::ops::boolean::result {

// What the face split makes: every operand's faces in walk order, operand by operand, with their
// operands and their pieces.
struct Split {
    std::vector<topo::Face> faces;
    std::vector<std::size_t> owners;  // per face, its operand
    // Empty, or per face 1 when selection drops its pieces without reading their points
    // (`unseen_faces`).
    std::vector<std::uint8_t> unseen;
    std::vector<pieces::SplitFace> pieces;  // per face
};

// The edges lying on each face: every section edge on both faces of its pair and on the face of
// each of its shared sections, then every edge image's sub-edge on the face it was laid onto,
// unless the sub-edge is merged into one that is itself laid onto that face.
std::map<topo::FaceId, std::vector<EdgeOnFace>> edges_on_faces(const SelectionSetup& setup, const Realised& realised);

// Per face of `faces` (of operand `owners[i]`), 1 when selection can drop each of its pieces
// without reading their points: the keep test drops a piece of that operand with no flag set,
// and no other operand's box can hold a point of the face (the face's box in the paving's domain,
// grown by 2^-20 of its largest coordinate against rounding, meets none of theirs), so every
// piece is left with no flag set. Empty without the paving's domains (`setup.paved`); 0 for a
// face without a finite box there.
std::vector<std::uint8_t> unseen_faces(const SelectionSetup& setup, std::span<const topo::Face> faces,
                                       std::span<const std::size_t> owners);

// Splits every face of every operand along the edges lying on it (one meter step per face); the
// faces selection need not read are split without their points. Reads the model, never writes
// it.
std::expected<Split, OpError> split_faces(const SelectionSetup& setup, const Realised& realised, math::Meter& meter);

}  // namespace norve::ops::boolean::result
