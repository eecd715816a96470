// ops/boolean/result/realise.h
#pragma once
#include <expected>

#include "ops/boolean/refs.h"
#include "ops/boolean/result/build.h"
#include "ops/op_error.h"
#include "topo/id.h"

// The first steps of the result stage, run once each per selection in the order declared: the
// paving's result vertices, cuts and common blocks turned into the references the face split and
// the assembly name things by. None of them writes the model; they fill maps of the build.
namespace norve::ops::boolean::result {

// The vertex that stands for operand vertex `vertex` in the result: the realisation of the paving
// result vertex that absorbed it when it is a merged one, else the vertex itself.
VRef vertex_ref(const Build& build, topo::VertexId vertex);

// One `VRef` per paving result vertex into `vertex_refs`: the operand vertex standing for it (in
// a cut the target's, when it absorbed one), the others into `merged_vertices`, the standing
// vertex's tolerance raised to the result vertex's. An operand vertex that does not resolve is
// the unresolved-id error.
std::expected<void, OpError> realise_vertices(Build& build);

// Every operand edge cut at its paves into `sub_edges`, in rising parameter, and `touched` when it
// is cut or an end stands for another vertex or has a raised tolerance. Two cuts at one parameter
// are a kernel bug; an edge that does not resolve is the unresolved-id error.
std::expected<void, OpError> sub_edges(Build& build);

// Every common block's merged sub-edge aliased to its standing one (`alias_of`, and `aliases` per
// curve pair of `block_pcurves`), the merged edge touched and the standing sub-edge's tolerance
// raised to the block's. A block whose standing sub-edge was not cut is passed over.
void aliases(Build& build);

// Every edge image's tolerance onto its sub-edge; then each sub-edge whose tolerance is above its
// edge's touches the edge and raises its operand end vertices, and every edge with an end of
// raised tolerance is touched. An edge or vertex that does not resolve is the unresolved-id error.
std::expected<void, OpError> raise_tolerances(Build& build);

}  // namespace norve::ops::boolean::result
