// topo/arena.h
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/fault.h"
#include "topo/slot_blocks.h"

namespace norve::topo {

// A rollback mark of one arena: its slot count, how many free slots pushes had taken and how
// many slots were free. It holds no copy of the free set, so taking one costs the same on an
// arena that has freed a million slots as on a fresh one. Two marks of one arena differ after
// any push or free that no rollback has undone.
struct ArenaMark {
    std::uint64_t len = 0;
    std::uint64_t taken = 0;
    std::uint64_t free_count = 0;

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
// `rollback` undo pushes exactly: the arena logs the free slots pushes take, and a rollback gives
// back those taken since its mark. The log starts again at each slot freed into the free set
// (the model frees only outside transactions), so it never holds more than the free set it was
// taken from. One arena is written by one thread at a time; a chunk whose count drops
// concurrently only costs an extra copy.
template <class T>
class Arena {
public:
    static constexpr std::uint32_t kChunkSlots = 256;
    static constexpr std::uint32_t kLastGeneration = std::numeric_limits<std::uint32_t>::max();
    // Whether slots keep a variant's kind apart from its payload (topo/slot_blocks.h).
    static constexpr bool kPacked = kPackedSlots<T>;
    // A value read from a slot: a pointer into the arena, valid until the arena is next
    // written, in the plain form; a copy (`std::optional<T>`) in the packed form, where no T
    // object lives in the arena. Both test as false for an empty slot.
    using Slots = SlotsOf<T>;
    using Ref = typename Slots::Ref;

    // One slot seen from outside: its generation and its value, or null for an empty slot.
    struct SlotView {
        std::uint32_t generation = 0;
        Ref stored{};

        const T* value() const {
            if constexpr (kPacked) return stored ? &*stored : nullptr;
            else return stored;
        }
    };

