// topo/model.h
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "math/precision.h"
#include "platform/chunked_vector.h"
#include "platform/fault.h"
#include "platform/small_list.h"
#include "platform/try.h"
#include "topo/arena.h"
#include "topo/derived.h"
#include "topo/entity.h"
#include "topo/error.h"
#include "topo/geometry_store.h"
#include "topo/held.h"
#include "topo/idmap.h"
#include "topo/index_upkeep.h"
#include "topo/indices.h"
#include "topo/walk.h"

namespace norve::topo {

// A model's rollback mark: one arena mark per arena, indexed by `IdKind` (arena order).
struct Lengths {
    std::array<ArenaMark, 8> marks;

    const ArenaMark& operator[](IdKind k) const { return marks[static_cast<std::size_t>(k)]; }
    friend bool operator==(const Lengths&, const Lengths&) = default;
};

// The slots of one arena pushed since a mark: the reused ones, then those appended after the
// mark's count (rollback's upkeep of the indices).
struct TouchedSlots {
    std::vector<std::uint32_t> reused;
    std::uint64_t from = 0, to = 0;

    bool contains(std::uint32_t i) const {
        return i >= from || std::binary_search(reused.begin(), reused.end(), i);
    }
    template <class F>
    void each(F&& f) const {
        for (std::uint32_t i : reused) f(i);
        for (std::uint64_t i = from; i < to; ++i) f(static_cast<std::uint32_t>(i));
    }
};

// Whether a precision may be a model's: five finite positive tolerances, min ≤ default ≤ max,
// and 1 to 10,000 check samples (the bound keeps every check short).
bool is_consistent(const math::Precision& p);

// The kernel's store of one model: the topology records and the geometry values they name, each
// in its own slot arena and reached only by typed ids, the incidence indices derived from them,
// the precision fixed when the model was made, and what reads keep of the records until the
// next write (`derived`). Copying (`clone`) shares every chunk and the
// indices block; the first write to either in one model copies it for that model only.
// Slots are freed only outside transactions (`retain`, `discard`); inside one everything only
// pushes, so a failed edit rolls back exactly and the next edit gets the same ids again.
template <class G>
class BasicModel {
public:
    using Curve = typename G::Curve;
    using Surface = typename G::Surface;
    using Curve2 = typename G::Curve2;

    // The value type stored in the arena of kind K.
    template <IdKind K>
    using Value = std::tuple_element_t<static_cast<std::size_t>(K),
                                       std::tuple<record::Vertex, record::Edge, record::Face, record::Shell,
                                                  record::Body, Curve, Surface, Curve2>>;

    // A model with `Precision::DEFAULT`.
    BasicModel() : BasicModel(math::Precision::DEFAULT) {
        if (!is_consistent(precision_)) throw InternalFault("Precision::DEFAULT is consistent");
    }
    static BasicModel standard() { return BasicModel(); }
    // An empty model, or the precision error carrying `precision` when it is not consistent.
    static std::expected<BasicModel, TopoError> make(const math::Precision& precision) {
        if (!is_consistent(precision)) return std::unexpected(TopoError(precision));
        return BasicModel(precision);
    }

    // A copy sharing every chunk and the indices block; no record or value is copied now.
    BasicModel clone() const { return *this; }

    const math::Precision& precision() const { return precision_; }

    // Checked accessors: the stored record, or `NotFound` with the id as given; the pointer
    // stays valid until the model is next written. A geometry value comes as a copy (`Held`,
    // topo/held.h): its arena may keep no value object to point at.
    std::expected<const record::Vertex*, NotFound> vertex(VertexId id) const { return find(id); }
    std::expected<const record::Edge*, NotFound> edge(EdgeId id) const { return find(id); }
    std::expected<const record::Face*, NotFound> face(FaceId id) const { return find(id); }
    std::expected<const record::Shell*, NotFound> shell(ShellId id) const { return find(id); }
    std::expected<const record::Body*, NotFound> body(BodyId id) const { return find(id); }
    std::expected<Held<Curve>, NotFound> curve(CurveId id) const { return read(id); }
    std::expected<Held<Surface>, NotFound> surface(SurfaceId id) const { return read(id); }
    std::expected<Held<Curve2>, NotFound> curve2(Curve2Id id) const { return read(id); }

