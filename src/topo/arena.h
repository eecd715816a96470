// topo/arena.h
#pragma once
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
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

    // A value or nothing, with its generation. The live flag sits beside the generation, where
    // a std::optional's flag would pad every slot by a further word.
    class Slot {
    public:
        Slot() noexcept {}
        Slot(std::optional<T> v, std::uint32_t g) : generation(g) {
            if (v) emplace(std::move(*v));
        }
        Slot(const Slot& other) : generation(other.generation) {
            if (other.live_) emplace(other.storage_.value);
        }
        Slot(Slot&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : generation(other.generation) {
            if (other.live_) emplace(std::move(other.storage_.value));
        }
        Slot& operator=(const Slot& other) {
            if (this != &other) {
                reset();
                if (other.live_) emplace(other.storage_.value);
                generation = other.generation;
            }
            return *this;
        }
        Slot& operator=(Slot&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
            if (this != &other) {
                reset();
                if (other.live_) emplace(std::move(other.storage_.value));
                generation = other.generation;
            }
            return *this;
        }
        ~Slot() { reset(); }

        // The value, or null for an empty slot.
        const T* value() const { return live_ ? &storage_.value : nullptr; }

        void emplace(T&& v) {
            reset();
            std::construct_at(&storage_.value, std::move(v));
            live_ = true;
        }
        void emplace(const T& v) {
            reset();
            std::construct_at(&storage_.value, v);
            live_ = true;
        }
        void reset() {
            if (live_) std::destroy_at(&storage_.value);
            live_ = false;
        }

    private:
        union Storage {
            Storage() {}
            ~Storage() {}
            T value;
        } storage_;

    public:
        std::uint32_t generation = 0;

    private:
        bool live_ = false;
    };

    // Stores the value in the smallest free slot (keeping that slot's generation) or appends one.
    SlotRef push(T value) {
        if (!free_.empty()) {
            const std::uint32_t i = *free_.begin();
            Slot& slot = writable_slot(i);
            free_.erase(free_.begin());
            slot.emplace(std::move(value));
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
        if (s == nullptr || s->value() == nullptr) return false;
        Slot& slot = writable_slot(index);
        slot.reset();
        if (slot.generation == kLastGeneration) return true;
        slot.generation += 1;
        free_.insert(index);
        return true;
    }

    // The value when the slot at `index` holds one under `generation`.
    const T* get(std::uint32_t index, std::uint32_t generation) const {
        const Slot* s = slot(index);
        if (s == nullptr || s->generation != generation) return nullptr;
        return s->value();
    }

    // The value at `index`, whatever its generation.
    const T* value_at(std::uint32_t index) const {
        const Slot* s = slot(index);
        return s == nullptr ? nullptr : s->value();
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
                f(static_cast<std::uint32_t>(i), s.generation, s.value());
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
            writable_slot(i).reset();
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
        chunks_.back()->slots.emplace_back(std::move(value), generation);
        ++len_;
        return i;
    }

    void make_private(std::size_t c) {
        if (chunks_[c].use_count() != 1) chunks_[c] = std::make_shared<Chunk>(*chunks_[c]);
        // The count is read relaxed: order this write after the reads of an owner on another
        // thread that has just dropped its share.
        else std::atomic_thread_fence(std::memory_order_acquire);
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
