// topo/index_upkeep.h
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/fault.h"
#include "topo/entity.h"
#include "topo/id.h"
#include "topo/indices.h"

namespace norve::topo {

// Keeping the incidence lists exact as records are freed.

// The slots whose lists hold a record's entry: an edge's ends, the edges of a face's coedges, a
// shell's faces (a vertex is listed nowhere).
inline std::vector<std::uint32_t> lists_naming(const record::Vertex&) { return {}; }
inline std::vector<std::uint32_t> lists_naming(const record::Edge& e) { return {e.start.index, e.end.index}; }
inline std::vector<std::uint32_t> lists_naming(const record::Face& f) {
    std::vector<std::uint32_t> out;
    for (const record::Loop& loop : f.loops)
        for (const record::Coedge& c : loop.coedges) out.push_back(c.edge.index);
    return out;
}
inline std::vector<std::uint32_t> lists_naming(const record::Shell& s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.faces.size());
    for (const Face& use : s.faces) out.push_back(use.id.index);
    return out;
}

// Drops the entries naming the freed record of kind K at `index` from `lists`, and empties its
// own list. Nothing here throws.
template <IdKind K>
void unlist(Indices& ix, std::span<const std::uint32_t> lists, std::uint32_t index) noexcept {
    auto drop = [&](auto& all, std::uint32_t at, auto names) {
        if (at >= all.size()) return;
        auto& list = all[at];
        list.erase(std::remove_if(list.begin(), list.end(), names), list.end());
    };
    auto empty = [&](auto& all) {
        if (index < all.size()) all[index].clear();
    };
    const auto is_index = [&](std::uint32_t entry) { return entry == index; };
    if constexpr (K == IdKind::Vertex) {
        empty(ix.vertex_edges);
    } else if constexpr (K == IdKind::Edge) {
        for (std::uint32_t v : lists) drop(ix.vertex_edges, v, is_index);
        empty(ix.edge_uses);
    } else if constexpr (K == IdKind::Face) {
        for (std::uint32_t e : lists)
            drop(ix.edge_uses, e, [&](const StoredCoedgeRef& use) { return use.face == index; });
        empty(ix.face_shells);
    } else {
        for (std::uint32_t f : lists) drop(ix.face_shells, f, is_index);
    }
}

// Fills empty lists from every live record, in slot order: the lists are as long as their arenas,
// and a reference that does not resolve is listed nowhere.
template <class Vertices, class Edges, class Faces, class Shells>
void fill_indices(Indices& ix, const Vertices& vertices, const Edges& edges, const Faces& faces,
                  const Shells& shells) {
    auto at = [](auto& lists, std::uint32_t index) -> auto& {
        if (index >= lists.size()) throw InternalFault("an incidence list is shorter than its arena");
        return lists[index];
    };
    ix.vertex_edges.resize(vertices.len());
    ix.edge_uses.resize(edges.len());
    ix.face_shells.resize(faces.len());
    edges.slots([&](std::uint32_t i, std::uint32_t, const record::Edge* e) {
        if (e == nullptr) return;
        for (VertexId v : {e->start, e->end}) {
            if (!vertices.holds(v.index, v.generation)) continue;
            auto& list = at(ix.vertex_edges, v.index);
            if (list.empty() || list.back() != i) list.push_back(i);
        }
    });
    faces.slots([&](std::uint32_t i, std::uint32_t, const record::Face* f) {
        if (f == nullptr) return;
        for (std::size_t l = 0; l < f->loops.size(); ++l)
            for (std::size_t c = 0; c < f->loops[l].coedges.size(); ++c)
                if (const EdgeId e = f->loops[l].coedges[c].edge; edges.holds(e.index, e.generation))
                    at(ix.edge_uses, e.index)
                        .push_back({i, static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(c)});
    });
    shells.slots([&](std::uint32_t i, std::uint32_t, const record::Shell* s) {
        if (s == nullptr) return;
        for (const Face& use : s->faces)
            if (faces.holds(use.id.index, use.id.generation)) at(ix.face_shells, use.id.index).push_back(i);
    });
}

}  // namespace norve::topo