    // Any stored value by its id, as a copy (the geometry accessors' form).
    template <IdKind K>
    std::expected<Held<Value<K>>, NotFound> read(Id<K> id) const {
        const auto& a = arena<K>();
        if (!a.holds(id.index, id.generation)) return std::unexpected(NotFound{id});
        return std::expected<Held<Value<K>>, NotFound>(std::in_place, std::in_place, [&] { return a.copy_at(id.index); });
    }

    template <IdKind K>
    bool contains(Id<K> id) const { return arena<K>().holds(id.index, id.generation); }

    // Incidence queries: the coedges using an edge, the edges at a vertex, the shells holding a
    // face; `NotFound` when the id does not resolve. A view points into the model's lists and
    // arenas: valid while the model is neither written nor moved.
    using EdgeUses = ListedIds<CoedgeRef, StoredCoedgeRef, record::Face>;
    using VertexEdges = ListedIds<EdgeId, std::uint32_t, record::Edge>;
    using FaceShells = ListedIds<ShellId, std::uint32_t, record::Shell>;
    std::expected<EdgeUses, NotFound> edge_uses(EdgeId id) const {
        return listed<EdgeUses>(id, indices_->edge_uses, arena<IdKind::Face>());
    }
    std::expected<VertexEdges, NotFound> vertex_edges(VertexId id) const {
        return listed<VertexEdges>(id, indices_->vertex_edges, arena<IdKind::Edge>());
    }
    std::expected<FaceShells, NotFound> face_shells(FaceId id) const {
        return listed<FaceShells>(id, indices_->face_shells, arena<IdKind::Shell>());
    }
    const Indices& indices() const { return *indices_; }
    // What reads keep of the records until the model is next written (topo/derived.h).
    const Derived& derived() const { return derived_; }

    // The arenas, read only (slot iteration for the serial form, counts).
    template <IdKind K>
    const Arena<Value<K>>& arena() const { return std::get<static_cast<std::size_t>(K)>(arenas_); }

    // Appending. Whoever pushes a body pushes what a record refers to first; a reference that
    // does not resolve when its referrer is pushed is not recorded in the indices.
    CurveId add_curve(Curve c) { return pushed<IdKind::Curve>(std::move(c)); }
    SurfaceId add_surface(Surface s) { return pushed<IdKind::Surface>(std::move(s)); }
    Curve2Id add_curve2(Curve2 c) { return pushed<IdKind::Curve2>(std::move(c)); }
    BodyId push_body(record::Body b) { return pushed<IdKind::Body>(std::move(b)); }

    VertexId push_vertex(record::Vertex v) {
        const VertexId id = pushed<IdKind::Vertex>(std::move(v));
        writable_indices().vertex_edges.emplace_back();
        return id;
    }

    EdgeId push_edge(record::Edge e) {
        std::array<VertexId, 2> ends{};
        std::size_t kept = 0;
        for (VertexId v : {e.start, e.end})
            if (contains(v)) ends[kept++] = v;
        const EdgeId id = pushed<IdKind::Edge>(std::move(e));
        Indices& ix = writable_indices();
        for (std::size_t k = 0; k < kept; ++k) {
            auto& list = at(ix.vertex_edges, ends[k].index);
            if (list.empty() || list.back() != id.index) list.push_back(id.index);
        }
        ix.edge_uses.emplace_back();
        return id;
    }

