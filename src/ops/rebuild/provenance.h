// ops/rebuild/provenance.h
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "ops/boolean/refs.h"
#include "ops/rebuild/kept.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/provenance/provenance.h"

// The provenance record of a boolean's result: what became of every entity of every operand.
namespace norve::ops::rebuild {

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

// The record of a boolean whose result body `result` is built. Per operand, its vertices, edges and
// faces are recorded with their images (a reversed operand's are deleted, generating their
// images); then the result shells, each modified from the shells of non-reversed operands that
// supply its faces (or generated from whatever shells supply them); then the coincident partners
// of each built piece generate its face. Reads no model.
//  - `edge_pieces`: the pieces of every operand edge (their number and order);
//  - `vertex_merges`: an operand vertex represented by another result vertex, with that vertex's
//    position in `merge_refs`;
//  - `kept_vertices`, `kept_edges`: operand entities the result reuses; `made_vertices`,
//    `made_edges`: the entity built for each vertex and edge spec;
//  - `aliases`: an edge piece merged with a coincident one -> the result edge standing for both;
//  - `face_splits`: per split operand face, its pieces (indices into `pieces`) in split order;
//  - `piece_faces`: the result face of each kept piece in the result;
//  - `shell_pieces` and `result_shells`: per result shell, its pieces and its built id.
// A piece's operand out of range, an index outside `merge_refs`, or shell lists of unequal
// lengths are broken invariants.
topo::Provenance write_provenance(std::span<const OperandWrite> operands, topo::BodyId result,
                                  const std::map<topo::EdgeId, std::vector<boolean::SubEdge>>& edge_pieces,
                                  const std::map<topo::VertexId, std::size_t>& vertex_merges,
                                  std::span<const boolean::VRef> merge_refs,
                                  const std::set<topo::VertexId>& kept_vertices,
                                  const std::map<boolean::VRef, topo::VertexId>& made_vertices,
                                  const std::map<boolean::ERef, boolean::ERef>& aliases,
                                  const std::set<topo::EdgeId>& kept_edges,
                                  const std::map<boolean::ERef, topo::EdgeId>& made_edges,
                                  const std::map<topo::FaceId, std::vector<std::size_t>>& face_splits,
                                  const std::map<std::size_t, topo::FaceId>& piece_faces,
                                  std::span<const Kept> pieces,
                                  std::span<const std::vector<std::size_t>> shell_pieces,
                                  std::span<const topo::ShellId> result_shells);

}  // namespace norve::ops::rebuild
