// topo/index_upkeep.h
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

// Mends the lists after frees that stopped part way (an allocation failed): drops every entry
// naming an empty slot and empties the lists at empty slots. The lists were exact before the
// frees and frees only take records away, so they are exact again, and none names a freed
// record nor whatever its slot holds next. Nothing here throws.
template <class Vertices, class Edges, class Faces, class Shells>
void unlist_empty_slots(Indices& ix, const Vertices& vertices, const Edges& edges, const Faces& faces,
                        const Shells& shells) noexcept {
    auto sweep = [](auto& all, const auto& own, auto names_empty) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            auto& list = all[i];
            if (own.value_at(static_cast<std::uint32_t>(i)) == nullptr) list.clear();
            else list.erase(std::remove_if(list.begin(), list.end(), names_empty), list.end());
        }
    };
    sweep(ix.vertex_edges, vertices, [&](std::uint32_t e) { return edges.value_at(e) == nullptr; });
    sweep(ix.edge_uses, edges, [&](const StoredCoedgeRef& use) { return faces.value_at(use.face) == nullptr; });
    sweep(ix.face_shells, faces, [&](std::uint32_t s) { return shells.value_at(s) == nullptr; });
}

}  // namespace norve::topo
