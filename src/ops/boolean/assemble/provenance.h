// ops/boolean/assemble/provenance.h
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "ops/boolean/assemble/kept.h"
#include "ops/boolean/refs.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/provenance/provenance.h"

// The provenance record of a boolean's result: what became of every entity of every operand.
namespace norve::ops::boolean::assemble {

// What the record needs of one operand body; views into the caller's lists, which outlive it.
struct OperandWrite {
    std::span<const topo::VertexId> vertices;
    std::span<const topo::EdgeId> edges;
    std::span<const topo::Face> faces;  // the orientation is not read
    std::span<const topo::ShellId> shells;
    const std::map<topo::FaceId, topo::ShellId>& face_shells;  // the shell holding each face
    topo::BodyId body;
    bool reversed = false;  // a tool of a cut: its faces bound the result reversed
};

// What the record reads of the result stage and of the built body: views into the caller's
// lists, which outlive it.
struct ProvenanceInput {
    std::span<const OperandWrite> operands;
    topo::BodyId result;
    const std::map<topo::EdgeId, std::vector<SubEdge>>& edge_pieces;  // their number and order
    // An operand vertex represented by another result vertex, with that vertex's position in
    // `merge_refs`.
    const std::map<topo::VertexId, std::size_t>& vertex_merges;
    std::span<const VRef> merge_refs;
    const std::set<topo::VertexId>& kept_vertices;         // operand vertices the result reuses
    const std::map<VRef, topo::VertexId>& made_vertices;   // the vertex built for each `VertexSpec`
    // An edge piece merged with a coincident one -> the result edge standing for both.
    const std::map<ERef, ERef>& aliases;
    const std::set<topo::EdgeId>& kept_edges;              // operand edges the result reuses
    const std::map<ERef, topo::EdgeId>& made_edges;        // the edge built for each `EdgeSpec`
    // Per split operand face, its pieces (indices into `pieces`) in split order.
    const std::map<topo::FaceId, std::vector<std::size_t>>& face_splits;
    const std::map<std::size_t, topo::FaceId>& piece_faces;  // the result face of each kept piece in the result
    std::span<const Kept> pieces;
    std::span<const std::vector<std::size_t>> shell_pieces;  // per result shell, its pieces
    std::span<const topo::ShellId> result_shells;            // per result shell, its built id
};

// The record of a boolean whose result body `result` is built. Per operand, its vertices, edges and
// faces are recorded with their images (a reversed operand's are deleted, generating their
// images); then the result shells, each modified from the shells of non-reversed operands that
// supply its faces (or generated from whatever shells supply them); then the coincident partners
// of each built piece generate its face. Reads no model.
// A piece's operand out of range, an index outside `merge_refs`, or shell lists of unequal
// lengths are broken invariants.
topo::Provenance write_provenance(const ProvenanceInput& in);

}  // namespace norve::ops::boolean::assemble
