// ops/rebuild/assembly.h
#pragma once
#include <cstddef>
#include <expected>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "ops/boolean/interferences.h"
#include "ops/boolean/refs.h"
#include "ops/op_error.h"
#include "ops/rebuild/kept.h"
#include "topo/build/assembly.h"
#include "topo/id.h"
#include "topo/model.h"

// The builder input of a boolean's result: the kept pieces, grouped into shells, as one `Assembly`
// that reuses every operand vertex, edge and face the result leaves as it was.
namespace norve::ops::rebuild {

// The assembly with what the boolean needs to map the built body back to its own references.
struct PieceAssembly {
    topo::Assembly assembly;
    std::vector<std::size_t> face_pieces;    // per face spec, shell by shell: the kept piece it comes from
    std::vector<boolean::VRef> vertex_refs;  // per vertex spec: the result vertex it makes
    std::vector<boolean::ERef> edge_refs;    // per edge spec: the result edge it makes
    std::set<topo::VertexId> kept_vertices;  // operand vertices reused as they are
    std::set<topo::EdgeId> kept_edges;       // operand edges reused as they are
};

// The assembly of the kept `pieces` grouped into `shells` (indices into `pieces`; one that names
// no piece is passed over). Vertex specs come new vertices first, then operand vertices, each by
// number or id; edge specs in operand, edge and piece order, then section edges. A vertex or edge
// of a `reversed` operand, a raised vertex and every piece of a changed edge get new specs; other
// used operand vertices and edges are kept. Reads the model only.
//  - `operand_vertices`: per operand, its vertices ascending; `operand_edges`: per operand, its
//    edges in the order their specs are made;
//  - `edge_pieces`: the pieces of every operand edge in order along it; `changed_edges`: the edges
//    the result splits or raises;
//  - `paving`: its `vertices` (realised new vertices) and `section_edges`; `section_curves`: the
//    model curve of each section curve; `section_vertices`: the result vertex of each paving vertex.
// A vertex, edge or face that does not resolve is `OpError::Unresolved`; a used reference without
// the record the steps read is a broken invariant.
std::expected<PieceAssembly, OpError> assembly(const topo::Model& model, const std::vector<bool>& reversed,
                                               std::span<const std::vector<topo::VertexId>> operand_vertices,
                                               std::span<const std::vector<topo::EdgeId>> operand_edges,
                                               const std::map<topo::EdgeId, std::vector<boolean::SubEdge>>& edge_pieces,
                                               const std::set<topo::EdgeId>& changed_edges,
                                               const std::map<topo::VertexId, double>& raised_vertices,
                                               const std::map<boolean::ERef, double>& raised_edges,
                                               const boolean::Interferences& paving,
                                               std::span<const topo::CurveId> section_curves,
                                               std::span<const boolean::VRef> section_vertices,
                                               std::span<const Kept> pieces,
                                               std::span<const std::vector<std::size_t>> shells);

}  // namespace norve::ops::rebuild
