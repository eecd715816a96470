// ops/boolean/result/realise/split_faces.cpp: the edges lying on each face, which its split runs along,
// the faces selection need not read, and the pass that splits every operand face.
#include "ops/boolean/result/realise/split_faces.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "math/boxes/aabb_pairs.h"
#include "ops/boolean/result/faults/invariant.h"
#include "ops/boolean/result/keep.h"
#include "platform/fault.h"
#include "platform/try.h"

namespace norve::ops::boolean::result {
namespace {

// The face of the pair that is not `face`.
topo::FaceId other_face(const FacePair& pair, topo::FaceId face) {
    // Relies on `face` being one of the pair's two: anything other than faces[0] is taken to be
    // faces[1].
    return pair.faces[0] == face ? pair.faces[1] : pair.faces[0];
}

}  // namespace

// Section edges go in first, in paving order, then the edge images in theirs, so each face's list
// has a fixed order. A face with no edge on it gets no entry in the map.
std::map<topo::FaceId, std::vector<EdgeOnFace>> edges_on_faces(const SelectionSetup& setup, const Realised& realised) {
    const Interferences& paving = setup.paving;
    const AddedCurves& added = setup.added;
    std::map<topo::FaceId, std::vector<EdgeOnFace>> out;
    for (std::size_t i = 0; i < paving.section_edges.size(); ++i) {
        const SectionEdge& edge = paving.section_edges[i];
        const SectionCurve& curve = element(paving.section_curves, edge.curve, "a section curve");
        const FacePair& pair = element(paving.pairs, curve.pair, "a face pair");
        const auto& pcurves = element(added.section_pcurves, i, "a section edge's pcurves");
        // One record serves every face the section edge lies on: its vertices and range stay the
        // same, and only the pcurve and the face across change between the pushes, each of which
        // stores a copy. pcurves[0] belongs with faces[0] of the pair and pcurves[1] with
        // faces[1].
        EdgeOnFace on{ERef::paving(i),
                      element(realised.vertex_refs, edge.vertices[0], "a result vertex"),
                      element(realised.vertex_refs, edge.vertices[1], "a result vertex"),
                      edge.range[0],
                      edge.range[1],
                      pcurves[0],
                      pair.faces[1]};
        out[pair.faces[0]].push_back(on);
        on.pcurve = pcurves[1];
        on.other = pair.faces[0];
        out[pair.faces[1]].push_back(on);
        // The shared pcurves run parallel to `edge.shared`, so the shorter list bounds the walk:
        // three shared sections with two pcurves lay two, and an edge past the end of the added
        // list lays none.
        const std::size_t reach =
            i < added.shared_pcurves.size() ? std::min(edge.shared.size(), added.shared_pcurves[i].size()) : 0;
        for (std::size_t k = 0; k < reach; ++k) {
            const SharedSection& shared = edge.shared[k];
            on.pcurve = added.shared_pcurves[i][k];
            // A shared section names its own pair, so the face across is looked up there and not
            // in the pair the section curve came from.
            on.other = other_face(element(paving.pairs, shared.pair, "a face pair"), shared.face);
            out[shared.face].push_back(on);
        }
    }
    // The face an image lies on (its face operand's face of the pair), and the other face.
    const auto faces_of = [&](const EdgeImage& image) {
        const FacePair& pair = element(paving.pairs, image.pair, "a face pair");
        // With the face operand in slot 0, `own` is 0 and the face across is faces[1]; in slot 1
        // the two swap.
        const std::size_t own = pair.operands[0] == image.face_operand ? 0 : 1;
        return std::pair{pair.faces[own], pair.faces[1 - own]};
    };
    // Gathered over all images before any is laid, because the standing sub-edge's image may come
    // later in the list than the merged one's; a test against only those already laid would then
    // put both on the face.
    std::set<std::pair<topo::FaceId, ERef>> laid;
    for (const EdgeImage& image : paving.images)
        laid.emplace(faces_of(image).first, ERef::operand(image.edge, image.block));
    for (std::size_t k = 0; k < paving.images.size(); ++k) {
        const EdgeImage& image = paving.images[k];
        const auto [on_face, other] = faces_of(image);
        const ERef eref = ERef::operand(image.edge, image.block);
        // Laying both would run one result edge along the face twice. When the standing sub-edge
        // has no image on this face, the merged one is still laid, under its own reference.
        if (const auto alias = realised.alias_of.find(eref);
            alias != realised.alias_of.end() && laid.contains({on_face, alias->second}))
            continue;
        const auto subs = realised.sub_edges.find(image.edge);
        // `image.block` is the position of the sub-edge along its edge, so an edge without cuts
        // recorded or a position past its last sub-edge lays nothing.
        if (subs == realised.sub_edges.end() || image.block >= subs->second.size()) continue;
        const SubEdge& sub = subs->second[image.block];
        const topo::Curve2Id pcurve = element(added.image_pcurves, k, "an edge image's pcurve");
        out[on_face].push_back({eref, sub.start, sub.end, sub.t0, sub.t1, pcurve, other});
    }
    return out;
}

std::vector<std::uint8_t> unseen_faces(const SelectionSetup& setup, std::span<const topo::Face> faces,
                                       std::span<const std::size_t> owners) {
    const std::vector<math::Aabb>& bounds = setup.paving.bounds;
    const std::size_t operands = setup.operands.bodies.size();
    // An empty answer means that every face is read. Without a box for each operand, no operand
    // could be ruled out.
    if (setup.paved == nullptr || bounds.size() < operands) return {};
    std::vector<std::uint8_t> dropped(operands, 0);
    for (std::size_t o = 0; o < operands; ++o)
        dropped[o] = keeps(setup.selection, o, std::vector<std::uint8_t>(operands, 0)) ? 0 : 1;
    std::vector<std::uint8_t> out(faces.size(), 0);
    std::vector<math::Aabb> boxes;
    std::vector<std::size_t> boxed;  // the face of each box
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (!dropped[owners[i]]) continue;
        const auto found = setup.paved->find(faces[i].id);
        if (found == setup.paved->end() || !found->second.bounds()) continue;
        const math::Aabb& box = *found->second.bounds();
        if (!box.min.is_finite() || !box.max.is_finite()) continue;
        // The floor of 1.0 keeps the growth from vanishing for a box near the origin. A largest
        // coordinate of 1024 grows the box by 2^-10, about 0.001; one of 0.5 still grows it by
        // 2^-20.
        const double scale = std::max({std::abs(box.min.x), std::abs(box.min.y), std::abs(box.min.z),
                                       std::abs(box.max.x), std::abs(box.max.y), std::abs(box.max.z), 1.0});
        boxes.push_back(box.inflated(std::ldexp(scale, -20)));
        boxed.push_back(i);
        // Set on the assumption that no other box is met; the pass over intersecting pairs below
        // takes it back.
        out[i] = 1;
    }
    // `k` counts boxes, not faces, since faces without a usable box were skipped: with boxes for
    // faces 2 and 5, k = 1 means face 5. Meeting the box of its own operand says nothing about a
    // face, so that hit is ignored.
    for (const auto& [k, j] : math::intersecting_pairs(boxes, std::span(bounds).first(operands)))
        if (j != owners[boxed[k]]) out[boxed[k]] = 0;
    return out;
}

std::expected<Split, OpError> split_faces(const SelectionSetup& setup, const Realised& realised, math::Meter& meter) {
    const std::map<topo::FaceId, std::vector<EdgeOnFace>> on_faces = edges_on_faces(setup, realised);
    Split out;
    for (std::size_t o = 0; o < setup.operands.faces.size(); ++o)
        for (const topo::Face& f : setup.operands.faces[o]) {
            // Faces and owners grow together, so one index names the same face in both, and in
            // `unseen` when that is not empty.
            out.faces.push_back(f);
            out.owners.push_back(o);
        }
    // Needs the complete face list, and must come before the split, which takes the flags to know
    // which faces to split without points.
    out.unseen = unseen_faces(setup, out.faces, out.owners);
    const pieces::SplitInput input{setup.model, setup.precision,
                                   pieces::ResultEdges{realised.sub_edges, realised.touched, realised.aliases},
                                   setup.paved};
    out.pieces = NORVE_TRY(pieces::split_faces(input, out.faces, on_faces, meter, out.unseen));
    return out;
}

}  // namespace norve::ops::boolean::result
