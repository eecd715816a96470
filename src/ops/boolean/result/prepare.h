// ops/boolean/result/prepare.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "math/control.h"
#include "math/precision.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/refs.h"
#include "ops/op_error.h"
#include "topo/build/builder.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/model.h"
#include "topo/walk.h"

// What the result stage of a boolean sets up around each selection: the operand lists read once
// per call, the setup every step of a selection reads (the paving's geometry added afresh), and
// the built body's ids mapped back to the result references.
namespace norve::ops::boolean::result {

// The operands as every selection of one call reads them, per operand in operand order.
struct Operands {
    std::vector<topo::Body> bodies;
    std::vector<std::vector<topo::VertexId>> vertices;  // its closure's, ascending
    std::vector<std::vector<topo::EdgeId>> edges;       // in walk order
    std::vector<std::vector<topo::Face>> faces;         // in walk order, as the walk meets them
    std::vector<topo::Closure> closures;
    std::vector<std::map<topo::FaceId, topo::ShellId>> face_shells;  // the first stored shell holding each face
};

// Reads the paving's operands from the model; a body, shell or face that does not resolve is the
// unresolved-id error. Writes nothing. `meter`, when given, is asked (uncharged) before each
// operand, whose stop ends the reading as that interruption.
std::expected<Operands, OpError> operands(const topo::Model& model, const Interferences& paving,
                                          math::Meter* meter = nullptr);

// The model ids of the paving's geometry as one selection adds it to the model.
struct AddedCurves {
    std::vector<topo::CurveId> section_curves;                   // per section curve of the paving
    std::vector<std::array<topo::Curve2Id, 2>> section_pcurves;  // per section edge, its pair's faces in order
    std::vector<std::vector<topo::Curve2Id>> shared_pcurves;     // per section edge, per shared section
    std::vector<topo::Curve2Id> image_pcurves;                   // per edge image
    std::vector<std::vector<std::pair<topo::Curve2Id, topo::Curve2Id>>> block_pcurves;  // per common block: (old, copy)
};

// What every step of one selection reads and none of them changes: the model it builds in, the
// paving, the operand lists (borrowed from the call), the selection, the model's precision and
// the paving's geometry as this selection added it.
struct SelectionSetup {
    topo::Model& model;
    const Interferences& paving;
    const Operands& operands;
    Selection selection = Selection::Fuse;
    math::Precision precision;
    AddedCurves added;
    // The paving's face domains of this call, if handed over: the first selection's classifiers
    // take the ones they use.
    PavedDomains* paved = nullptr;
};

// Every section curve, both pcurves of every section edge (its pair's first face's first), each
// shared section's pcurve, each edge image's, and a copy of each common block's, added to the
// model afresh.
AddedCurves add_curves(topo::Model& model, const Interferences& paving);

// The setup of `selection` over `paving` and the operand lists, with the paving's geometry added
// to the model afresh (`add_curves`) and the model's precision.
SelectionSetup start(topo::Model& model, const Interferences& paving, const Operands& operands,
                     Selection selection, PavedDomains* paved = nullptr);

// The built vertex of each result vertex: `refs[i]` is what described vertex i realises, `slots[i]`
// its staged ref in the builder. Lists of unequal lengths, or a staged ref the built body does
// not map, are broken invariants.
std::map<VRef, topo::VertexId> built_vertices(std::span<const topo::VertexRef> slots, std::span<const VRef> refs,
                                              const topo::Built& built);
// The same for the edge specs and the result edges they realise.
std::map<ERef, topo::EdgeId> built_edges(std::span<const topo::EdgeRef> slots, std::span<const ERef> refs,
                                         const topo::Built& built);
// The built face of each kept piece: the shells' pieces, shell by shell, against the staged face
// refs of the same shells. Shells of other lengths are broken invariants.
std::map<std::size_t, topo::FaceId> built_faces(std::span<const std::vector<topo::FaceRef>> slots,
                                                std::span<const std::vector<std::size_t>> shells,
                                                const topo::Built& built);

}  // namespace norve::ops::boolean::result