    // Stores the value in the smallest free slot (keeping that slot's generation) or appends one.
    SlotRef push(T value) {
        if (!free_.empty()) {
            const std::uint32_t i = *free_.begin();
            Chunk& chunk = writable_chunk(i);
            taken_log_.push_back(i);
            try {
                chunk.emplace(i & kPlaceMask, std::move(value));
            } catch (...) {
                taken_log_.pop_back();
                throw;
            }
            // Only once the value is in: a copy that throws keeps the slot free.
            free_.erase(free_.begin());
            ++taken_;
            return {i, chunk.generation(i & kPlaceMask)};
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
        if (!live_at(index)) return false;
        Chunk& chunk = writable_chunk(index);
        const std::uint32_t p = index & kPlaceMask;
        const std::uint32_t generation = chunk.generation(p);
        if (generation != kLastGeneration) chunk.keep_generations();  // before anything changes
        chunk.reset(p);
        if (generation == kLastGeneration) return true;
        chunk.set_generation(p, generation + 1);
        free_.insert(index);
        forget_taken();
        return true;
    }

    // The value when the slot at `index` holds one under `generation`.
    Ref get(std::uint32_t index, std::uint32_t generation) const {
        const Chunk* c = chunk_of(index);
        if (c == nullptr || c->generation(index & kPlaceMask) != generation) return Ref{};
        return c->value(index & kPlaceMask);
    }
    // A copy of the value in the slot at `index`, which `holds` it.
    T copy_at(std::uint32_t index) const {
        const Chunk* c = chunk_of(index);
        if (c == nullptr || !c->is_live(index & kPlaceMask)) throw InternalFault("a slot copied is live");
        return c->values.copy(index & kPlaceMask);
    }
    // Whether the slot at `index` holds a value under `generation` (reads no value).
    bool holds(std::uint32_t index, std::uint32_t generation) const {
        const Chunk* c = chunk_of(index);
        return c != nullptr && c->generation(index & kPlaceMask) == generation && c->is_live(index & kPlaceMask);
    }

    // The value at `index`, whatever its generation.
    Ref value_at(std::uint32_t index) const {
        const Chunk* c = chunk_of(index);
        return c == nullptr ? Ref{} : c->value(index & kPlaceMask);
    }
    // Whether the slot at `index` holds a value, whatever its generation.
    bool live_at(std::uint32_t index) const {
        const Chunk* c = chunk_of(index);
        return c != nullptr && c->is_live(index & kPlaceMask);
    }

    // The slot at `index` (live or empty), or none past the end.
    std::optional<SlotView> slot(std::uint32_t index) const {
        const Chunk* c = chunk_of(index);
        if (c == nullptr) return std::nullopt;
        return SlotView{c->generation(index & kPlaceMask), c->value(index & kPlaceMask)};
    }

    // What one slot of a full chunk costs while no slot of it has been freed: the value (or the
    // payload and kind byte) and its share of the chunk's header and live bits (rounded up). A chunk with a raised generation
    // adds four bytes a slot.
    static constexpr std::size_t slot_bytes() {
        return (sizeof(Chunk) + Chunk::block_bytes(kChunkSlots) + kChunkSlots - 1) / kChunkSlots;
    }

    std::uint64_t len() const { return len_; }
    const std::set<std::uint32_t>& free() const { return free_; }
    ArenaMark mark() const { return {len_, taken_, free_.size()}; }

    // Every slot in index order: f(index, generation, const T* value or null). In the packed
    // form the value is a copy that lives until f returns.
    template <class F>
    void slots(F&& f) const {
        std::uint64_t i = 0;
        for (const auto& chunk : chunks_)
            for (std::uint32_t p = 0; p < chunk->count; ++p) {
                chunk->values.with(p, [&](const T* v) { f(static_cast<std::uint32_t>(i), chunk->generation(p), v); });
                ++i;
            }
    }

    // The indices free at the mark and no longer free, ascending: those pushes have taken since,
    // below the mark's length.
    std::vector<std::uint32_t> reused_since(const ArenaMark& mark) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i : taken_since(mark))
            if (i < mark.len && !free_.contains(i)) out.push_back(i);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // Returns to the mark: slots taken from the free set since are emptied again under the
    // generation they had, slots appended since are dropped. Slots freed since the mark are not
    // brought back; nor can pushes before such a free be undone, so that rollback is refused.
    void rollback(const ArenaMark& mark) {
        const std::span<const std::uint32_t> since = taken_since(mark);
        for (auto it = since.rbegin(); it != since.rend(); ++it) {
            const std::uint32_t i = *it;
            if (i >= len_) continue;  // dropped with the slots appended since
            writable_chunk(i).reset(i & kPlaceMask);
            free_.insert(i);
        }
        taken_log_.resize(taken_log_.size() - since.size());
        taken_ = mark.taken;
        truncate(mark.len);
    }

    // Drops the slots at and above `len`.
    void truncate(std::uint64_t len) {
        if (len >= len_) return;
        const std::size_t keep = static_cast<std::size_t>((len + kChunkSlots - 1) / kChunkSlots);
        // The kept last chunk is made private before anything is dropped, so a copy that throws
        // leaves the arena as it was.
        if (keep > 0) {
            const std::size_t last = static_cast<std::size_t>(len - std::uint64_t{kChunkSlots} * (keep - 1));
            if (chunks_[keep - 1]->count > last) {
                make_private(keep - 1);
                chunks_[keep - 1]->truncate(static_cast<std::uint32_t>(last));
            }
        }
        chunks_.resize(keep);
        len_ = len;
        if (len <= std::numeric_limits<std::uint32_t>::max())
            free_.erase(free_.lower_bound(static_cast<std::uint32_t>(len)), free_.end());
    }

    // Inspection of the sharing, for tests and benchmarks.
    std::size_t chunk_count() const { return chunks_.size(); }
    const void* chunk_identity(std::size_t c) const { return chunks_[c].get(); }
    long chunk_use_count(std::size_t c) const { return chunks_[c].use_count(); }

private:
    static constexpr std::uint32_t kPlaceMask = kChunkSlots - 1;

