// platform/index_list.h
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>

#include "platform/fault.h"

namespace norve::platform {

// A list of 32-bit indices in one 8-byte word, for lists that almost always hold one index (the
// shells holding a face): a `SmallList` of one index costs 12 bytes, since its room must fit a
// pointer besides its count. Here the word is either empty (all zero), one index in place (the
// half holding a pointer's low bits is 1, the other half the index), or the pointer to a heap
// block (its size and capacity, then the indices), whose low bits are 0 by its alignment. A list
// that reaches the heap stays there until `clear`.
class IndexList {
public:
    IndexList() noexcept = default;
    // A copy of no index or one is in place, whatever the other's storage.
    IndexList(const IndexList& other) {
        const std::size_t n = other.size();
        if (n <= 1) {
            if (n == 1) push_back(other[0]);
            return;
        }
        Block* b = allocate(n);
        b->size = static_cast<std::uint32_t>(other.size());
        std::copy(other.begin(), other.end(), values(b));
        set_block(b);
    }
    IndexList(IndexList&& other) noexcept {
        std::memcpy(word_, other.word_, sizeof word_);
        other.word_[0] = other.word_[1] = 0;
    }
    IndexList& operator=(const IndexList& other) {
        if (!on_heap() && !other.on_heap()) std::memcpy(word_, other.word_, sizeof word_);
        else if (this != &other) *this = IndexList(other);
        return *this;
    }
    IndexList& operator=(IndexList&& other) noexcept {
        if (this != &other) {
            clear();
            std::memcpy(word_, other.word_, sizeof word_);
            other.word_[0] = other.word_[1] = 0;
        }
        return *this;
    }
    ~IndexList() { clear(); }

    std::size_t size() const {
        if (on_heap()) return block()->size;
        return word_[kLow] == kOne ? 1 : 0;
    }
    bool empty() const { return size() == 0; }
    std::uint32_t* data() { return on_heap() ? values(block()) : &word_[kHigh]; }
    const std::uint32_t* data() const { return const_cast<IndexList*>(this)->data(); }
    std::uint32_t* begin() { return data(); }
    std::uint32_t* end() { return data() + size(); }
    const std::uint32_t* begin() const { return data(); }
    const std::uint32_t* end() const { return data() + size(); }
    std::uint32_t operator[](std::size_t i) const { return data()[i]; }
    std::uint32_t back() const { return data()[size() - 1]; }

    void push_back(std::uint32_t index) {
        if (is_empty_word()) {
            word_[kLow] = kOne;
            word_[kHigh] = index;
            return;
        }
        if (on_heap() && block()->size < block()->capacity) {
            values(block())[block()->size++] = index;
            return;
        }
        grow_with(index);
    }
    void pop_back() {
        if (on_heap()) --block()->size;
        else word_[kLow] = word_[kHigh] = 0;
    }
    std::uint32_t* erase(const std::uint32_t* first, const std::uint32_t* last) {
        std::uint32_t* from = data() + (first - data());
        const std::size_t gone = static_cast<std::size_t>(last - first);
        std::copy(from + gone, end(), from);
        for (std::size_t k = 0; k < gone; ++k) pop_back();
        return from;
    }
    // Empties the list and gives back any heap block.
    void clear() noexcept {
        if (on_heap()) ::operator delete(block());
        word_[0] = word_[1] = 0;
    }

    operator std::span<const std::uint32_t>() const { return {data(), size()}; }  // NOLINT: a list is a view of its indices

    friend bool operator==(const IndexList& a, const IndexList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    // Moves the indices to a larger block, then appends `index`.
    void grow_with(std::uint32_t index) {
        const std::size_t n = size();
        if (n >= kMaxSize) throw InternalFault("an index list holds fewer than 2^31 indices");
        Block* grown = allocate(std::max<std::size_t>(4, 2 * n));
        std::copy(begin(), end(), values(grown));
        values(grown)[n] = index;
        grown->size = static_cast<std::uint32_t>(n + 1);
        clear();
        set_block(grown);
    }

    struct Block {
        std::uint32_t size;
        std::uint32_t capacity;
    };
    // The halves of the word holding a pointer's low and high bits.
    static constexpr std::size_t kLow = std::endian::native == std::endian::little ? 0 : 1;
    static constexpr std::size_t kHigh = 1 - kLow;
    static constexpr std::uint32_t kOne = 1;
    static constexpr std::size_t kMaxSize = 0x7fff'ffff;
    static_assert(sizeof(Block*) == 8 && alignof(Block) >= 2);

    bool is_empty_word() const { return word_[0] == 0 && word_[1] == 0; }
    bool on_heap() const { return !is_empty_word() && word_[kLow] != kOne; }
    Block* block() const {
        Block* b = nullptr;
        std::memcpy(&b, word_, sizeof b);
        return b;
    }
    void set_block(Block* b) { std::memcpy(word_, &b, sizeof b); }
    static std::uint32_t* values(Block* b) { return reinterpret_cast<std::uint32_t*>(b + 1); }
    static Block* allocate(std::size_t capacity) {
        auto* b = static_cast<Block*>(::operator new(sizeof(Block) + capacity * sizeof(std::uint32_t)));
        b->size = 0;
        b->capacity = static_cast<std::uint32_t>(capacity);
        return b;
    }

    alignas(8) std::uint32_t word_[2] = {0, 0};
};

}  // namespace norve::platform
