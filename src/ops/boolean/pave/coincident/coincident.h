// ops/boolean/pave/coincident/coincident.h
#pragma once
#include <cstddef>
#include <expected>
#include <optional>
#include <set>
#include <vector>

#include "math/control.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/pave/blocks.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/boolean/pave/pairs.h"
#include "ops/boolean/pave/pcurves/pcurves.h"
#include "ops/boolean/pave/sections/sections.h"
#include "ops/boolean/pave/vertices.h"
#include "ops/op_error.h"
#include "topo/id.h"

// The coincident step of paving: the edges of coincident faces, and the edges lying on another
// operand's face, paved alike and then paired into common blocks or laid onto the other face as
// images.
namespace norve::ops::boolean::pave {

// A block of an edge of the other operand's face coinciding with a block of an edge, with that
// edge and whether the two run opposite ways.
struct Match {
    Block block;
    topo::EdgeId edge;
    bool reversed = false;
};

// What the coincident step makes: the operand edge blocks laid onto faces and those shared by
// two operands.
struct Laid {
    std::vector<EdgeImage> images;
    std::vector<CommonBlock> common_blocks;
};

// Paves the edges of coincident faces, and the edges lying on another operand's face, at every
// result vertex lying on them away from their ends, so that coinciding edges are cut alike.
void pave_coincident_edges(const Paired& paired, const Meetings& meetings, const Sections& sections,
                           const std::vector<VertexBuild>& vertices, Paves& paves);

// The block of an edge of `other` that coincides with `block` of `edge`, an edge of operand
// `operand`; none when no overlapping edge (of `overlapping`) holds it. A block whose midpoint
// lies in the other's but not the other way round, or whose ends are other result vertices, is a
// kernel bug. An end at an operand vertex is the result vertex `holders` gives it, when there is
// one.
std::expected<std::optional<Match>, OpError> matching_block(const Paired& paired,
                                                            const std::set<EdgePair>& overlapping, const Paves& paves,
                                                            std::size_t operand, const EdgeInfo& edge,
                                                            const Block& block, const FaceInfo& other,
                                                            const Holders& holders);
// Block `block` of `edge` (of operand `operand`, on face `own`) laid onto face `other` of pair
// `pair`; none when the block's midpoint lies outside that face.
std::expected<std::optional<EdgeImage>, OpError> image(const Fitter& fitter, std::size_t pair, std::size_t operand,
                                                       const EdgeInfo& edge, const FaceInfo& own, const FaceInfo& other,
                                                       const Block& block);

// The blocks of the edges of coincident faces, of edges lying on faces and of the edge blocks
// that section segments run along, each paired with the coinciding block of the other
// operand's edge as a common block or laid onto the other operand's face as an image; then the
// result vertices at their ends raised to their tolerances. The vertices change only when every
// block succeeds.
std::expected<Laid, OpError> coincident(const Paired& paired, const Meetings& meetings, const Sections& sections,
                                        const Paves& paves, std::vector<VertexBuild>& vertices, math::Meter& meter);

}  // namespace norve::ops::boolean::pave