    // Up to 256 slots: their values in one block (constructed only where live, in the slot form
    // of `SlotsOf<T>`), and the generations in a second block of 256 made only when one of them
    // is raised above 0 (a slot freed, or loaded with a raised generation). So a slot of a model
    // that frees nothing costs its value and a bit (or a kind byte), not a value padded by a
    // further word, nor a generation of 0. A new chunk has room for 256 values; a copy has room
    // for exactly what it holds (the first write after a clone of a small model copies little)
    // and doubles its room when it runs out.
    struct Chunk {
        std::uint32_t count = 0;     // slots in use, 0 .. count - 1
        std::uint32_t capacity = 0;  // slots the block has room for
        Slots values;
        std::unique_ptr<std::uint32_t[]> raised;  // the generations, or null while all are 0

        explicit Chunk(std::uint32_t room) { allocate(room); }
        Chunk(const Chunk& other) : count(other.count) {
            if (other.raised) {
                raised = std::make_unique<std::uint32_t[]>(kChunkSlots);
                std::copy(other.raised.get(), other.raised.get() + kChunkSlots, raised.get());
            }
            allocate(other.count);
            try {
                for (std::uint32_t p = 0; p < count; ++p)
                    if (other.values.is_live(p)) values.put_copy(p, other.values);
            } catch (...) {
                values.release(count);
                throw;
            }
        }
        Chunk& operator=(const Chunk&) = delete;
        ~Chunk() { values.release(count); }

        static constexpr std::size_t block_bytes(std::uint32_t room) { return Slots::bytes(room); }

        std::uint32_t generation(std::uint32_t p) const { return raised ? raised[p] : 0; }
        // Makes the generations' block if there is none yet (it may throw; nothing else changes).
        void keep_generations() {
            if (!raised) raised = std::make_unique<std::uint32_t[]>(kChunkSlots);
        }
        // Sets a generation; a raised one needs `keep_generations` first.
        void set_generation(std::uint32_t p, std::uint32_t g) {
            if (raised) raised[p] = g;
            else if (g != 0) throw InternalFault("a chunk raises a generation without its block");
        }

        bool is_live(std::uint32_t p) const { return p < count && values.is_live(p); }
        Ref value(std::uint32_t p) const { return p < count ? values.value(p) : Ref{}; }

        // Puts a value into slot p (below the room), emptying it first; a constructor that
        // throws leaves the slot empty.
        void emplace(std::uint32_t p, T&& v) {
            values.reset(p);
            values.put(p, std::move(v));
        }
        void reset(std::uint32_t p) { values.reset(p); }
        // Empties the slots at and above n and stops using them.
        void truncate(std::uint32_t n) {
            for (std::uint32_t p = n; p < count; ++p) values.reset(p);
            count = std::min(count, n);
        }
        // Room for one more slot: a full block moves its values into one twice as large.
        void make_room() {
            if (count < capacity) return;
            if (capacity >= kChunkSlots) throw InternalFault("a chunk holds at most 256 slots");
            Chunk grown(std::clamp<std::uint32_t>(2 * capacity, 1, kChunkSlots));
            grown.count = count;  // so that a move that throws leaves only live values to destroy
            for (std::uint32_t p = 0; p < count; ++p)
                if (values.is_live(p)) grown.values.put_moved(p, values);
            values.swap(grown.values);
            std::swap(capacity, grown.capacity);
        }

    private:
        void allocate(std::uint32_t room) {
            values.allocate(room);
            capacity = room;
        }
    };

    const Chunk* chunk_of(std::uint32_t index) const {
        const std::size_t c = index >> 8;
        if (c >= chunks_.size()) return nullptr;
        const Chunk* chunk = chunks_[c].get();
        return (index & kPlaceMask) < chunk->count ? chunk : nullptr;
    }

