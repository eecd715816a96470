// ops/edit/rewrite.cpp
#include "ops/edit/rewrite.h"

#include <algorithm>

#include "platform/fault.h"
#include "platform/flat_map.h"
#include "platform/try.h"
#include "topo/walk.h"

namespace norve::ops::edit {

namespace {

using topo::Orientation;

// Where a rebuilt or added face's spec stands: its shell's position and its place in that shell.
struct Place {
    // Both fields index the assembly's shells and, after the build, the slots of the same shape.
    // They stay valid because specs are only appended to a shell's list.
    std::size_t shell = 0;
    std::size_t position = 0;
};

template <class Id>
bool holds(const std::vector<Id>& sorted, Id id) {
    // A binary search, so the ids must be in ascending order; record_replaced passes a closure's
    // id list here.
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// The input body's shells in stored order, each with the body handle's orientation applied.
std::expected<std::vector<topo::Shell>, OpError> input_shells(const topo::Model& model, topo::Body body) {
    const topo::record::Body* record = NORVE_TRY(model.body(body.id));
    std::vector<topo::Shell> out;
    out.reserve(record->shells.size());
    // Applying the body's orientation here leaves stage with one more composition, the shell's
    // with each face's.
    for (const topo::Shell& use : record->shells) out.push_back({use.id, topo::compose(use.orientation, body.orientation)});
    return out;
}

// The assembly of the rewritten body with the places of its rebuilt and added faces.
struct Staged {
    topo::Assembly assembly;
    std::map<topo::FaceId, Place> rebuilt;  // first place of each rebuilt input face
    std::vector<Place> added;               // per added face
};

std::expected<Staged, OpError> stage(const topo::Model& model, std::span<const topo::Shell> shells,
                                     Rewrite& rewrite) {
    Staged out;
    topo::Assembly& assembly = out.assembly;
    assembly.vertices = std::move(rewrite.vertices);
    assembly.edges.reserve(rewrite.edges.size());
    // Only the spec moves out; the parent stays behind, and rewrite_unverified has already copied
    // it.
    for (auto& [spec, parent] : rewrite.edges) assembly.edges.push_back(std::move(spec));
    // One spec list per input shell, in the same order: an added face's shell position and the
    // final pairing of old and new shells both rely on it.
    assembly.shells.resize(shells.size());

    for (std::size_t s = 0; s < shells.size(); ++s) {
        const topo::record::Shell* shell = NORVE_TRY(model.shell(shells[s].id));
        std::vector<topo::FaceSpec>& specs = assembly.shells[s];
        specs.reserve(shell->faces.size());
        for (const topo::Face& use : shell->faces) {
            const Orientation orientation = topo::compose(shells[s].orientation, use.orientation);
            auto loops = rewrite.loops.find(use.id);
            if (loops == rewrite.loops.end()) {
                // A kept face passes by id, so its edges and vertices keep their ids too and later
                // count as still present rather than replaced.
                specs.push_back(topo::FaceSpec::Kept{use.id, orientation});
                continue;
            }
            const topo::record::Face* face = NORVE_TRY(model.face(use.id));
            // The size before the push is the index the new spec is about to get, so this has to
            // come before push_back. For a face met again, emplace keeps the first place.
            out.rebuilt.emplace(use.id, Place{s, specs.size()});
            // Surfaces are looked up only for faces that have new loops; an entry for another face
            // has no effect.
            auto surface = rewrite.surfaces.find(use.id);
            specs.push_back(topo::FaceSpec::New{stored_to_spec(loops->second, orientation),
                                                surface != rewrite.surfaces.end() ? surface->second : face->surface,
                                                face->tolerance, orientation});
        }
    }

    out.added.reserve(rewrite.added.size());
    for (const AddedFace& face : rewrite.added) {
        // Checked before the position is used as an index; an edit cannot open a new shell this
        // way.
        if (face.shell >= assembly.shells.size()) return std::unexpected(OpError::not_found("the shell an added face joins"));
        std::vector<topo::FaceSpec>& specs = assembly.shells[face.shell];
        // Added faces come after the shell's own: in a shell of six faces the first added one gets
        // position 6 and the next 7.
        out.added.push_back({face.shell, specs.size()});
        specs.push_back(topo::FaceSpec::New{stored_to_spec(face.loops, face.orientation), face.surface, face.tolerance,
                                            face.orientation});
    }
    return out;
}

template <class K, class V>
V made(const platform::FlatMap<K, V>& built, const K& ref) {
    auto it = built.find(ref);
    if (it == built.end()) throw InternalFault("a vertex or edge spec of a rewrite has no made entity");
    return it->second;
}

std::expected<topo::FaceId, OpError> face_at(const topo::AssemblySlots& slots, const topo::Built& built, Place place) {
    // Both indices are checked because the slots come back from the builder; a place without a
    // slot or a built face becomes an error instead of a read out of bounds.
    if (place.shell < slots.faces.size() && place.position < slots.faces[place.shell].size()) {
        auto it = built.faces.find(slots.faces[place.shell][place.position]);
        if (it != built.faces.end()) return it->second;
    }
    return std::unexpected(OpError::not_found("the slot of a face spec"));
}

// Records each input entity the new body no longer holds: modified into its replacements, or
// deleted when it has none.
template <class Handle, class Id>
void record_replaced(topo::Provenance& provenance, const std::vector<Id>& input, const std::vector<Id>& output,
                     const std::map<Id, std::vector<Id>>& replacements) {
    for (Id id : input) {
        // An entity that kept its id is unchanged and gets no entry, even if a replacement was
        // listed for it.
        if (holds(output, id)) continue;
        auto it = replacements.find(id);
        if (it == replacements.end()) {
            provenance.add_deleted(Handle{id});
            continue;
        }
        // One entry per replacement: an input edge split in two is recorded as modified twice,
        // once into each half.
        for (Id made : it->second) provenance.add_modified(Handle{id}, Handle{made});
    }
}

}  // namespace

std::vector<std::vector<topo::UseSpec>> stored_to_spec(const std::vector<StoredLoop>& loops, Orientation orientation) {
    std::vector<std::vector<topo::UseSpec>> out;
    out.reserve(loops.size());
    for (const StoredLoop& loop : loops) {
        std::vector<topo::UseSpec>& specs = out.emplace_back();
        specs.reserve(loop.size());
        // The uses come back in the order and sense in which the face runs them, so the specs must
        // be appended in this order.
        for (const StoredUse& use : topo::effective_uses(orientation, loop))
            specs.push_back({use.edge, use.pcurve, use.orientation});
    }
    return out;
}

std::expected<Rewritten, OpError> rewrite_unverified(topo::Model& model, topo::Body body, Rewrite rewrite) {
    // Taken before the build, this lists what the input held and is the baseline for the
    // provenance below.
    const topo::Closure input = NORVE_TRY(topo::closure(model, body));
    const std::vector<topo::Shell> shells = NORVE_TRY(input_shells(model, body));

    // The parents outlive the specs, which move into the assembly.
    std::vector<std::optional<topo::EdgeId>> edge_parents;
    // Entry i belongs to edge spec i, with an empty parent for a wholly new edge; the pairing with
    // the made edges further down depends on this order.
    edge_parents.reserve(rewrite.edges.size());
    for (const auto& [spec, parent] : rewrite.edges) edge_parents.push_back(parent);
    const std::map<std::size_t, topo::VertexId> vertex_parents = std::move(rewrite.vertex_parents);

    Staged staged = NORVE_TRY(stage(model, shells, rewrite));
    // The staging has moved the specs out, so clearing the rest keeps later code from reading a
    // half-emptied rewrite.
    rewrite = Rewrite{};
    auto [builder, slots] =
        NORVE_TRY(topo::Builder::assemble(model, std::move(staged.assembly), model.precision().default_tolerance));
    // The kind is fixed here, whatever kind the input body had.
    const topo::Built built = NORVE_TRY(std::move(builder).finish(model, topo::record::BodyKind::Solid));

    Rewritten out;
    out.body = built.body;
    out.vertices.reserve(slots.vertices.size());
    // The made ids are gathered in slot order, so that an index into the rewrite's vertices also
    // finds the made vertex.
    for (topo::VertexRef ref : slots.vertices) out.vertices.push_back(made(built.vertices, ref));
    out.edges.reserve(slots.edges.size());
    for (topo::EdgeRef ref : slots.edges) out.edges.push_back(made(built.edges, ref));
    std::map<topo::FaceId, std::vector<topo::FaceId>> faces;
    for (const auto& [old, place] : staged.rebuilt) faces[old].push_back(NORVE_TRY(face_at(slots, built, place)));
    out.faces.reserve(staged.added.size());
    for (Place place : staged.added) out.faces.push_back(NORVE_TRY(face_at(slots, built, place)));

    // Read back from the model after the build, so it covers the kept entities as well as the made
    // ones.
    const topo::Closure result = NORVE_TRY(topo::closure(model, built.body));

    std::map<topo::VertexId, std::vector<topo::VertexId>> vertices;
    for (const auto& [index, parent] : vertex_parents) {
        // This check comes after the body has been added, so a bad index leaves a finished body
        // for the caller's rollback to remove.
        if (index >= out.vertices.size()) return std::unexpected(OpError::not_found("the new vertex a parent names"));
        vertices[parent].push_back(out.vertices[index]);
    }
    // Parents and made edges are paired by index alone, so a difference in number would credit
    // edges to the wrong parent or read past the end.
    if (edge_parents.size() != out.edges.size()) throw InternalFault("a rewrite's edges and its made edges differ in number");
    std::map<topo::EdgeId, std::vector<topo::EdgeId>> edges;
    for (std::size_t i = 0; i < edge_parents.size(); ++i)
        if (edge_parents[i]) edges[*edge_parents[i]].push_back(out.edges[i]);

    // Vertices, edges and faces go through the same rule: still present means no entry, listed
    // replacements mean modified, and anything else is deleted.
    record_replaced<topo::Vertex>(out.provenance, input.vertices, result.vertices, vertices);
    record_replaced<topo::Edge>(out.provenance, input.edges, result.edges, edges);
    record_replaced<topo::Face>(out.provenance, input.faces, result.faces, faces);
    // One built shell per input shell, in the same order: the builder refuses an empty one.
    if (built.shells.size() != shells.size()) throw InternalFault("a rewrite's shells and its built shells differ in number");
    // Shells are paired by position and always recorded as modified, even when each of their faces
    // was kept.
    for (std::size_t k = 0; k < shells.size(); ++k)
        out.provenance.add_modified(topo::Shell{shells[k].id}, topo::Shell{built.shells[k]});
    out.provenance.add_modified(topo::Body{body.id}, built.body);
    return out;
}

}  // namespace norve::ops::edit
