// ops/shell/shell.cpp
#include "ops/shell/shell.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "ops/edit/body_view.h"
#include "ops/edit/rewrite.h"
#include "ops/offset/offset.h"
#include "ops/shell/rim.h"
#include "platform/fault.h"
#include "platform/try.h"
#include "topo/build/assembly.h"
#include "topo/walk.h"

namespace norve::ops::shell {

namespace {

using topo::Orientation;

// Wraps a reason of this operation and the shapes it concerns as a Degenerate error, so the
// argument checks and the dragged-opening check report in one form.
OpError refused(ShellReason reason, std::vector<topo::Shape> entities) {
    return OpError::Degenerate{Reason(reason), std::move(entities)};
}

topo::Shape forward(topo::FaceId face) { return topo::Face{face, Orientation::Forward}; }

// Taking a bool lets orientations be combined with `!=` as an exclusive or and turned back into an
// Orientation at the end: true stands for Reversed.
Orientation orientation_of(bool reversed) { return reversed ? Orientation::Reversed : Orientation::Forward; }

// Where a FaceSpec of the new body comes from, read when the provenance is written.
struct Role {
    enum class Kind : std::uint8_t { Wall, Skin, Rim };
    Kind kind;
    topo::FaceId face;  // the wall face, the wall face a skin face copies, or the opening
};

// One output shell under construction, with the input shell whose own faces it carries.
struct Group {
    std::vector<topo::FaceSpec> faces;
    // Runs parallel to `faces`: roles[j] tells the origin of faces[j]. Whatever moves, merges or
    // splits one must do the same to the other, because the provenance pairs them by position.
    std::vector<Role> roles;
    // Index into the body's input shells. It is empty for a group of skin faces alone, whose shell
    // is then recorded as generated from the body instead of modified from a shell.
    std::optional<std::size_t> input;
};

struct Groups {
    std::vector<Group> shells;
    std::vector<topo::FaceId> without_rim;  // openings that gave no rim face
};

// Opening a shell can cut it apart: a pocket's walls, thickened, hang free of the rest once the
// face round the pocket is opened. Each edge-connected piece of the group becomes a shell of its
// own, the pieces in the order of their first faces.
std::expected<std::vector<Group>, OpError> pieces_of(const topo::Model& model, Group group) {
    // A union-find over face positions: root[i] leads towards the representative of face i's
    // piece, and each face starts as a piece of its own.
    std::vector<std::size_t> root(group.faces.size());
    std::iota(root.begin(), root.end(), std::size_t{0});
    // Follows the links to the representative and halves the path on the way, pointing each
    // visited entry at its grandparent.
    const auto find = [&](std::size_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    // First face seen at each edge. Edges already in the model are keyed by id and new ones by
    // candidate slot, in separate maps because an id and a slot number are unrelated.
    std::map<topo::EdgeId, std::size_t> kept;
    std::map<std::uint64_t, std::size_t> slots;
    // The first face to show a key is only remembered; each later one is joined to it, so a single
    // shared edge is enough to hold two faces together.
    const auto meet = [&](auto& first, auto key, std::size_t i) {
        const auto [at, fresh] = first.try_emplace(key, i);
        if (fresh) return;
        const std::size_t a = find(at->second), b = find(i);
        // The larger root is hung under the smaller, so links only ever lead to lower positions
        // and `find` must end. With faces 0 to 3, where 0 shares an edge with 2 and 1 with 3, the
        // roots become 0, 1, 0, 1. A face that uses the same edge twice merely sets its root to
        // itself again.
        root[std::max(a, b)] = std::min(a, b);
    };
    for (std::size_t i = 0; i < group.faces.size(); ++i) {
        // A kept face has no loops in its spec, so its edges are read from the model. Only their
        // ids matter, which is why Forward will do whatever the face's use.
        if (const auto* same = std::get_if<topo::FaceSpec::Kept>(&group.faces[i].value)) {
            for (const topo::Edge& edge : NORVE_TRY(topo::edges_of(model, topo::Face{same->face, Orientation::Forward})))
                meet(kept, edge.id, i);
            continue;
        }
        for (const auto& loop : std::get<topo::FaceSpec::New>(group.faces[i].value).loops)
            for (const topo::UseSpec& use : loop) {
                // A new face may also use an edge of the old body. That goes into the same map as
                // the edges of kept faces, and so ties the new face to the wall beside it.
                if (const auto* id = std::get_if<topo::EdgeKey::Kept>(&use.edge.value)) meet(kept, id->id, i);
                else meet(slots, std::get<topo::EdgeKey::Spec>(use.edge.value).index, i);
            }
    }
    std::vector<Group> out;
    std::map<std::size_t, std::size_t> piece;  // root face -> its piece in `out`
    for (std::size_t i = 0; i < group.faces.size(); ++i) {
        // Visiting faces in ascending order numbers a piece when its first face turns up. Roots 0,
        // 1, 0, 1 give two pieces, faces 0 and 2 and then faces 1 and 3, each in its former order.
        const auto [at, fresh] = piece.try_emplace(find(i), out.size());
        // Every piece inherits the input shell, so one input shell may end up modified into
        // several output shells.
        if (fresh) out.push_back(Group{{}, {}, group.input});
        out[at->second].faces.push_back(std::move(group.faces[i]));
        out[at->second].roles.push_back(group.roles[i]);
    }
    return out;
}

// The output shells: per input shell its walls, rims and skins when it has an opening, else the
// walls and the skin as two shells, the inner of which follows every input shell's.
std::expected<Groups, OpError> shell_groups(const topo::Model& model, topo::Body body, const edit::BodyView& view,
                                            const edit::Rewrite& rewrite, const std::set<topo::FaceId>& openings,
                                            bool outward, RimPieces& pieces) {
    const double linear = model.precision().default_tolerance, angular = model.precision().angular_tolerance;
    Groups out;
    std::vector<Group> held;
    const std::vector<topo::Shell> shells = NORVE_TRY(topo::shells(model, body));
    for (std::size_t k = 0; k < shells.size(); ++k) {
        const topo::record::Shell* shell = NORVE_TRY(model.shell(shells[k].id));
        const std::vector<topo::Face> uses(shell->faces.begin(), shell->faces.end());
        // Walls and rims carry on the input shell k, while skins belong to none until they are
        // merged with an opened shell's walls.
        Group walls{{}, {}, k}, rims{{}, {}, k}, skins{{}, {}, std::nullopt};
        bool opened = false;
        for (const topo::Face& use : uses) {
            const topo::record::Face face = *NORVE_TRY(model.face(use.id));
            // True when exactly one of the face use and the shell is reversed: the face's
            // orientation with the shell's folded in.
            const bool composed = use.orientation != shells[k].orientation;
            if (openings.contains(use.id)) {
                opened = true;
                // `pieces` gathers the rim edges of all openings across all shells, so a rim
                // piece's position in the list runs on from one opening to the next.
                std::vector<RimFace> made =
                    NORVE_TRY(rim_faces(model, rewrite, view, openings, use.id, outward, linear, angular, pieces));
                // Remembered because an opening with no rim has no face to be modified into and
                // must be recorded as deleted.
                if (made.empty()) out.without_rim.push_back(use.id);
                for (const RimFace& loops : made) {
                    // A rim lies on the opening's own surface and keeps its tolerance and
                    // orientation whether the wall grows inward or outward. The loops are
                    // converted with the same orientation the face gets, and the two must agree.
                    rims.faces.push_back(topo::FaceSpec::New{edit::stored_to_spec(loops, orientation_of(composed)),
                                                             face.surface, face.tolerance, orientation_of(composed)});
                    rims.roles.push_back({Role::Kind::Rim, use.id});
                }
                continue;
            }
            const auto loops = rewrite.loops.find(use.id);
            if (loops == rewrite.loops.end()) return std::unexpected(OpError::not_found("a wall's loops on the skin"));
            const auto surface = rewrite.surfaces.find(use.id);
            if (surface == rewrite.surfaces.end())
                return std::unexpected(OpError::not_found("a wall's surface on the skin"));
            // Wall and skin bound the material from opposite sides, so their orientations are
            // always opposite. Inward, a face with `composed` false stays Forward and its skin is
            // Reversed; outward, w is true, so the wall turns Reversed and the skin is Forward.
            const bool w = composed != outward;
            walls.faces.push_back(topo::FaceSpec::Kept{use.id, orientation_of(w)});
            walls.roles.push_back({Role::Kind::Wall, use.id});
            skins.faces.push_back(topo::FaceSpec::New{edit::stored_to_spec(loops->second, orientation_of(!w)),
                                                      surface->second, face.tolerance, orientation_of(!w)});
            skins.roles.push_back({Role::Kind::Skin, use.id});
        }
        // An opening joins both sides of the wall through its rims, so the three lists become one
        // group in the order walls, rims, skins, faces and roles alike, before it is split by
        // shared edges.
        if (opened) {
            Group merged{std::move(walls.faces), std::move(walls.roles), k};
            for (Group* part : {&rims, &skins}) {
                std::move(part->faces.begin(), part->faces.end(), std::back_inserter(merged.faces));
                std::move(part->roles.begin(), part->roles.end(), std::back_inserter(merged.roles));
            }
            for (Group& piece : NORVE_TRY(pieces_of(model, std::move(merged))))
                out.shells.push_back(std::move(piece));
        } else if (outward) {
            out.shells.push_back(std::move(skins));
            held.push_back(std::move(walls));
        } else {
            out.shells.push_back(std::move(walls));
            held.push_back(std::move(skins));
        }
    }
    // Two unopened input shells hollowed inward give walls 0, walls 1, skin 0, skin 1.
    std::move(held.begin(), held.end(), std::back_inserter(out.shells));
    return out;
}

// Keeps the EdgeSpecs some face uses, in order, renumbering the uses' slots; returns the new slot
// of every candidate (none for a dropped one).
std::vector<std::optional<std::size_t>> retain_edges(std::vector<topo::EdgeSpec> candidates,
                                                     topo::Assembly& assembly) {
    std::vector<bool> used(candidates.size(), false);
    // Visits each slot reference in the new faces, passing over kept faces, kept edges and indices
    // beyond the candidates. Both passes must reach the same slots, so that each one renumbered
    // has been marked before.
    const auto each_use = [&](auto&& visit) {
        for (auto& shell : assembly.shells)
            for (auto& spec : shell)
                if (auto* made = std::get_if<topo::FaceSpec::New>(&spec.value))
                    for (auto& loop : made->loops)
                        for (auto& use : loop)
                            if (auto* slot = std::get_if<topo::EdgeKey::Spec>(&use.edge.value);
                                slot && slot->index < candidates.size())
                                visit(*slot);
    };
    each_use([&](topo::EdgeKey::Spec& slot) { used[slot.index] = true; });
    std::vector<std::optional<std::size_t>> renumbered(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (used[i]) {
            // The new number is the place the spec is about to take. If candidates 0, 2 and 3 of
            // four are used and the assembly has no edges yet, they become 0, 1 and 2, and
            // candidate 1 has none.
            renumbered[i] = assembly.edges.size();
            assembly.edges.push_back(std::move(candidates[i]));
        }
    // Runs after the numbering is complete. The marking pass saw each of these slots, so the
    // optional holds a value; moving specs out left the vector's size, and with it the bounds
    // test, unchanged.
    each_use([&](topo::EdgeKey::Spec& slot) { slot.index = *renumbered[slot.index]; });
    return renumbered;
}

// Looks up what the builder made for a reference and gives nothing when it is absent, leaving the
// caller to name the missing part in its error.
template <class K, class V>
std::optional<V> made_of(const platform::FlatMap<K, V>& built, const K& ref) {
    auto it = built.find(ref);
    if (it == built.end()) return std::nullopt;
    return it->second;
}

// What the provenance of the hollowed body reads.
struct BuiltSlots {
    // The three members chain together: `renumbered` leads from a candidate edge to its assembly
    // slot, `slots` from there to the builder's reference, and `built` from the reference to the
    // final id. They are references, so the objects must outlive this struct.
    const topo::Built& built;
    const topo::AssemblySlots& slots;
    const std::vector<std::optional<std::size_t>>& renumbered;
};

// Takes a slot that is already renumbered. `slot_what` names the error for a missing or
// out-of-range slot, `made_what` the one for a reference with nothing built.
std::expected<topo::EdgeId, OpError> new_edge(const BuiltSlots& m, std::optional<std::size_t> slot,
                                              std::string_view slot_what, std::string_view made_what) {
    if (!slot || *slot >= m.slots.edges.size()) return std::unexpected(OpError::not_found(slot_what));
    auto edge = made_of(m.built.edges, m.slots.edges[*slot]);
    if (!edge) return std::unexpected(OpError::not_found(made_what));
    return *edge;
}

std::expected<topo::Provenance, OpError> provenance(const topo::Model& model, topo::Body body,
                                                    const edit::Rewrite& rewrite, const RimPieces& pieces,
                                                    const Groups& groups, const BuiltSlots& m,
                                                    const std::vector<topo::Shell>& input_shells,
                                                    const topo::Closure& input) {
    const topo::Closure output = NORVE_TRY(topo::closure(model, m.built.body));
    // A binary search, which relies on the closure's id lists being sorted.
    const auto holds = [](const auto& sorted, auto id) { return std::binary_search(sorted.begin(), sorted.end(), id); };
    topo::Provenance record;
    // Vertices are not renumbered as edges are, so the rewrite's slot indexes the assembly's
    // vertices directly.
    for (const auto& [slot, vertex] : rewrite.vertex_parents) {
        if (slot >= m.slots.vertices.size()) return std::unexpected(OpError::not_found("a skin vertex's slot"));
        auto made = made_of(m.built.vertices, m.slots.vertices[slot]);
        if (!made) return std::unexpected(OpError::not_found("a skin vertex"));
        // An old vertex still in the result is recorded as modified into itself, besides
        // generating its copy on the skin.
        if (holds(output.vertices, vertex)) record.add_modified(topo::Vertex{vertex}, topo::Vertex{vertex});
        record.add_generated(topo::Origin(topo::Shape(topo::Vertex{vertex})), topo::Vertex{*made});
    }
    for (std::size_t i = 0; i < rewrite.edges.size(); ++i) {
        const std::optional<topo::EdgeId>& copied = rewrite.edges[i].second;
        if (!copied) return std::unexpected(OpError::not_found("the wall edge a skin edge copies"));
        // No face of the result uses this skin edge, so none was built and there is nothing to
        // record.
        if (!m.renumbered[i]) continue;
        const topo::EdgeId made = NORVE_TRY(new_edge(m, m.renumbered[i], "a skin edge's slot", "a skin edge"));
        if (holds(output.edges, *copied)) record.add_modified(topo::Edge{*copied}, topo::Edge{*copied});
        record.add_generated(topo::Origin(topo::Shape(topo::Edge{*copied})), topo::Edge{made});
    }
    for (std::size_t k = 0; k < pieces.list.size(); ++k) {
        // Rim pieces follow the skin edges among the candidates, hence the offset by `base`.
        // Unlike a skin edge, a rim piece left unused is an error.
        const std::optional<std::size_t> slot = m.renumbered.at(pieces.base + k);
        if (!slot) return std::unexpected(OpError::not_found("a rim piece used"));
        const topo::EdgeId made = NORVE_TRY(new_edge(m, slot, "a rim piece's slot", "a rim piece"));
        const topo::Edge from{pieces.list[k].edge};
        if (pieces.list[k].modified)
            record.add_modified(from, topo::Edge{made});
        else
            record.add_generated(topo::Origin(topo::Shape(from)), topo::Edge{made});
    }
    const std::size_t shells = std::min(m.built.shells.size(), groups.shells.size());
    // Shells and groups are matched by index from here on, so a differing count must stop the
    // record.
    if (m.built.shells.size() != groups.shells.size())
        return std::unexpected(OpError::not_found("a built shell for every shell group"));
    for (std::size_t s = 0; s < shells; ++s) {
        const Group& group = groups.shells[s];
        for (std::size_t j = 0; j < group.roles.size(); ++j) {
            std::optional<topo::FaceId> face;
            if (s < m.slots.faces.size() && j < m.slots.faces[s].size())
                face = made_of(m.built.faces, m.slots.faces[s][j]);
            if (!face) return std::unexpected(OpError::not_found("a face of the shell"));
            const Role& role = group.roles[j];
            switch (role.kind) {
                case Role::Kind::Wall: record.add_modified(topo::Face{*face}, topo::Face{*face}); break;
                case Role::Kind::Skin: record.add_generated(topo::Origin(topo::Shape(topo::Face{role.face})), topo::Face{*face}); break;
                // An opening with several rim faces is recorded as modified into each of them.
                case Role::Kind::Rim: record.add_modified(topo::Face{role.face}, topo::Face{*face}); break;
            }
        }
    }
    for (topo::FaceId opening : groups.without_rim) record.add_deleted(topo::Face{opening});
    // Has to follow all the modified records above, since it consults them: an old vertex or edge
    // counts as deleted only if it is gone from the result and nothing was recorded as modified
    // from it.
    for (topo::VertexId v : input.vertices)
        if (!holds(output.vertices, v) && record.modified_from(topo::Origin(topo::Shape(topo::Vertex{v}))).empty())
            record.add_deleted(topo::Vertex{v});
    for (topo::EdgeId e : input.edges)
        if (!holds(output.edges, e) && record.modified_from(topo::Origin(topo::Shape(topo::Edge{e}))).empty())
            record.add_deleted(topo::Edge{e});
    for (std::size_t k = 0; k < m.built.shells.size(); ++k) {
        const topo::Shell made{m.built.shells[k]};
        if (const std::optional<std::size_t> i = groups.shells[k].input)
            record.add_modified(topo::Shell{input_shells.at(*i).id}, made);
        else
            record.add_generated(topo::Origin(topo::Shape(topo::Body{body.id})), made);
    }
    record.add_modified(topo::Body{body.id}, m.built.body);
    return record;
}

}  // namespace

std::expected<Made, OpError> build(topo::Model& model, topo::Body body, const std::set<topo::FaceId>& openings,
                                   const std::set<topo::FaceId>& walls, bool outward, double distance,
                                   math::Meter& meter) {
    const edit::BodyView view = NORVE_TRY(edit::BodyView::of(model, body));
    const offset::Pieces skin = NORVE_TRY(offset::pieces(model, body, walls, meter, distance));
    // The offset may move faces beyond the walls it was given. An opening among them would not
    // stay on its own surface, where the rims are laid, so it is refused before any rim is made.
    for (topo::FaceId opening : openings)
        if (skin.moving.contains(opening))
            return std::unexpected(refused(ShellReason::OpeningDragged, {forward(opening)}));
    const edit::Rewrite& rewrite = skin.rewrite;
    RimPieces pieces;
    // Must be set before the groups are built: rim pieces are numbered after the skin edges. With
    // 12 skin edges the first rim piece is candidate 12.
    pieces.base = rewrite.edges.size();
    const Groups groups = NORVE_TRY(shell_groups(model, body, view, rewrite, openings, outward, pieces));

    topo::Assembly assembly;
    assembly.vertices = rewrite.vertices;
    // The faces are copied, so the renumbering below changes the assembly's slots only; the groups
    // stay whole for the provenance.
    for (const Group& group : groups.shells) assembly.shells.push_back(group.faces);
    std::vector<topo::EdgeSpec> candidates;
    candidates.reserve(rewrite.edges.size() + pieces.list.size());
    // Skin edges first, then rim pieces, in list order: the slots in the face loops and the
    // lookups in the provenance both count on this.
    for (const auto& [spec, copied] : rewrite.edges) candidates.push_back(spec);
    for (const RimPiece& piece : pieces.list) candidates.push_back(piece.spec);
    const std::vector<std::optional<std::size_t>> renumbered = retain_edges(std::move(candidates), assembly);

    // Read in the same order as when the groups were made, so each group's `input` index finds its
    // shell here.
    const std::vector<topo::Shell> input_shells = NORVE_TRY(topo::shells(model, body));
    const topo::Closure input = NORVE_TRY(topo::closure(model, body));
    auto [builder, slots] =
        NORVE_TRY(topo::Builder::assemble(model, std::move(assembly), model.precision().default_tolerance));
    const topo::Built built = NORVE_TRY(std::move(builder).finish(model, topo::record::BodyKind::Solid));
    topo::Provenance record = NORVE_TRY(provenance(model, body, rewrite, pieces, groups,
                                                   BuiltSlots{built, slots, renumbered}, input_shells, input));
    // Comes last, when the body already stands in the model. This function opens no transaction,
    // so undoing a failed build is left to the one its caller runs it in.
    NORVE_TRY(offset::checked_full(model, built.body));
    return Made{built.body, std::move(record)};
}

std::expected<Made, OpError> shell(topo::Model& model, topo::Body body, std::span<const topo::Face> openings,
                                   double thickness, bool outward, math::Meter& meter) {
    NORVE_TRY(model.body(body.id));
    const topo::Shape named(body);
    // Must precede the sign test, which positive infinity would pass.
    if (!std::isfinite(thickness))
        return std::unexpected(OpError::Degenerate{InputReason{InputReason::NotFinite{"thickness"}}, {named}});
    if (!(thickness > 0.0))
        return std::unexpected(OpError::Degenerate{InputReason{InputReason::NotPositive{"thickness", thickness}}, {named}});
    const topo::Closure closure = NORVE_TRY(topo::closure(model, body));
    std::set<topo::FaceId> open;
    for (const topo::Face& face : openings) {
        NORVE_TRY(model.face(face.id));
        // Only the id counts, so the same face given in both orientations is a repeat. The tests
        // run face by face, so a foreign face listed twice is refused as not in the body at its
        // first mention.
        if (!open.insert(face.id).second) return std::unexpected(refused(ShellReason::RepeatedOpening, {forward(face.id)}));
        if (!std::binary_search(closure.faces.begin(), closure.faces.end(), face.id))
            return std::unexpected(refused(ShellReason::OpeningNotInBody, {forward(face.id), named}));
    }
    std::set<topo::FaceId> walls;
    for (topo::FaceId face : closure.faces)
        if (!open.contains(face)) walls.insert(face);
    // Reached when every face is an opening: there would be nothing to offset and no wall left.
    if (walls.empty()) return std::unexpected(refused(ShellReason::NoWalls, {named}));
    // The sign carries the direction: thickness 2 becomes a distance of 2 outward and -2 inward.
    const double distance = outward ? thickness : -thickness;
    return model.transaction([&](topo::Model& m) -> std::expected<Made, OpError> {
        return build(m, body, open, walls, outward, distance, meter);
    });
}

}  // namespace norve::ops::shell