    std::uint32_t append(std::optional<T> value, std::uint32_t generation) {
        // Indices stop below u32::MAX, so that index names no slot (an edge's geometry marks
        // a missing curve with it).
        if (len_ >= std::numeric_limits<std::uint32_t>::max())
            throw InternalFault("the arena holds at most u32::MAX slots");
        const auto i = static_cast<std::uint32_t>(len_);
        const bool fresh = len_ % kChunkSlots == 0;
        if (fresh) chunks_.push_back(std::make_shared<Chunk>(kChunkSlots));
        if (chunks_.empty()) throw InternalFault("a chunk was just pushed or already exists");
        const std::uint32_t p = i & kPlaceMask;
        try {
            make_private(chunks_.size() - 1);
            Chunk& chunk = *chunks_.back();
            chunk.make_room();
            if (generation != 0) chunk.keep_generations();
            if (value) chunk.emplace(p, std::move(*value));
        } catch (...) {
            // A chunk pushed for this slot alone goes again, so later indices keep their chunks.
            if (fresh) chunks_.pop_back();
            throw;
        }
        Chunk& chunk = *chunks_.back();
        chunk.set_generation(p, generation);
        chunk.count = p + 1;
        ++len_;
        return i;
    }

    // The slots pushes have taken from the free set since the mark, oldest first.
    std::span<const std::uint32_t> taken_since(const ArenaMark& mark) const {
        if (mark.taken > taken_) throw InternalFault("a rollback mark is newer than the arena");
        const std::uint64_t since = taken_ - mark.taken;
        if (since > taken_log_.size()) throw InternalFault("a rollback mark is older than the last free");
        return std::span<const std::uint32_t>(taken_log_).last(static_cast<std::size_t>(since));
    }

    // After a free no rollback may cross it (freed slots are not brought back), so the slots
    // taken before it need no record: the log starts again.
    void forget_taken() noexcept {
        if (taken_log_.capacity() > 64) std::vector<std::uint32_t>().swap(taken_log_);
        else taken_log_.clear();
    }

    void make_private(std::size_t c) {
        if (chunks_[c].use_count() != 1) chunks_[c] = std::make_shared<Chunk>(*chunks_[c]);
        // The count is read relaxed: order this write after the reads of an owner on another
        // thread that has just dropped its share.
        else std::atomic_thread_fence(std::memory_order_acquire);
    }

    Chunk& writable_chunk(std::uint32_t index) {
        const std::size_t c = index >> 8;
        if (c >= chunks_.size() || (index & kPlaceMask) >= chunks_[c]->count)
            throw InternalFault("a freed slot is inside the arena");
        make_private(c);
        return *chunks_[c];
    }

    std::vector<std::shared_ptr<Chunk>> chunks_;
    std::uint64_t len_ = 0;
    std::set<std::uint32_t> free_;
    std::uint64_t taken_ = 0;                // free slots pushes have taken, ever (a rollback lowers it)
    std::vector<std::uint32_t> taken_log_;  // the last of them, since the last free, oldest first

public:
    Arena() = default;
    Arena(const Arena&) = default;
    Arena& operator=(const Arena&) = default;
    // A moved-from arena is empty, its length too, so that it can be pushed to again.
    Arena(Arena&& other) noexcept
        : chunks_(std::exchange(other.chunks_, {})), len_(std::exchange(other.len_, 0)),
          free_(std::exchange(other.free_, {})), taken_(std::exchange(other.taken_, 0)),
          taken_log_(std::exchange(other.taken_log_, {})) {}
    Arena& operator=(Arena&& other) noexcept {
        if (this != &other) {
            chunks_ = std::exchange(other.chunks_, {});
            len_ = std::exchange(other.len_, 0);
            free_ = std::exchange(other.free_, {});
            taken_ = std::exchange(other.taken_, 0);
            taken_log_ = std::exchange(other.taken_log_, {});
        }
        return *this;
    }
};

}  // namespace norve::topo
