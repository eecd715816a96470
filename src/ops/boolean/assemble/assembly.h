// ops/boolean/assemble/assembly.h
#pragma once
#include <cstddef>
#include <expected>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "math/control.h"
#include "ops/boolean/assemble/kept.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/refs.h"
#include "ops/op_error.h"
#include "topo/build/assembly.h"
#include "topo/id.h"
#include "topo/model.h"

// How a boolean's result stage writes its body: the kept pieces (kept.h), grouped into shells,
// become one builder `Assembly` that reuses every operand vertex, edge and face the result leaves
// as it was; once the body is built, provenance.h records what became of every operand entity.
namespace norve::ops::boolean::assemble {

// The assembly with what the boolean needs to map the built body back to its own references.
struct PieceAssembly {
    topo::Assembly assembly;
    std::vector<std::size_t> face_pieces;  // per `FaceSpec`, shell by shell: the kept piece it comes from
    std::vector<VRef> vertex_refs;         // per `VertexSpec`: the result vertex it makes
    std::vector<ERef> edge_refs;           // per `EdgeSpec`: the result edge it makes
    std::set<topo::VertexId> kept_vertices;  // operand vertices reused as they are
    std::set<topo::EdgeId> kept_edges;       // operand edges reused as they are
};

// What the assembly reads of the result stage: views into the caller's lists, which outlive it.
struct AssemblyInput {
    const std::vector<bool>& reversed;  // per operand: a tool of a cut, whose entities are all made new
    // Per operand, its vertices ascending; per operand, its edges in the order their specs are made.
    std::span<const std::vector<topo::VertexId>> operand_vertices;
    std::span<const std::vector<topo::EdgeId>> operand_edges;
    // The pieces of every operand edge in order along it; the edges the result splits or raises.
    const std::map<topo::EdgeId, std::vector<SubEdge>>& edge_pieces;
    const std::set<topo::EdgeId>& changed_edges;
    const std::map<topo::VertexId, double>& raised_vertices;
    const std::map<ERef, double>& raised_edges;
    // Its `vertices` (realised new vertices) and `section_edges`.
    const Interferences& paving;
    std::span<const topo::CurveId> section_curves;  // the model curve of each section curve
    std::span<const VRef> section_vertices;         // the result vertex of each paving vertex
    std::span<const Kept> pieces;
    std::span<const std::vector<std::size_t>> shells;  // indices into `pieces`
};

// The assembly of the kept `pieces` grouped into `shells` (an index that names no piece is
// passed over). Vertex specs come new vertices first, then operand vertices, each by number or
// id; edge specs in operand, edge and piece order, then section edges. A vertex or edge of a
// `reversed` operand, a raised vertex and every piece of a changed edge get new specs; other used
// operand vertices and edges are kept. Reads the model only.
// A vertex, edge or face that does not resolve is `OpError::Unresolved`; a used reference without
// the record the steps read is a broken invariant. With a `meter`, its poll is asked (uncharged)
// as the used edges are gathered (every 256 pieces, then every 4,096 edges), once per operand as its
// vertices are filed and again as its edges are described, and once per shell: thousands of
// operands make tens of thousands of pieces. A stop is returned as it is.
std::expected<PieceAssembly, OpError> assembly(const topo::Model& model, const AssemblyInput& in,
                                               math::Meter* meter = nullptr);

}  // namespace norve::ops::boolean::assemble
