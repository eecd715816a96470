// ops/boolean/result/prepare.cpp
#include "ops/boolean/result/prepare.h"

#include <string>
#include <utility>

#include "platform/fault.h"
#include "platform/flat_map.h"
#include "platform/try.h"

namespace norve::ops::boolean::result {

namespace {

// The ids of `walk`'s entities, orientation dropped.
std::vector<topo::EdgeId> edge_ids(const std::vector<topo::Edge>& edges) {
    std::vector<topo::EdgeId> out;
    out.reserve(edges.size());
    for (const topo::Edge& e : edges) out.push_back(e.id);
    return out;
}

std::expected<std::map<topo::FaceId, topo::ShellId>, OpError> face_shells(const topo::Model& model, topo::Body body) {
    std::map<topo::FaceId, topo::ShellId> out;
    const topo::record::Body* record = NORVE_TRY(model.body(body.id));
    for (const topo::Shell& use : record->shells) {
        const topo::record::Shell* shell = NORVE_TRY(model.shell(use.id));
        // `emplace` leaves an existing entry alone, so a face held by two shells stays with the
        // first one stored.
        for (const topo::Face& face : shell->faces) out.emplace(face.id, use.id);
    }
    return out;
}

// Pairs each staged ref with the reference its description realises and looks the ref up in `made`.
template <class Ref, class Key, class Id>
std::map<Ref, Id> zipped(std::span<const Key> slots, std::span<const Ref> refs, const platform::FlatMap<Key, Id>& made,
                         const char* what) {
    // The two lists are matched by index alone, so a difference in length would pair refs with the
    // wrong entities; it is thrown on before any lookup.
    if (slots.size() != refs.size())
        throw InternalFault(std::string("the assembly's ") + what + " specs and their references are as many");
    std::map<Ref, Id> out;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto it = made.find(slots[i]);
        if (it == made.end()) throw InternalFault(std::string("the built body maps every staged ") + what);
        // If a ref occurs twice, the later slot's id replaces the earlier one.
        out.insert_or_assign(refs[i], it->second);
    }
    return out;
}

}  // namespace

std::expected<Operands, OpError> operands(const topo::Model& model, const Interferences& paving,
                                          math::Meter* meter) {
    Operands out;
    out.bodies = paving.operands;
    for (const topo::Body& body : out.bodies) {
        if (meter != nullptr) NORVE_TRY(meter->poll());
        topo::Closure closure = NORVE_TRY(topo::closure(model, body));
        topo::Walk walk = NORVE_TRY(topo::walk(model, body));
        // The vertices are copied out before the closure itself is moved into the list on the next
        // line; swapping the two would read a moved-from closure.
        out.vertices.push_back(closure.vertices);
        out.closures.push_back(std::move(closure));
        // The edges lose their orientation here while the faces keep theirs, since `walk.faces` is
        // moved over as it stands.
        out.edges.push_back(edge_ids(walk.edges));
        out.faces.push_back(std::move(walk.faces));
        out.face_shells.push_back(NORVE_TRY(face_shells(model, body)));
    }
    return out;
}

// Each output list runs parallel to its list in the paving, so an index into the paving finds the
// added geometry too: `edges_on_faces` looks up section pcurves by section edge index and image
// pcurves by image index. Every call adds a new set of ids, so the results of two calls share
// none.
AddedCurves add_curves(topo::Model& model, const Interferences& paving) {
    AddedCurves out;
    out.section_curves.reserve(paving.section_curves.size());
    for (const SectionCurve& curve : paving.section_curves) out.section_curves.push_back(model.add_curve(curve.curve));
    out.section_pcurves.reserve(paving.section_edges.size());
    for (const SectionEdge& edge : paving.section_edges) {
        // The pcurve on the pair's first face is added first and stored at index 0, the place from
        // which `edges_on_faces` takes it for `faces[0]`.
        const topo::Curve2Id first = model.add_curve2(edge.pcurves[0]);
        out.section_pcurves.push_back({first, model.add_curve2(edge.pcurves[1])});
    }
    out.shared_pcurves.reserve(paving.section_edges.size());
    for (const SectionEdge& edge : paving.section_edges) {
        // A section edge with no shared sections still gets an empty list, which keeps the outer
        // list in step with the section edges.
        std::vector<topo::Curve2Id>& shared = out.shared_pcurves.emplace_back();
        shared.reserve(edge.shared.size());
        for (const SharedSection& s : edge.shared) shared.push_back(model.add_curve2(s.pcurve));
    }
    out.image_pcurves.reserve(paving.images.size());
    for (const EdgeImage& image : paving.images) out.image_pcurves.push_back(model.add_curve2(image.pcurve));
    out.block_pcurves.reserve(paving.common_blocks.size());
    for (const CommonBlock& block : paving.common_blocks) {
        auto& copies = out.block_pcurves.emplace_back();
        copies.reserve(block.pcurves.size());
        // The old id is kept beside its copy, so a use of the block's former pcurve can be matched
        // to the new one.
        for (const auto& [old, laid] : block.pcurves) copies.emplace_back(old, model.add_curve2(laid));
    }
    return out;
}

SelectionSetup start(topo::Model& model, const Interferences& paving, const Operands& operands,
                     Selection selection, PavedDomains* paved) {
    // The setup holds references to the model, paving and operands, so all three must outlive it.
    // Building it already writes to the model through `add_curves`, so it belongs inside the
    // transaction that would undo a failed call.
    return SelectionSetup{.model = model,
                          .paving = paving,
                          .operands = operands,
                          .selection = selection,
                          .precision = model.precision(),
                          .added = add_curves(model, paving),
                          .paved = paved};
}

std::map<VRef, topo::VertexId> built_vertices(std::span<const topo::VertexRef> slots, std::span<const VRef> refs,
                                              const topo::Built& built) {
    return zipped(slots, refs, built.vertices, "vertex");
}

std::map<ERef, topo::EdgeId> built_edges(std::span<const topo::EdgeRef> slots, std::span<const ERef> refs,
                                         const topo::Built& built) {
    return zipped(slots, refs, built.edges, "edge");
}

std::map<std::size_t, topo::FaceId> built_faces(std::span<const std::vector<topo::FaceRef>> slots,
                                                std::span<const std::vector<std::size_t>> shells,
                                                const topo::Built& built) {
    // Shell counts are compared first and the lengths of each pair of shells inside the loop,
    // because pieces and staged faces are matched by position only.
    if (slots.size() != shells.size()) throw InternalFault("the built body has one shell per result shell");
    std::map<std::size_t, topo::FaceId> out;
    for (std::size_t s = 0; s < shells.size(); ++s) {
        if (slots[s].size() != shells[s].size())
            throw InternalFault("a built shell has one face per piece of its result shell");
        // With shells {{4, 7}, {2}} and slots {{a, b}, {c}}, piece 4 maps to the built face of a,
        // piece 7 to that of b and piece 2 to that of c.
        for (std::size_t k = 0; k < shells[s].size(); ++k) {
            const auto it = built.faces.find(slots[s][k]);
            if (it == built.faces.end()) throw InternalFault("the built body maps every staged face");
            out.insert_or_assign(shells[s][k], it->second);
        }
    }
    return out;
}

}  // namespace norve::ops::boolean::result