    // Pushing a face or shell changes no edge or face, so the stored record is read back for
    // the uses rather than listing them first.
    FaceId push_face(record::Face f) {
        const FaceId id = pushed<IdKind::Face>(std::move(f));
        const record::Face& stored = *arena<IdKind::Face>().value_at(id.index);
        Indices& ix = writable_indices();
        for (std::size_t i = 0; i < stored.loops.size(); ++i)
            for (std::size_t j = 0; j < stored.loops[i].coedges.size(); ++j)
                if (const EdgeId e = stored.loops[i].coedges[j].edge; contains(e))
                    at(ix.edge_uses, e.index).push_back({id.index, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)});
        ix.face_shells.emplace_back();
        return id;
    }

    ShellId push_shell(record::Shell s) {
        const ShellId id = pushed<IdKind::Shell>(std::move(s));
        const record::Shell& stored = *arena<IdKind::Shell>().value_at(id.index);
        Indices& ix = writable_indices();
        for (const Face& use : stored.faces)
            if (contains(use.id)) at(ix.face_shells, use.id.index).push_back(id.index);
        return id;
    }

    // Appends one slot exactly as given (loading a stored model, in index order). The indices
    // are not touched: call `rebuild_indices` once every arena is loaded.
    template <IdKind K>
    std::uint32_t push_slot(std::uint32_t generation, std::optional<Value<K>> value) {
        return writable_arena<K>().push_slot(generation, std::move(value));
    }

    // Empties one live slot, whatever its generation, and says whether it did. The indices drop
    // the freed record's entries and its own list, so no list names an empty slot (nor, once the
    // slot is reused, its next record). Rollback cannot bring a freed slot back, so freeing
    // inside an open transaction is a broken invariant.
    template <IdKind K>
    bool free_slot(std::uint32_t index) {
        refuse_free_in_transaction();
        if constexpr (K == IdKind::Vertex || K == IdKind::Edge || K == IdKind::Face || K == IdKind::Shell) {
            const Value<K>* v = arena<K>().value_at(index);
            if (v == nullptr) return false;
            const std::vector<std::uint32_t> lists = lists_naming(*v);  // read before the record goes
            Indices& ix = writable_indices();
            writable_arena<K>().free_slot(index);
            unlist<K>(ix, lists, index);
            return true;
        } else {
            return writable_arena<K>().free_slot(index);
        }
    }

    // Recomputes the indices from every live record, in a new block.
    void rebuild_indices();

    Lengths lengths() const {
        Lengths out;
        for_each_kind([&]<IdKind K>() { out.marks[static_cast<std::size_t>(K)] = arena<K>().mark(); });
        return out;
    }

    // Returns the model to the mark: the indices lose what records pushed since added, then
    // every arena rolls back. Slots freed since the mark are not brought back.
    void rollback(Lengths mark);

    // Runs `edit` (called with the model, or with nothing) and rolls the model back when it
    // returns an error; the result, value or error, is returned unchanged. Transactions nest.
    // An allocation that fails (std::bad_alloc) rolls the model back before it passes on; any
    // other exception (an internal fault) ends the call without a rollback.
    template <class F>
    auto transaction(F&& edit) {
        Lengths mark = lengths();
        struct Open {
            int& depth;
            explicit Open(int& d) : depth(d) { ++depth; }
            ~Open() { --depth; }
        };
        // An undo that fails in turn leaves the model half undone, which only a kernel fault may
        // report.
        auto result = [&] {
            Open open(open_.depth);
            try {
                if constexpr (std::is_invocable_v<F, BasicModel&>) return std::invoke(edit, *this);
                else return std::invoke(edit);
            } catch (const std::bad_alloc&) {
                try {
                    rollback(mark);
                } catch (...) {
                    throw InternalFault("a transaction could not be undone after an exception");
                }
                throw;
            }
        }();
        if (!result.has_value()) rollback(std::move(mark));
        return result;
    }
    bool in_transaction() const { return open_.depth > 0; }

    // Copies `body` with everything it reaches from `other` (never this model) into this one,
    // each kind in rising order of its source ids, and returns the new body (with the given
    // orientation) and how every id was renumbered. On failure this model is as before.
    std::expected<std::pair<Body, IdMap>, TopoError> import(const BasicModel& other, Body body);

