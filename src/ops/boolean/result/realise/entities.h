// ops/boolean/result/realise/entities.h
#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "ops/boolean/assemble/kept.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/refs.h"
#include "topo/handle.h"

// The operand entities that the result stage's edge pieces, vertices and kept pieces stand for:
// what its errors name, and the keys that order the pieces of one face.
namespace norve::ops::boolean::result {

// An operand sub-edge's edge, forward; a section edge's two faces of its pair, forward, the
// pair's first face first (none when an index of the paving is out of range).
std::vector<topo::Shape> edge_entities(const Interferences& paving, const ERef& eref);

// The operand entities meeting at a paving result vertex, all forward, in this order: both faces
// of each section crossing's pair, the edge and face of each edge-face hit, both edges of each
// edge-edge hit, both faces of each triple point's pair and its third face. Records whose index
// is out of range name nothing.
std::vector<topo::Shape> vertex_entities(const Interferences& paving, const SectionVertex& vertex);

// What a result vertex stands for: an operand vertex itself (forward), or the entities meeting at
// a paving result vertex. A paving index out of range is a broken invariant.
std::vector<topo::Shape> vertex_entities(const Interferences& paving, const VRef& vertex);

// The shapes bounding a kept piece, ascending without repeats: the operand edge of each operand
// sub-edge it uses (forward) and the two faces of each section edge's pair (forward).
std::vector<topo::Shape> boundary_key(const Interferences& paving, const assemble::Kept& piece);

// Sorts indices into `kept` (those of the kept pieces of one face) into split order, stably: by their
// boundary keys (shape by shape, a prefix first), then by the u of their interior points when
// those differ by more than `tolerance` (the parametric tolerance), else by the v likewise.
void split_order(const Interferences& paving, double tolerance, const std::vector<assemble::Kept>& kept,
                 std::span<std::size_t> pieces);

}  // namespace norve::ops::boolean::result
