// ops/boolean/pave/pairs.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "math/control.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/pave/operands.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"

// The face pairs of paving: which faces of two operands are intersected, and what every step after
// them reads.
namespace norve::ops::boolean::pave {

// A face pair of operands (a, b), a < b, before it is intersected: positions of its faces in
// their operands' records.
struct Candidate {
    std::size_t a = 0, i = 0, b = 0, j = 0;
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// The face pairs of different operands whose boxes meet (touching counts), operand pair by
// operand pair, then face by face in record order.
std::vector<Candidate> candidates(std::span<const std::vector<FaceInfo>> faces);
// The same, the listing asking `meter`'s poll (uncharged): thousands of operands list their face
// pairs for seconds.
std::expected<std::vector<Candidate>, OpError> candidates(std::span<const std::vector<FaceInfo>> faces,
                                                           math::Meter& meter);

// Per face pair (its operands, and its faces' positions in their records), the faces of the
// operands after its second whose boxes meet both of its faces' boxes, in operand and record
// order: what asking every face of those operands gives, from one sweep over every face's box.
std::vector<std::vector<const FaceInfo*>> third_faces(std::span<const std::vector<FaceInfo>> faces,
                                                      std::span<const OperandPair> operands,
                                                      std::span<const std::array<std::size_t, 2>> positions);
// The same, the listing asking `meter`'s poll (uncharged).
std::expected<std::vector<std::vector<const FaceInfo*>>, OpError> third_faces(
    std::span<const std::vector<FaceInfo>> faces, std::span<const OperandPair> operands,
    std::span<const std::array<std::size_t, 2>> positions, math::Meter& meter);

// The operands with their face pairs intersected: what every step after the pairs reads, and
// none of them changes.
struct Paired : Operands {
    std::vector<FacePair> pairs;
    std::vector<std::array<std::size_t, 2>> pair_faces;  // per pair, its faces' positions
    // The pair of two faces, the lower operand's face first.
    std::map<std::pair<topo::FaceId, topo::FaceId>, std::size_t> pair_of;

    // The records of a pair's first and second face.
    std::pair<const FaceInfo&, const FaceInfo&> pair_infos(std::size_t pair) const;
    // Whether the point lies along a boundary edge of `face`, within the larger of the edge's
    // tolerance and the tolerances of pair `pair`'s faces.
    bool along_boundary(std::size_t pair, const FaceInfo& face, platform::Vec3 point) const;
    // The first face of operand `operand` other than `own` whose boundary lists `edge` and whose
    // pair with `face` is coincident; none when `face` is not an operand face.
    const FaceInfo* beside_on(std::size_t operand, topo::EdgeId edge, topo::FaceId own, topo::FaceId face) const;
};

// The candidate face pairs of `operands`, each intersected under a sub-meter of `meter` in the
// region of its operands (one step per candidate plus what the section ticks), with their faces'
// positions; the operands are taken over.
std::expected<Paired, OpError> intersect_pairs(Operands operands, math::Meter& meter);

}  // namespace norve::ops::boolean::pave
