// platform/node_pool.h
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace norve::platform {

// Equal-sized slots carved from a few growing blocks, for the nodes of one node-based container:
// a map of n entries takes about log2(n) blocks from the heap instead of n nodes. A freed slot
// is reused by the next node; the blocks go back only when the pool does. A pool made without a
// size takes the size of the first slot asked of it through `serves`.
class NodePool {
public:
    NodePool() = default;
    explicit NodePool(std::size_t slot_size) : slot_(slot_bytes(slot_size)) {}
    ~NodePool() {
        while (blocks_) {
            Block* next = blocks_->next;
            ::operator delete(static_cast<void*>(blocks_));
            blocks_ = next;
        }
    }
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // The bytes a slot holds: the size asked for, rounded up to the strictest fundamental alignment.
    std::size_t slot_size() const { return slot_; }
    // Whether slots hold objects of `bytes`; a pool still without a size takes that one.
    bool serves(std::size_t bytes) {
        if (slot_ == 0) slot_ = slot_bytes(bytes);
        return slot_ == slot_bytes(bytes);
    }
    // Whether slots hold objects of `bytes`, leaving a pool without a size as it is.
    bool holds(std::size_t bytes) const { return slot_ != 0 && slot_ == slot_bytes(bytes); }
    static std::size_t rounded(std::size_t bytes) {
        constexpr std::size_t a = alignof(std::max_align_t);
        return (bytes + a - 1) / a * a;
    }

    void* take() {
        if (free_) {
            Free* slot = free_;
            free_ = slot->next;
            return slot;
        }
        if (next_ == end_) grow();
        std::byte* slot = next_;
        next_ += slot_;
        return slot;
    }
    void give(void* slot) noexcept { free_ = ::new (slot) Free{free_}; }

private:
    struct Free {
        Free* next;
    };
    struct Block {
        Block* next;
    };
    static constexpr std::size_t kFirstSlots = 4, kMostSlots = 256;

    static std::size_t slot_bytes(std::size_t bytes) { return rounded(std::max(bytes, sizeof(Free))); }

    void grow() {
        const std::size_t count = count_ == 0 ? kFirstSlots : std::min(2 * count_, kMostSlots);
        const std::size_t header = rounded(sizeof(Block));
        auto* block = static_cast<Block*>(::operator new(header + count * slot_));
        block->next = blocks_;
        blocks_ = block;
        count_ = count;
        next_ = reinterpret_cast<std::byte*>(block) + header;
        end_ = next_ + count * slot_;
    }

    std::size_t slot_ = 0;  // 0 until the first slot's size is known
    std::size_t count_ = 0;  // slots in the newest block
    Block* blocks_ = nullptr;
    Free* free_ = nullptr;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
};

// An allocator whose single objects come from a NodePool of their own size, shared by the
// allocator's copies and rebinds; anything else (arrays, a type of another size) comes from
// operator new. The pool is made with the allocator (its slot size set by the first single
// object), so every copy, even one made before the first node, compares equal and frees what
// the others allocated; a move leaves its source unchanged, as a copy does. A copy of a
// container starts its own pool, and a moved or swapped container takes its pool along (the
// nodes live there).
template <class T>
class PoolAllocator {
public:
    static_assert(alignof(T) <= alignof(std::max_align_t));
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    PoolAllocator() : pool_(std::make_shared<NodePool>()) {}
    PoolAllocator(const PoolAllocator&) noexcept = default;
    PoolAllocator(PoolAllocator&& other) noexcept : pool_(other.pool_) {}
    PoolAllocator& operator=(const PoolAllocator&) noexcept = default;
    PoolAllocator& operator=(PoolAllocator&& other) noexcept {
        pool_ = other.pool_;
        return *this;
    }
    ~PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>& other) noexcept : pool_(other.pool_) {}  // NOLINT: rebinding converts
    PoolAllocator select_on_container_copy_construction() const { return {}; }

    T* allocate(std::size_t n) {
        if (n != 1 || !pool_->serves(sizeof(T))) return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(pool_->take());
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (pooled(n)) pool_->give(p);
        else ::operator delete(static_cast<void*>(p));
    }

    friend bool operator==(const PoolAllocator& a, const PoolAllocator& b) { return a.pool_ == b.pool_; }

private:
    template <class U>
    friend class PoolAllocator;

    // Only what `allocate` took from the pool: the first single object has set its slot size.
    bool pooled(std::size_t n) const { return n == 1 && pool_->holds(sizeof(T)); }

    std::shared_ptr<NodePool> pool_;  // never null
};

}  // namespace norve::platform
