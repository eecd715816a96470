// ops/boolean/result/realise/realise.h
#pragma once
#include <expected>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "ops/boolean/refs.h"
#include "ops/boolean/result/prepare.h"
#include "ops/op_error.h"
#include "topo/id.h"

// The first steps of the result stage, run once each per selection in the order declared: the
// paving's result vertices, cuts and common blocks turned into the references the face split and
// the assembly name things by. None of them writes the model; each returns what it made.
namespace norve::ops::boolean::result {

// What the paving's result vertices, paves and common blocks stand for in the result: the record
// the face split, selection, the assembly and the provenance read.
struct Realised {
    std::vector<VRef> vertex_refs;                          // per paving result vertex, the vertex realising it
    std::map<topo::VertexId, std::size_t> merged_vertices;  // operand vertex -> paving result vertex
    std::map<topo::VertexId, double> vertex_tolerances;     // raised tolerances of operand vertices
    std::map<topo::EdgeId, std::vector<SubEdge>> sub_edges;  // in order along each edge
    std::set<topo::EdgeId> touched;  // operand edges that do not survive unchanged
    std::map<std::pair<ERef, topo::Curve2Id>, Alias> aliases;
    std::map<ERef, ERef> alias_of;  // merged sub-edge -> the sub-edge standing for it
    std::map<ERef, double> edge_tolerances;
};

// The vertices standing for the paving's result vertices.
struct StandingVertices {
    std::vector<VRef> refs;                        // per paving result vertex
    std::map<topo::VertexId, std::size_t> merged;  // operand vertex -> the paving result vertex absorbing it
    std::map<topo::VertexId, double> tolerances;   // standing vertices raised to their result vertex's

    // The vertex that stands for operand vertex `vertex` in the result: the realisation of the
    // paving result vertex that absorbed it when it is a merged one, else the vertex itself.
    VRef ref(topo::VertexId vertex) const;
};

// Every operand edge cut into sub-edges, and the edges that do not survive unchanged.
struct CutEdges {
    std::map<topo::EdgeId, std::vector<SubEdge>> sub_edges;  // in order along each edge
    std::set<topo::EdgeId> touched;
};

// What the common blocks make of the sub-edges they merge.
struct BlockAliases {
    std::map<std::pair<ERef, topo::Curve2Id>, Alias> aliases;
    std::map<ERef, ERef> alias_of;
    std::set<topo::EdgeId> merged_edges;      // touched: they do not survive unchanged
    std::map<ERef, double> edge_tolerances;  // the standing sub-edges raised to their blocks'
};

// The tolerances of edge pieces and operand vertices once every raise is in.
struct RaisedTolerances {
    std::map<ERef, double> edges;
    std::map<topo::VertexId, double> vertices;
    std::set<topo::EdgeId> touched;  // edges a raise touches
};

// One `VRef` per paving result vertex: the operand vertex standing for it (in a cut the
// target's, when it absorbed one), the others merged into it, the standing vertex's tolerance
// raised to the result vertex's. An operand vertex that does not resolve is the unresolved-id
// error.
std::expected<StandingVertices, OpError> realise_vertices(const SelectionSetup& setup);

// Every operand edge cut at its paves, in rising parameter, and touched when it is cut or an end
// stands for another vertex or has a raised tolerance. Two cuts at one parameter are a kernel
// bug; an edge that does not resolve is the unresolved-id error.
std::expected<CutEdges, OpError> sub_edges(const SelectionSetup& setup, const StandingVertices& vertices);

// Every common block's merged sub-edge aliased to its standing one (`alias_of`, and `aliases` per
// curve pair of the added `block_pcurves`), the merged edge touched and the standing sub-edge's
// tolerance raised to the block's. A block whose standing sub-edge was not cut is passed over.
BlockAliases aliases(const SelectionSetup& setup, const std::map<topo::EdgeId, std::vector<SubEdge>>& sub_edges);

// Every edge image's tolerance onto its sub-edge (over `edge_tolerances`); then each sub-edge
// whose tolerance is above its edge's touches the edge and raises its operand end vertices (over
// `vertex_tolerances`), and every edge with an end of raised tolerance is touched. An edge or
// vertex that does not resolve is the unresolved-id error.
std::expected<RaisedTolerances, OpError> raise_tolerances(const SelectionSetup& setup,
                                                          const std::map<topo::EdgeId, std::vector<SubEdge>>& sub_edges,
                                                          std::map<ERef, double> edge_tolerances,
                                                          std::map<topo::VertexId, double> vertex_tolerances);

// The four steps above in order, their outputs as one record.
std::expected<Realised, OpError> realise(const SelectionSetup& setup);

}  // namespace norve::ops::boolean::result
