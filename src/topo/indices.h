// topo/indices.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

#include "platform/chunked_vector.h"
#include "platform/fault.h"
#include "platform/index_list.h"
#include "platform/small_list.h"
#include "topo/arena.h"
#include "topo/entity.h"

namespace norve::topo {

// One use of an edge by a face: the face, the loop's position in it, the coedge's in the loop.
struct CoedgeRef {
    FaceId face;
    std::uint32_t loop_index = 0;
    std::uint32_t coedge_index = 0;

    friend bool operator==(const CoedgeRef&, const CoedgeRef&) = default;
};

// A use as the lists keep it: the face's slot index stands for its id.
struct StoredCoedgeRef {
    std::uint32_t face = 0;
    std::uint32_t loop_index = 0;
    std::uint32_t coedge_index = 0;

    friend bool operator==(const StoredCoedgeRef&, const StoredCoedgeRef&) = default;
};

// The derived incidence lists, indexed by slot index. Each list is at least as long as its
// arena; positions of empty slots and beyond the arena hold empty lists. An edge of a solid has
// two uses, a vertex of a box three edges, a face one shell: those fit inside the lists.
// An entry holds the slot index of the record it names, never the generation: every entry
// names a live record (pushing lists only the record pushed, and freeing, rollback and loading
// drop or rebuild the entries of what goes), so the generation is the one its slot has now.
struct Indices {
    platform::ChunkedVector<platform::SmallList<StoredCoedgeRef, 2>> edge_uses;
    platform::ChunkedVector<platform::SmallList<std::uint32_t, 3>> vertex_edges;
    platform::ChunkedVector<platform::IndexList> face_shells;

    friend bool operator==(const Indices&, const Indices&) = default;
};

// One incidence list read as whole ids: each entry's slot index with the generation its slot
// holds in `named`, the arena of the records listed (a face's for uses, an edge's or a shell's).
template <class Out, class Stored, class Named>
class ListedIds {
public:
    class iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = Out;
        using difference_type = std::ptrdiff_t;
        using reference = Out;

        iterator() = default;
        iterator(const Stored* at, const Arena<Named>* named) : at_(at), named_(named) {}
        Out operator*() const { return whole(*at_, *named_); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++at_;
            return was;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

    private:
        const Stored* at_ = nullptr;
        const Arena<Named>* named_ = nullptr;
    };
    using const_iterator = iterator;
    using value_type = Out;

    ListedIds() = default;
    ListedIds(std::span<const Stored> entries, const Arena<Named>& named) : entries_(entries), named_(&named) {}

    iterator begin() const { return {entries_.data(), named_}; }
    iterator end() const { return {entries_.data() + entries_.size(), named_}; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Out operator[](std::size_t i) const { return whole(entries_[i], *named_); }
    Out front() const { return whole(entries_.front(), *named_); }

private:
    static std::uint32_t generation(std::uint32_t index, const Arena<Named>& named) {
        const auto slot = named.slot(index);
        if (!slot || slot->value() == nullptr) throw InternalFault("an incidence list names an empty slot");
        return slot->generation;
    }
    static Out whole(const Stored& s, const Arena<Named>& named) {
        if constexpr (std::is_same_v<Stored, StoredCoedgeRef>)
            return Out{FaceId{s.face, generation(s.face, named)}, s.loop_index, s.coedge_index};
        else
            return Out{s, generation(s, named)};
    }

    std::span<const Stored> entries_;
    const Arena<Named>* named_ = nullptr;
};

}  // namespace norve::topo
