// ops/boolean/result/provenance/provenance.cpp
#include "ops/boolean/result/provenance/provenance.h"

#include <string>
#include <variant>
#include <vector>

#include "platform/fault.h"
#include "platform/overload.h"

namespace norve::ops::boolean::result {

namespace {

// Records which operand entities generated the vertices and section edges that the paving added to
// the result. The recorder walks the vertex references, then the section edges, looks each up in
// the map of built ids, and adds a forward-to-forward link per source. Sources are found by
// following indices through the paving's lists, such as section edge to curve to face pair. Those
// lookups share one bounds check that throws an internal fault, so links added before a broken
// index is met stay in the provenance.
template <class T>
const T& at(const std::vector<T>& list, std::size_t i, const char* what) {
    if (i >= list.size()) throw InternalFault(std::string("the paving holds every ") + what + " it names");
    return list[i];
}

topo::Shape forward_shape(topo::EntityId id) { return {id, topo::Orientation::Forward}; }

// The operand entities whose meetings made result vertex `vertex`, in the order recorded.
std::vector<topo::EntityId> vertex_sources(const Interferences& paving, const SectionVertex& vertex) {
    // Repeats are kept: two section crossings on the pair (f1, f2) give f1, f2, f1, f2.
    std::vector<topo::EntityId> out;
    auto pair_faces = [&](std::size_t pair) {
        const FacePair& p = at(paving.pairs, pair, "face pair");
        out.push_back(p.faces[0]);
        out.push_back(p.faces[1]);
    };
    // The two typed handlers win over the generic one by overload resolution, so the last lambda
    // takes the remaining origins. It reads the vertex's own record lists, not the origin value.
    std::visit(platform::Overload{
                   [&](const VertexOrigin::ClosedSection& c) { pair_faces(c.pair); },
                   [](const VertexOrigin::SingularVertex&) {},
                   [&](const auto&) {
                       for (std::size_t h : vertex.hits) {
                           const EdgeFaceHit& hit = at(paving.hits, h, "edge-face hit");
                           out.push_back(hit.edge);
                           out.push_back(hit.face);
                       }
                       for (std::size_t c : vertex.crossings) {
                           const EdgeEdgeHit& hit = at(paving.crossings, c, "edge-edge hit");
                           out.push_back(hit.edge_a);
                           out.push_back(hit.edge_b);
                       }
                       for (std::size_t c : vertex.section_crossings)
                           pair_faces(at(paving.section_crossings, c, "section crossing").pair);
                       for (std::size_t t : vertex.triple_points) {
                           // A triple point contributes three faces: the two of its pair, then the
                           // one that meets their section.
                           const TriplePoint& triple = at(paving.triple_points, t, "triple point");
                           pair_faces(triple.pair);
                           out.push_back(triple.face);
                       }
                   },
               },
               vertex.origin.value);
    return out;
}

}  // namespace

void record_paving_entities(topo::Provenance& provenance, const Interferences& paving,
                            std::span<const VRef> vertex_refs, const std::map<VRef, topo::VertexId>& vertices,
                            const std::map<ERef, topo::EdgeId>& edges) {
    // Entry i of the references describes entry i of the paving's vertices, so both are read with
    // the same index.
    for (std::size_t i = 0; i < vertex_refs.size(); ++i) {
        if (!std::holds_alternative<VRef::Paving>(vertex_refs[i].value)) continue;
        const auto built = vertices.find(vertex_refs[i]);
        // A result vertex with no built counterpart has nothing to link to and is passed over.
        if (built == vertices.end()) continue;
        for (const topo::EntityId& source : vertex_sources(paving, at(paving.vertices, i, "result vertex")))
            provenance.add_generated(forward_shape(source), forward_shape(built->second));
    }
    for (std::size_t k = 0; k < paving.section_edges.size(); ++k) {
        const auto built = edges.find(ERef::paving(k));
        if (built == edges.end()) continue;
        const SectionEdge& edge = paving.section_edges[k];
        const FacePair& pair = at(paving.pairs, at(paving.section_curves, edge.curve, "section curve").pair, "face pair");
        const topo::Shape made = forward_shape(built->second);
        provenance.add_generated(forward_shape(pair.faces[0]), made);
        provenance.add_generated(forward_shape(pair.faces[1]), made);
        for (const SharedSection& shared : edge.shared) provenance.add_generated(forward_shape(shared.face), made);
    }
}

}  // namespace norve::ops::boolean::result
