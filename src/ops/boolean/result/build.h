// ops/boolean/result/build.h
#pragma once
#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "math/precision.h"
#include "ops/boolean/assemble/kept.h"
#include "ops/boolean/faces.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/pieces/split_face.h"
#include "ops/boolean/refs.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/model.h"

// The result stage of a boolean: one `Build` per selection turns the paving's record into a body.
namespace norve::ops::boolean::result {

// What one selection builds up on its way from the paving to the result body. The driver fills the
// operand lists and the geometry it adds to the model; the result vertices, sub-edges and aliases,
// then piece selection fill the rest.
struct Build {
    std::vector<topo::Body> operands;
    std::vector<std::vector<topo::VertexId>> vertices;  // per operand, its closure's vertices
    std::vector<std::vector<topo::EdgeId>> edges;       // per operand, in walk order
    std::vector<std::vector<topo::Face>> faces;         // per operand, in walk order
    std::vector<topo::CurveId> section_curves;          // per section curve of the paving
    std::vector<std::array<topo::Curve2Id, 2>> section_pcurves;  // per section edge, its pair's faces in order
    std::vector<std::vector<topo::Curve2Id>> shared_pcurves;     // per section edge, per shared section
    std::vector<topo::Curve2Id> image_pcurves;                   // per edge image
    std::vector<std::vector<std::pair<topo::Curve2Id, topo::Curve2Id>>> block_pcurves;  // per common block: (old, copy)
    std::vector<VRef> vertex_refs;  // per paving result vertex, the vertex that realises it
    std::vector<assemble::Kept> kept;  // in the order they were kept
    std::vector<bool> outside;        // witness flags: a piece of the operand lies outside another
    topo::Model& model;
    const Interferences& interferences;
    math::Precision precision;
    std::map<topo::VertexId, double> vertex_tolerances;  // raised tolerances of operand vertices
    std::map<topo::VertexId, std::size_t> merged_vertices;  // operand vertex -> paving result vertex
    std::map<topo::EdgeId, std::vector<SubEdge>> sub_edges;  // in order along each edge
    std::set<topo::EdgeId> touched;  // operand edges that do not survive unchanged
    std::map<std::pair<ERef, topo::Curve2Id>, Alias> aliases;
    std::map<ERef, ERef> alias_of;  // merged sub-edge -> the sub-edge standing for it
    std::map<ERef, double> edge_tolerances;
    // Per operand face: whether it is intact, and its kept pieces in split order.
    std::map<topo::FaceId, std::pair<bool, std::vector<std::size_t>>> pieces_by_face;
    bool dropped_coincident = false;
    Selection selection = Selection::Fuse;
    // The paving's face domains of this call, if handed over; a classifier takes the ones it uses.
    PavedDomains* paved = nullptr;
};

// What face splitting reads of a build, borrowed from it.
inline pieces::SplitInput split_input(const Build& build) {
    return {build.model, build.precision, pieces::ResultEdges{build.sub_edges, build.touched, build.aliases},
            build.paved};
}

}  // namespace norve::ops::boolean::result
