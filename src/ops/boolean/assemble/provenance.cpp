// ops/boolean/assemble/provenance.cpp
#include "ops/boolean/assemble/provenance.h"

#include <algorithm>
#include <optional>

#include "platform/fault.h"

namespace norve::ops::boolean::assemble {

namespace {

// Records one operand entity with its images: a reversed operand's entity is deleted and
// generates each image; otherwise no image deletes it, its own id alone records nothing, and any
// other list records it as modified into each image.
template <class Handle, class Id>
void record(topo::Provenance& provenance, bool reversed, Id origin, std::span<const Id> images) {
    const Handle input{origin};
    if (reversed) {
        provenance.add_deleted(input);
        for (Id image : images) provenance.add_generated(input, Handle{image});
        return;
    }
    if (images.empty()) {
        provenance.add_deleted(input);
        return;
    }
    // Only a sole image equal to the origin means nothing changed. If edge 7 has images 7 and 12,
    // it is recorded as modified into both, itself included.
    if (images.size() == 1 && images.front() == origin) return;
    for (Id image : images) provenance.add_modified(input, Handle{image});
}

// Keeps the order of first appearance, which a set would lose; the search is linear in the images
// gathered so far.
template <class Id>
void append_once(std::vector<Id>& list, Id id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

// The vertex standing for `v` (another result vertex when merged), reused or made.
std::optional<topo::VertexId> vertex_image(const ProvenanceInput& in, topo::VertexId v) {
    // The vertex stands for itself unless a merge replaces it; the lookups below then work on
    // whichever reference is left.
    VRef ref = VRef::operand(v);
    if (auto merged = in.vertex_merges.find(v); merged != in.vertex_merges.end()) {
        if (merged->second >= in.merge_refs.size()) throw InternalFault("a merged vertex's result vertex is past the list");
        ref = in.merge_refs[merged->second];
    }
    // This tests the vertex after merging, so one merged into a kept vertex of another operand
    // gets that vertex as its image.
    if (const auto* operand = std::get_if<VRef::Operand>(&ref.value); operand && in.kept_vertices.contains(operand->vertex))
        return operand->vertex;
    if (auto it = in.made_vertices.find(ref); it != in.made_vertices.end()) return it->second;
    // No image means the vertex did not reach the result, and `record` notes it as deleted.
    return std::nullopt;
}

// The edges standing for `e`'s pieces in order along it, each once.
std::vector<topo::EdgeId> edge_images(const ProvenanceInput& in, topo::EdgeId e) {
    std::vector<topo::EdgeId> out;
    auto pieces = in.edge_pieces.find(e);
    if (pieces == in.edge_pieces.end()) return out;
    for (std::size_t k = 0; k < pieces->second.size(); ++k) {
        ERef ref = ERef::operand(e, k);
        // A piece merged with a coincident one has its image filed under the edge that stands for
        // both, so the lookup must switch to that reference first.
        if (auto alias = in.aliases.find(ref); alias != in.aliases.end()) ref = alias->second;
        // A kept edge is matched only through piece 0, the number `operand_edges` files it under;
        // other pieces are looked up among the edges built.
        if (const auto* operand = std::get_if<ERef::Operand>(&ref.value);
            operand && operand->sub == 0 && in.kept_edges.contains(operand->edge)) {
            // Two pieces may stand for the same edge after merging, and it should be listed once.
            append_once(out, operand->edge);
        } else if (auto it = in.made_edges.find(ref); it != in.made_edges.end()) {
            append_once(out, it->second);
        }
    }
    return out;
}

// The result faces of `f`'s surviving pieces, in split order.
std::vector<topo::FaceId> face_images(const ProvenanceInput& in, topo::FaceId f) {
    std::vector<topo::FaceId> out;
    auto split = in.face_splits.find(f);
    if (split == in.face_splits.end()) return out;
    for (std::size_t piece : split->second)
        if (auto it = in.piece_faces.find(piece); it != in.piece_faces.end()) out.push_back(it->second);
    return out;
}

// Records the vertices, edges and faces one by one, then the body. Shells of a reversed operand
// are deleted here, but those of other operands wait for `record_shells`, since their fate depends
// on which result shells they supply.
void record_operand(topo::Provenance& provenance, const ProvenanceInput& in, const OperandWrite& operand) {
    for (topo::VertexId v : operand.vertices) {
        const std::optional<topo::VertexId> image = vertex_image(in, v);
        record<topo::Vertex>(provenance, operand.reversed, v,
                             image ? std::span<const topo::VertexId>(&*image, 1) : std::span<const topo::VertexId>());
    }
    for (topo::EdgeId e : operand.edges)
        record<topo::Edge>(provenance, operand.reversed, e, std::span<const topo::EdgeId>(edge_images(in, e)));
    for (const topo::Face& f : operand.faces)
        record<topo::Face>(provenance, operand.reversed, f.id, std::span<const topo::FaceId>(face_images(in, f.id)));
    if (operand.reversed) {
        for (topo::ShellId s : operand.shells) provenance.add_deleted(topo::Shell{s});
        provenance.add_deleted(topo::Body{operand.body});
    } else {
        provenance.add_modified(topo::Body{operand.body}, topo::Body{in.result});
    }
}

// Each result shell from the operand shells that supply its faces: modified from those of
// non-reversed operands, else generated from all of them; then the non-reversed operands' shells
// that supply none are deleted.
void record_shells(topo::Provenance& provenance, const ProvenanceInput& in) {
    const std::span<const OperandWrite> operands = in.operands;
    const std::span<const Kept> pieces = in.pieces;
    if (in.shell_pieces.size() != in.result_shells.size())
        throw InternalFault("a boolean's result shells and their piece lists differ in number");
    // Gathered over all result shells, because a shell that supplies nothing to one may still
    // supply another.
    std::set<topo::ShellId> contributed;
    std::vector<std::set<topo::ShellId>> found(operands.size());
    for (std::size_t k = 0; k < in.result_shells.size(); ++k) {
        // The sets are emptied and reused for each result shell, so that shells found for the
        // previous one do not carry over.
        for (std::set<topo::ShellId>& shells : found) shells.clear();
        for (std::size_t index : in.shell_pieces[k]) {
            // An index that names no piece is passed over here just as the assembly does when
            // making faces.
            if (index >= pieces.size()) continue;
            const Kept& piece = pieces[index];
            if (piece.operand >= operands.size()) throw InternalFault("a kept piece's operand is past the operands");
            const auto& face_shells = operands[piece.operand].face_shells;
            // Being a set, it counts a shell once however many faces it supplies.
            if (auto it = face_shells.find(piece.face.id); it != face_shells.end()) found[piece.operand].insert(it->second);
        }
        const topo::Shell output{in.result_shells[k]};
        bool any = false;
        for (std::size_t op = 0; op < operands.size(); ++op) {
            if (operands[op].reversed) continue;
            for (topo::ShellId s : found[op]) {
                provenance.add_modified(topo::Shell{s}, output);
                contributed.insert(s);
                any = true;
            }
        }
        // One supplier from a non-reversed operand is enough to skip generation. If shell A of
        // such an operand and shell B of a tool both supply faces, only A's modification is
        // recorded; if B is alone, the result shell is generated from B.
        if (any) continue;
        for (const std::set<topo::ShellId>& shells : found)
            for (topo::ShellId s : shells) provenance.add_generated(topo::Shell{s}, output);
    }
    // This must follow the loop above, when `contributed` is complete. Reversed operands are
    // skipped because `record_operand` has already deleted their shells.
    for (const OperandWrite& operand : operands) {
        if (operand.reversed) continue;
        for (topo::ShellId s : operand.shells)
            if (!contributed.contains(s)) provenance.add_deleted(topo::Shell{s});
    }
}

}  // namespace

topo::Provenance write_provenance(const ProvenanceInput& in) {
    topo::Provenance provenance;
    for (const OperandWrite& operand : in.operands) record_operand(provenance, in, operand);
    record_shells(provenance, in);
    // Partners are handled by piece, not by operand, since the face they generate comes from a
    // piece of another operand's face. A piece that was not built has no face to generate.
    for (std::size_t i = 0; i < in.pieces.size(); ++i) {
        auto face = in.piece_faces.find(i);
        if (face == in.piece_faces.end()) continue;
        for (topo::FaceId partner : in.pieces[i].partners)
            provenance.add_generated(topo::Face{partner}, topo::Face{face->second});
    }
    return provenance;
}

}  // namespace norve::ops::boolean::assemble