    // Frees every slot that no kept body reaches (geometry included) and returns how many live
    // slots it emptied. Fails, freeing nothing, when a kept body does not resolve.
    std::expected<std::size_t, NotFound> retain(std::span<const Body> keep);

    // Frees `body` and the ids of its closure that the kept bodies do not reach (whole ids
    // compared). An entity that an unlisted body shares is freed too, so callers list every body
    // that must stay whole; `discard_unshared` does that for them.
    std::expected<std::size_t, NotFound> discard(Body body, std::span<const Body> keep);

    // Runs `frees` (calls of `retain` or `discard` on the model it is given, tidying after an
    // edit, such as the scratch bodies an operation made) on a copy of this model and moves the
    // copy in. When an allocation fails there, this model goes back to `mark`, taken before that
    // edit with nothing freed since, and the failure passes on: the edit and its frees stand or
    // fall together.
    template <class F>
    void free_after(Lengths mark, F&& frees) {
        try {
            BasicModel freed = clone();
            std::invoke(frees, freed);
            moved_in(std::move(freed));
        } catch (const std::bad_alloc&) {
            try {
                rollback(std::move(mark));
            } catch (...) {
                throw InternalFault("an edit could not be undone after its frees failed");
            }
            throw;
        }
    }

    // `discard` keeping every other live body whole: the form operations and the binding use.
    std::expected<std::size_t, NotFound> discard_unshared(Body body) {
        std::vector<Body> keep;
        arena<IdKind::Body>().slots([&](std::uint32_t i, std::uint32_t g, const record::Body* b) {
            if (b != nullptr && BodyId{i, g} != body.id) keep.push_back({BodyId{i, g}, Orientation::Forward});
        });
        return discard(body, keep);
    }

private:
    explicit BasicModel(const math::Precision& precision)
        : indices_(std::make_shared<Indices>()), precision_(precision) {}

    template <IdKind K>
    std::expected<const Value<K>*, NotFound> find(Id<K> id) const {
        const Value<K>* v = arena<K>().get(id.index, id.generation);
        if (v == nullptr) return std::unexpected(NotFound{id});
        return v;
    }

    template <class View, IdKind K, class Lists, class Named>
    std::expected<View, NotFound> listed(Id<K> id, const Lists& lists, const Arena<Named>& named) const {
        if (!contains(id)) return std::unexpected(NotFound{id});
        if (id.index >= lists.size()) return View({}, named);
        return View(lists[id.index], named);
    }

    template <IdKind K>
    Arena<Value<K>>& writable_arena() {
        derived_.forget();
        return std::get<static_cast<std::size_t>(K)>(arenas_);
    }

    template <IdKind K>
    Id<K> pushed(Value<K> v) {
        const SlotRef r = writable_arena<K>().push(std::move(v));
        return {r.index, r.generation};
    }

    Indices& writable_indices() {
        derived_.forget();
        if (indices_.use_count() != 1) indices_ = std::make_shared<Indices>(*indices_);
        // The count is read relaxed: order the caller's writes after the reads of a clone on
        // another thread that has just dropped its share.
        else std::atomic_thread_fence(std::memory_order_acquire);
        return *indices_;
    }

    template <class L>
    static L& at(platform::ChunkedVector<L>& lists, std::uint32_t index) {
        if (index >= lists.size()) throw InternalFault("an incidence list is shorter than its arena");
        return lists[index];
    }

    // Takes in a copy that bulk frees finished: moving allocates nothing, so they stand whole or
    // not at all.
    void moved_in(BasicModel&& freed) noexcept {
        static_assert(std::is_nothrow_move_assignable_v<BasicModel>);
        *this = std::move(freed);
    }

    void refuse_free_in_transaction() const {
        if (in_transaction()) throw InternalFault("a slot is freed inside an open transaction");
    }

