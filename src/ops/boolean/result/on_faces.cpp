// ops/boolean/result/on_faces.cpp: the edges lying on each face, which its split runs along.
#include <algorithm>
#include <set>
#include <utility>

#include "ops/boolean/result/invariant.h"
#include "ops/boolean/result/select.h"

namespace norve::ops::boolean::result {
namespace {

// The face of the pair that is not `face`.
topo::FaceId other_face(const FacePair& pair, topo::FaceId face) {
    return pair.faces[0] == face ? pair.faces[1] : pair.faces[0];
}

}  // namespace

// Gathers the edges from three sources: each section edge on both faces of its pair, the same edge
// on the further faces that share it, and the operand edge blocks laid onto faces as images. A
// face that none of them touches has no entry in the map.
std::map<topo::FaceId, std::vector<EdgeOnFace>> edges_on_faces(const Build& build) {
    const Interferences& paving = build.interferences;
    std::map<topo::FaceId, std::vector<EdgeOnFace>> out;
    for (std::size_t i = 0; i < paving.section_edges.size(); ++i) {
        const SectionEdge& edge = paving.section_edges[i];
        const SectionCurve& curve = element(paving.section_curves, edge.curve, "a section curve");
        const FacePair& pair = element(paving.pairs, curve.pair, "a face pair");
        const auto& pcurves = element(build.section_pcurves, i, "a section edge's pcurves");
        // One record is pushed for every face the section edge lies on, with only `pcurve` and
        // `other` rewritten between pushes. The reference, end vertices and range therefore agree
        // on all those faces.
        EdgeOnFace on{ERef::paving(i),
                      element(build.vertex_refs, edge.vertices[0], "a result vertex"),
                      element(build.vertex_refs, edge.vertices[1], "a result vertex"),
                      edge.range[0],
                      edge.range[1],
                      pcurves[0],
                      pair.faces[1]};
        out[pair.faces[0]].push_back(on);
        on.pcurve = pcurves[1];
        on.other = pair.faces[0];
        out[pair.faces[1]].push_back(on);
        // Only shared sections that have an added pcurve are walked, so two shared sections with
        // one pcurve give one entry, and an edge without a pcurve list gives none.
        const std::size_t reach =
            i < build.shared_pcurves.size() ? std::min(edge.shared.size(), build.shared_pcurves[i].size()) : 0;
        for (std::size_t k = 0; k < reach; ++k) {
            const SharedSection& shared = edge.shared[k];
            on.pcurve = build.shared_pcurves[i][k];
            on.other = other_face(element(paving.pairs, shared.pair, "a face pair"), shared.face);
            out[shared.face].push_back(on);
        }
    }
    // The face an image lies on (its face operand's face of the pair), and the other face.
    const auto faces_of = [&](const EdgeImage& image) {
        const FacePair& pair = element(paving.pairs, image.pair, "a face pair");
        const std::size_t own = pair.operands[0] == image.face_operand ? 0 : 1;
        return std::pair{pair.faces[own], pair.faces[1 - own]};
    };
    // The whole set is filled before any image is emitted, because an image's alias target may
    // come later in the list.
    std::set<std::pair<topo::FaceId, ERef>> laid;
    for (const EdgeImage& image : paving.images)
        laid.emplace(faces_of(image).first, ERef::operand(image.edge, image.block));
    for (std::size_t k = 0; k < paving.images.size(); ++k) {
        const EdgeImage& image = paving.images[k];
        const auto [on_face, other] = faces_of(image);
        const ERef eref = ERef::operand(image.edge, image.block);
        // When a block and the block it is an alias of are both laid on this face, only the
        // target's entry is kept; otherwise the split would get the same edge twice. An alias
        // whose target is not laid here still goes in.
        if (const auto alias = build.alias_of.find(eref);
            alias != build.alias_of.end() && laid.contains({on_face, alias->second}))
            continue;
        const auto subs = build.sub_edges.find(image.edge);
        // An image whose edge has no sub-edges, or whose block index lies beyond them, is left out
        // without an error. The pcurve lookup below is strict instead: there must be one for each
        // image index.
        if (subs == build.sub_edges.end() || image.block >= subs->second.size()) continue;
        const SubEdge& sub = subs->second[image.block];
        const topo::Curve2Id pcurve = element(build.image_pcurves, k, "an edge image's pcurve");
        out[on_face].push_back({eref, sub.start, sub.end, sub.t0, sub.t1, pcurve, other});
    }
    return out;
}

}  // namespace norve::ops::boolean::result
