// topo/arena.h
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/fault.h"

namespace norve::topo {

// A rollback mark of one arena: its slot count and a copy of its free set.
struct ArenaMark {
    std::uint64_t len = 0;
    std::set<std::uint32_t> free;

    friend bool operator==(const ArenaMark&, const ArenaMark&) = default;
};

// Where `push` put a value.
struct SlotRef {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    friend constexpr bool operator==(SlotRef, SlotRef) = default;
};

// The container behind every store of a model. Slots live in chunks of 256 held by shared
// pointers, so copying an arena costs one reference per chunk; every write first makes the
// chunk it touches private to this arena (copy before write). Freed slots are reused smallest
// index first under a raised generation, so stale ids stop resolving; a slot whose generation
// has reached u32::MAX cannot be raised again, so once empty it is retired (never reused, never
// in the free set) rather than wrapped to a generation an old id may carry. A mark and
// `rollback` undo pushes exactly. One arena is written by one thread at a time; a chunk whose count drops
// concurrently only costs an extra copy.
template <class T>
class Arena {
public:
    static constexpr std::uint32_t kChunkSlots = 256;
    static constexpr std::uint32_t kLastGeneration = std::numeric_limits<std::uint32_t>::max();

    struct Slot {
        std::optional<T> value;
        std::uint32_t generation = 0;
    };

    // Stores the value in the smallest free slot (keeping that slot's generation) or appends one.
    SlotRef push(T value) {
        if (!free_.empty()) {
            const std::uint32_t i = *free_.begin();
            Slot& slot = writable_slot(i);
            free_.erase(free_.begin());
            slot.value.emplace(std::move(value));
            return {i, slot.generation};
        }
        const std::uint32_t i = append(std::move(value), 0);
        return {i, 0};
    }

    // Appends one slot exactly as given (loading a stored model); an empty one joins the free set
    // unless it is retired (its generation is the last).
    std::uint32_t push_slot(std::uint32_t generation, std::optional<T> value) {
        const bool reusable = !value.has_value() && generation != kLastGeneration;
        const std::uint32_t i = append(std::move(value), generation);
        if (reusable) free_.insert(i);
        return i;
    }

    // Empties a live slot and raises its generation; a slot at the last generation is emptied
    // and retired instead. False, changing nothing, when the index is past the end or the slot
    // is already empty.
    bool free_slot(std::uint32_t index) {
        const Slot* s = slot(index);
        if (s == nullptr || !s->value.has_value()) return false;
        Slot& slot = writable_slot(index);
        slot.value.reset();
        if (slot.generation == kLastGeneration) return true;
        slot.generation += 1;
        free_.insert(index);
        return true;
    }

    // The value when the slot at `index` holds one under `generation`.
    const T* get(std::uint32_t index, std::uint32_t generation) const {
        const Slot* s = slot(index);
        if (s == nullptr || s->generation != generation || !s->value.has_value()) return nullptr;
        return &*s->value;
    }

    // The value at `index`, whatever its generation.
    const T* value_at(std::uint32_t index) const {
        const Slot* s = slot(index);
        return s == nullptr || !s->value.has_value() ? nullptr : &*s->value;
    }

    // The slot at `index` (live or empty), or null past the end.
    const Slot* slot(std::uint32_t index) const {
        const std::size_t c = index >> 8;
        if (c >= chunks_.size()) return nullptr;
        const std::vector<Slot>& slots = chunks_[c]->slots;
        const std::size_t p = index & 0xFF;
        return p < slots.size() ? &slots[p] : nullptr;
    }

    std::uint64_t len() const { return len_; }
    const std::set<std::uint32_t>& free() const { return free_; }
    ArenaMark mark() const { return {len_, free_}; }

    // Every slot in index order: f(index, generation, const T* value or null).
    template <class F>
    void slots(F&& f) const {
        std::uint64_t i = 0;
        for (const auto& chunk : chunks_)
            for (const Slot& s : chunk->slots) {
                f(static_cast<std::uint32_t>(i), s.generation, s.value ? &*s.value : nullptr);
                ++i;
            }
    }

    // The indices free at the mark and no longer free, ascending.
    std::vector<std::uint32_t> reused_since(const ArenaMark& mark) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i : mark.free)
            if (!free_.contains(i)) out.push_back(i);
        return out;
    }

    // Returns to the mark: reused slots are emptied again under the generation they had, slots
    // appended since are dropped. Slots freed since the mark are not brought back.
    void rollback(const ArenaMark& mark) {
        for (std::uint32_t i : reused_since(mark)) {
            if ((i >> 8) >= chunks_.size()) throw InternalFault("a freed slot is inside the arena");
            writable_slot(i).value.reset();
            free_.insert(i);
        }
        truncate(mark.len);
    }

    // Drops the slots at and above `len`.
    void truncate(std::uint64_t len) {
        if (len >= len_) return;
        const std::size_t keep = static_cast<std::size_t>((len + kChunkSlots - 1) / kChunkSlots);
        chunks_.resize(keep);
        if (keep > 0) {
            const std::size_t last = static_cast<std::size_t>(len - std::uint64_t{kChunkSlots} * (keep - 1));
            if (chunks_.back()->slots.size() > last) {
                make_private(keep - 1);
                chunks_.back()->slots.resize(last);
            }
        }
        len_ = len;
        if (len <= std::numeric_limits<std::uint32_t>::max())
            free_.erase(free_.lower_bound(static_cast<std::uint32_t>(len)), free_.end());
    }

    // Inspection of the sharing, for tests and benchmarks.
    std::size_t chunk_count() const { return chunks_.size(); }
    const void* chunk_identity(std::size_t c) const { return chunks_[c].get(); }
    long chunk_use_count(std::size_t c) const { return chunks_[c].use_count(); }

private:
    struct Chunk {
        std::vector<Slot> slots;
    };

    std::uint32_t append(std::optional<T> value, std::uint32_t generation) {
        if (len_ > std::numeric_limits<std::uint32_t>::max())
            throw InternalFault("the arena holds at most u32::MAX slots");
        const auto i = static_cast<std::uint32_t>(len_);
        if (len_ % kChunkSlots == 0) {
            auto chunk = std::make_shared<Chunk>();
            chunk->slots.reserve(kChunkSlots);
            chunks_.push_back(std::move(chunk));
        }
        if (chunks_.empty()) throw InternalFault("a chunk was just pushed or already exists");
        make_private(chunks_.size() - 1);
        chunks_.back()->slots.push_back(Slot{std::move(value), generation});
        ++len_;
        return i;
    }

    void make_private(std::size_t c) {
        if (chunks_[c].use_count() != 1) chunks_[c] = std::make_shared<Chunk>(*chunks_[c]);
    }

    Slot& writable_slot(std::uint32_t index) {
        const std::size_t c = index >> 8;
        if (c >= chunks_.size() || (index & 0xFF) >= chunks_[c]->slots.size())
            throw InternalFault("a freed slot is inside the arena");
        make_private(c);
        return chunks_[c]->slots[index & 0xFF];
    }

    std::vector<std::shared_ptr<Chunk>> chunks_;
    std::uint64_t len_ = 0;
    std::set<std::uint32_t> free_;
};

}  // namespace norve::topo
