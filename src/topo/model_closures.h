// topo/model_closures.h: the members of `BasicModel` that copy in or free the closures of whole
// bodies (import, retain, discard). topo/model.h includes it after the class it completes.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "platform/fault.h"
#include "platform/try.h"
#include "topo/idmap.h"
#include "topo/walk.h"

namespace norve::topo {

// ---- import, retain, discard ----

template <class G>
std::expected<std::pair<Body, IdMap>, TopoError> BasicModel<G>::import(const BasicModel& other, Body body) {
    // The copy reads `other` while it appends to this model, so the two have to be distinct
    // objects; passing the same one throws instead of returning a `TopoError`.
    if (&other == this) throw InternalFault("a model imports from another model, never from itself");
    // Both lookups that can fail on a bad body come before the first append, so their errors
    // return without a rollback.
    auto closed = closure(other, body);
    if (!closed) return std::unexpected(closed.error());
    auto source = other.body(body.id);
    if (!source) return std::unexpected(source.error());
    // Taken before anything is added: a copy that fails half way is cut back to these lengths, so
    // no partial body stays behind.
    Lengths mark = lengths();
    IdMap map;
    auto copied = copy_closure(other, **source, *closed, map);
    if (!copied) {
        rollback(std::move(mark));
        return std::unexpected(copied.error());
    }
    // `copy_closure` fills the map for every kind except the body, whose new id is known only from
    // its return value.
    map.bodies.emplace(body.id, *copied);
    // The orientation belongs to the handle and not to the copied record, so it is carried over
    // here.
    return std::pair{Body{*copied, body.orientation}, std::move(map)};
}

// Copies in order of dependence: geometry and vertices, then edges, faces, shells and last the
// body. Each record's references are translated through entries that earlier loops put in `map`,
// so the loops cannot be reordered freely. On a missing id it returns at once and leaves what it
// has already appended; `import` does the rollback.
template <class G>
std::expected<BodyId, NotFound> BasicModel<G>::copy_closure(const BasicModel& other, const record::Body& body,
                                                            const Closure& closure, IdMap& map) {
    // The table is chosen by the kind of the id passed in. A miss means a record refers to
    // something the closure did not list, and the error names the source id.
    auto lookup = [&]<IdKind K>(Id<K> source) -> std::expected<Id<K>, NotFound> {
        const auto& m = map.of<K>();
        auto it = m.find(source);
        if (it == m.end()) return std::unexpected(NotFound{source});
        return it->second;
    };
    // These four kinds are stored with no id rewritten, so they need no lookup and can go first.
    for (CurveId id : closure.curves) map.curves.emplace(id, add_curve(*NORVE_TRY(other.curve(id))));
    for (SurfaceId id : closure.surfaces) map.surfaces.emplace(id, add_surface(*NORVE_TRY(other.surface(id))));
    for (Curve2Id id : closure.curve2s) map.curve2s.emplace(id, add_curve2(*NORVE_TRY(other.curve2(id))));
    for (VertexId id : closure.vertices) map.vertices.emplace(id, push_vertex(*NORVE_TRY(other.vertex(id))));
    for (EdgeId id : closure.edges) {
        // A local copy, so that rewriting its ids leaves the source model's record alone.
        record::Edge e = *NORVE_TRY(other.edge(id));
        // An edge whose geometry has no curve gives null here and keeps its geometry unchanged.
        if (const CurveId* c = e.geometry.curve()) e.geometry.set_curve(NORVE_TRY(lookup(*c)));
        e.start = NORVE_TRY(lookup(e.start));
        e.end = NORVE_TRY(lookup(e.end));
        map.edges.emplace(id, push_edge(std::move(e)));
    }
    for (FaceId id : closure.faces) {
        record::Face f = *NORVE_TRY(other.face(id));
        f.surface = NORVE_TRY(lookup(f.surface));
        for (record::Loop& loop : f.loops)
            for (record::Coedge& c : loop.coedges) {
                c.edge = NORVE_TRY(lookup(c.edge));
                c.pcurve = NORVE_TRY(lookup(c.pcurve));
            }
        map.faces.emplace(id, push_face(std::move(f)));
    }
    for (ShellId id : closure.shells) {
        record::Shell s = *NORVE_TRY(other.shell(id));
        // Only the id of a use is replaced; the rest of the handle passes over as it was.
        for (Face& use : s.faces) use.id = NORVE_TRY(lookup(use.id));
        map.shells.emplace(id, push_shell(std::move(s)));
    }
    record::Body b = body.clone();
    for (Shell& use : b.shells) use.id = NORVE_TRY(lookup(use.id));
    for (Edge& use : b.free_edges) use.id = NORVE_TRY(lookup(use.id));
    for (VertexId& v : b.free_vertices) v = NORVE_TRY(lookup(v));
    return push_body(std::move(b));
}

// Frees every slot that no body in `keep` reaches and returns how many were freed; an empty `keep`
// therefore empties the model. A body whose closure cannot be found ends the call before anything
// changes.
template <class G>
std::expected<std::size_t, NotFound> BasicModel<G>::retain(std::span<const Body> keep) {
    refuse_free_in_transaction();
    // One list for each kind, indexed by the numeric value of `IdKind`, which has to stay below 8.
    std::array<std::vector<std::uint32_t>, 8> kept;
    auto gather = [&](IdKind k, const auto& ids) {
        for (const auto& id : ids) kept[static_cast<std::size_t>(k)].push_back(id.index);
    };
    for (const Body& b : keep) {
        auto c = closure(*this, b);
        if (!c) return std::unexpected(c.error());
        gather(IdKind::Vertex, c->vertices);
        gather(IdKind::Edge, c->edges);
        gather(IdKind::Face, c->faces);
        gather(IdKind::Shell, c->shells);
        gather(IdKind::Curve, c->curves);
        gather(IdKind::Surface, c->surfaces);
        gather(IdKind::Curve2, c->curve2s);
        // The closure's lists cover what lies under the body, so the body's own slot is added
        // separately or it would be freed.
        kept[static_cast<std::size_t>(IdKind::Body)].push_back(b.id.index);
    }
    // Freed on a copy, which shares every chunk until written: an allocation that fails part way
    // leaves this model as it was, and the finished copy moves in without allocating. The copy's
    // indices are built anew, never made private first: a failure drops the copy whole.
    BasicModel freed = clone();
    std::size_t count = 0;
    for_each_kind([&]<IdKind K>() {
        auto& indices = kept[static_cast<std::size_t>(K)];
        // The walk below steps `next` once per slot, so the list must ascend without repeats,
        // which bodies sharing an entity would cause. With 2, 2, 5 it would stick at the second 2
        // and free slot 5.
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        auto& a = freed.template writable_arena<K>();
        auto next = indices.begin();
        // A merge of slots against kept indices: with 1 and 3 kept out of five slots, 0, 2 and 4
        // go to `free_slot`.
        for (std::uint64_t i = 0; i < a.len(); ++i) {
            if (next != indices.end() && *next == i) {
                ++next;
                continue;
            }
            if (a.free_slot(static_cast<std::uint32_t>(i))) ++count;
        }
    });
    freed.rebuild_indices();
    moved_in(std::move(freed));
    return count;
}

// Frees what `body` reaches and no body in `keep` does. Other bodies in the model are not
// consulted, so a caller must list in `keep` each one that may share entities with `body`.
template <class G>
std::expected<std::size_t, NotFound> BasicModel<G>::discard(Body body, std::span<const Body> keep) {
    refuse_free_in_transaction();
    auto dropped = closure(*this, body);
    if (!dropped) return std::unexpected(dropped.error());
    Closure kept;
    for (const Body& b : keep) {
        auto c = closure(*this, b);
        if (!c) return std::unexpected(c.error());
        auto join = [](auto& into, const auto& from) { into.insert(into.end(), from.begin(), from.end()); };
        join(kept.vertices, c->vertices);
        join(kept.edges, c->edges);
        join(kept.faces, c->faces);
        join(kept.shells, c->shells);
        join(kept.curves, c->curves);
        join(kept.surfaces, c->surfaces);
        join(kept.curve2s, c->curve2s);
    }
    std::size_t count = 0;
    // Compared by id alone, so the same body in the other orientation counts as kept; its whole
    // closure is then kept too and nothing is freed.
    const bool body_kept = std::any_of(keep.begin(), keep.end(), [&](const Body& b) { return b.id == body.id; });
    // Freed on a copy, as `retain` frees: an allocation that fails leaves this model as it was.
    BasicModel freed = clone();
    // Sorting serves the binary search; unlike in `retain`, repeats among the kept ids do no harm.
    // Whole ids are compared here, not just their indices.
    auto free_unkept = [&]<IdKind K>(std::vector<Id<K>>& keep_ids, const std::vector<Id<K>>& ids) {
        std::sort(keep_ids.begin(), keep_ids.end());
        for (Id<K> id : ids)
            if (!std::binary_search(keep_ids.begin(), keep_ids.end(), id) &&
                freed.template writable_arena<K>().free_slot(id.index))
                ++count;
    };
    free_unkept(kept.vertices, dropped->vertices);
    free_unkept(kept.edges, dropped->edges);
    free_unkept(kept.faces, dropped->faces);
    free_unkept(kept.shells, dropped->shells);
    if (!body_kept && freed.template writable_arena<IdKind::Body>().free_slot(body.id.index)) ++count;
    free_unkept(kept.curves, dropped->curves);
    free_unkept(kept.surfaces, dropped->surfaces);
    free_unkept(kept.curve2s, dropped->curve2s);
    freed.rebuild_indices();
    moved_in(std::move(freed));
    return count;
}

}  // namespace norve::topo