    template <class F>
    static void for_each_kind(F&& f) {
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            (f.template operator()<static_cast<IdKind>(K)>(), ...);
        }(std::make_index_sequence<8>());
    }

    std::expected<BodyId, NotFound> copy_closure(const BasicModel& other, const record::Body& body,
                                                 const Closure& closure, IdMap& map);

    // A copy of a model starts with no open transaction.
    struct OpenTransactions {
        int depth = 0;
        OpenTransactions() = default;
        OpenTransactions(const OpenTransactions&) {}
        OpenTransactions& operator=(const OpenTransactions&) noexcept { return *this; }
    };

    std::tuple<Arena<record::Vertex>, Arena<record::Edge>, Arena<record::Face>, Arena<record::Shell>,
               Arena<record::Body>, Arena<Curve>, Arena<Surface>, Arena<Curve2>>
        arenas_;
    std::shared_ptr<Indices> indices_;
    math::Precision precision_;
    OpenTransactions open_;
    Derived derived_;  // forgotten by every write, empty in a copy
};

// ---- upkeep and undo ----

template <class G>
void BasicModel<G>::rebuild_indices() {
    derived_.forget();
    auto ix = std::make_shared<Indices>();
    fill_indices(*ix, arena<IdKind::Vertex>(), arena<IdKind::Edge>(), arena<IdKind::Face>(), arena<IdKind::Shell>());
    indices_ = std::move(ix);
}

template <class G>
void BasicModel<G>::rollback(Lengths mark) {
    auto touched = [&]<IdKind K>() {
        const auto& a = arena<K>();
        return TouchedSlots{a.reused_since(mark[K]), mark[K].len, a.len()};
    };
    const TouchedSlots edges = touched.template operator()<IdKind::Edge>();
    const TouchedSlots faces = touched.template operator()<IdKind::Face>();
    const TouchedSlots shells = touched.template operator()<IdKind::Shell>();
    Indices& ix = writable_indices();
    // Entries added since the mark sit at the ends of their lists and name touched records.
    edges.each([&](std::uint32_t i) {
        const record::Edge* e = arena<IdKind::Edge>().value_at(i);
        if (e == nullptr) return;
        for (VertexId v : {e->start, e->end}) {
            if (v.index >= ix.vertex_edges.size()) continue;
            auto& list = ix.vertex_edges[v.index];
            while (!list.empty() && edges.contains(list.back())) list.pop_back();
        }
    });
    faces.each([&](std::uint32_t i) {
        const record::Face* f = arena<IdKind::Face>().value_at(i);
        if (f == nullptr) return;
        for (const record::Loop& loop : f->loops)
            for (const record::Coedge& c : loop.coedges) {
                if (c.edge.index >= ix.edge_uses.size()) continue;
                auto& list = ix.edge_uses[c.edge.index];
                while (!list.empty() && faces.contains(list.back().face)) list.pop_back();
            }
    });
    shells.each([&](std::uint32_t i) {
        const record::Shell* s = arena<IdKind::Shell>().value_at(i);
        if (s == nullptr) return;
        for (const Face& use : s->faces) {
            if (use.id.index >= ix.face_shells.size()) continue;
            auto& list = ix.face_shells[use.id.index];
            while (!list.empty() && shells.contains(list.back())) list.pop_back();
        }
    });
    auto cut = [](auto& lists, std::uint64_t n) {
        if (lists.size() > n) lists.resize(static_cast<std::size_t>(n));
    };
    cut(ix.vertex_edges, mark[IdKind::Vertex].len);
    cut(ix.edge_uses, mark[IdKind::Edge].len);
    cut(ix.face_shells, mark[IdKind::Face].len);
    for_each_kind([&]<IdKind K>() { writable_arena<K>().rollback(mark[K]); });
}

}  // namespace norve::topo

// The members that copy whole bodies in from another model or free them, defined apart.
#include "topo/model_closures.h"

namespace norve::topo {

// The kernel's model, storing the geometry layer's curves, surfaces and parameter-space curves.
using Model = BasicModel<StoredGeometry>;
extern template class BasicModel<StoredGeometry>;

}  // namespace norve::topo
