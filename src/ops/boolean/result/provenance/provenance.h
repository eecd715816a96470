// ops/boolean/result/provenance/provenance.h
#pragma once
#include <map>
#include <span>

#include "ops/boolean/interferences.h"
#include "ops/boolean/refs.h"
#include "topo/id.h"
#include "topo/provenance/provenance.h"

namespace norve::ops::boolean::result {

// What a boolean records of the entities the paving made, once the operands' own records are
// written: each built result vertex of the paving is generated from the operand entities whose
// meetings merged into it (the two faces of its closed section's pair; nothing for an operand
// vertex at an apex or pole), each built section edge from the two faces of its pair and then
// the face of each of its shared sections. Every shape recorded is forward. An index the paving
// gives that its lists do not hold is a broken invariant.
void record_paving_entities(topo::Provenance& provenance, const Interferences& paving,
                            std::span<const VRef> vertex_refs, const std::map<VRef, topo::VertexId>& vertices,
                            const std::map<ERef, topo::EdgeId>& edges);

}  // namespace norve::ops::boolean::result
