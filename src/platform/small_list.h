// platform/small_list.h
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/fault.h"

namespace norve::platform {

// A list that keeps up to N values inside itself and takes one heap block only past that, with
// the operations of a std::vector that the model's records and indices use. Made for lists that
// almost always hold a few entries (the incidence lists of a model, a face's one loop, a loop's
// coedges), where a std::vector would cost a heap block, and its growth several more, per list.
//
// The list itself is the in-place room and one 32-bit word (the count, with its top bit set when
// the values are on the heap), aligned as T: a heap block keeps its own capacity in front of the
// values, and the pointer to it lives in the in-place room. Values must move without throwing;
// a copy that throws leaves the list as it was.
template <class T, std::uint32_t N>
class SmallList {
    static_assert(N > 0);
    static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T> &&
                  std::is_nothrow_destructible_v<T>);

    static constexpr std::uint32_t kOnHeap = 0x8000'0000u;
    static constexpr std::size_t kMaxSize = kOnHeap - 1;
    static constexpr std::size_t kRoom = std::max(std::size_t{N} * sizeof(T), sizeof(std::byte*));
    // A heap block: its capacity, padded to T's alignment, then the values.
    static constexpr std::size_t kHead = std::max(sizeof(std::uint32_t), alignof(T));
    static constexpr bool kOverAligned = alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;

public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<T*>;
    using const_reverse_iterator = std::reverse_iterator<const T*>;

    SmallList() noexcept {}
    SmallList(std::initializer_list<T> items) { copy_from(items.begin(), items.size()); }
    explicit SmallList(std::span<const T> items) { copy_from(items.data(), items.size()); }
    // The values of a vector, in a list with room for exactly them (the records' builders
    // assemble their lists as vectors).
    SmallList(const std::vector<T>& items) { copy_from(items.data(), items.size()); }  // NOLINT: a list stands in for a vector
    SmallList(std::vector<T>&& items) {                                              // NOLINT
        reserve(items.size());
        for (T& item : items) emplace_back(std::move(item));
    }
    template <std::input_iterator It>
    SmallList(It first, It last) {
        try {
            for (; first != last; ++first) emplace_back(*first);
        } catch (...) {
            release();  // no destructor runs for a constructor that throws
            throw;
        }
    }
    SmallList(const SmallList& other) { copy_from(other.data(), other.size()); }
    SmallList(SmallList&& other) noexcept { take(other); }
    SmallList& operator=(const SmallList& other) {
        if (this != &other) *this = SmallList(other);
        return *this;
    }
    SmallList& operator=(SmallList&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~SmallList() { release(); }

    std::size_t size() const { return size_ & ~kOnHeap; }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const { return on_heap() ? block_capacity(block()) : N; }
    T* data() {
        T* values = on_heap() ? slots_of(block()) : room();
        return size() == 0 ? values : std::launder(values);
    }
    const T* data() const { return const_cast<SmallList*>(this)->data(); }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& at(std::size_t i) {
        if (i >= size()) throw std::out_of_range("a small list's index is past its end");
        return data()[i];
    }
    const T& at(std::size_t i) const { return const_cast<SmallList*>(this)->at(i); }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size() - 1]; }
    const T& back() const { return data()[size() - 1]; }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    // As std::vector, `args` may refer to one of the list's own values: the new value is made
    // before growth moves the others.
    template <class... A>
    T& emplace_back(A&&... args) {
        const std::size_t n = size();
        if (n < capacity()) {
            std::construct_at((on_heap() ? slots_of(block()) : room()) + n, std::forward<A>(args)...);
            ++size_;
            return data()[n];
        }
        if (n >= kMaxSize) throw InternalFault("a small list holds fewer than 2^31 values");
        std::byte* grown = allocate(std::min(kMaxSize, std::max(2 * capacity(), n + 1)));
        try {
            std::construct_at(slots_of(grown) + n, std::forward<A>(args)...);
        } catch (...) {
            deallocate(grown);
            throw;
        }
        move_into(grown);
        ++size_;
        return data()[n];
    }
    // Inserts before `at` and returns the new value's place.
    template <class... A>
    T* emplace(const T* at, A&&... args) {
        const std::size_t i = static_cast<std::size_t>(at - data());
        emplace_back(std::forward<A>(args)...);
        std::rotate(data() + i, end() - 1, end());
        return data() + i;
    }
    T* insert(const T* at, const T& value) { return emplace(at, value); }
    T* insert(const T* at, T&& value) { return emplace(at, std::move(value)); }
    template <std::input_iterator It>
    T* insert(const T* at, It first, It last) {
        const std::size_t i = static_cast<std::size_t>(at - data());
        const std::size_t n = size();
        try {
            for (; first != last; ++first) emplace_back(*first);
        } catch (...) {
            while (size() > n) pop_back();
            throw;
        }
        std::rotate(data() + i, data() + n, end());
        return data() + i;
    }
    T* erase(const T* at) { return erase(at, at + 1); }
    T* erase(const T* first, const T* last) {
        T* from = data() + (first - data());
        const std::size_t gone = static_cast<std::size_t>(last - first);
        if (gone == 0) return from;  // no value moves onto itself
        std::move(from + gone, end(), from);
        for (std::size_t k = 0; k < gone; ++k) pop_back();
        return from;
    }
    // Replaces the values with those of [first, last); a copy that throws leaves the list as it was.
    template <std::input_iterator It>
    void assign(It first, It last) {
        *this = SmallList(first, last);
    }
    void pop_back() {
        std::destroy_at(data() + size() - 1);
        --size_;
    }
    // Room for at least `n` values; no value moves unless the list grows.
    void reserve(std::size_t n) {
        if (n <= capacity()) return;
        if (n > kMaxSize) throw InternalFault("a small list holds fewer than 2^31 values");
        move_into(allocate(n));
    }
    void resize(std::size_t n) {
        while (size() > n) pop_back();
        reserve(n);
        while (size() < n) emplace_back();
    }
    // Empties the list and gives back any heap storage.
    void clear() noexcept {
        release();
        size_ = 0;
    }

    operator std::span<const T>() const { return {data(), size()}; }  // NOLINT: a list is a view of its values
    explicit operator std::vector<T>() const { return {begin(), end()}; }

    friend bool operator==(const SmallList& a, const SmallList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const SmallList& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool on_heap() const { return (size_ & kOnHeap) != 0; }

    std::byte* block() const {
        std::byte* b = nullptr;
        std::memcpy(&b, room_, sizeof b);
        return b;
    }
    static std::uint32_t block_capacity(const std::byte* b) {
        std::uint32_t c = 0;
        std::memcpy(&c, b, sizeof c);
        return c;
    }
    // Where values go: the in-place room or a block's, as raw storage (no value need live there).
    T* room() { return reinterpret_cast<T*>(room_); }
    static T* slots_of(std::byte* b) { return reinterpret_cast<T*>(b + kHead); }
    static std::size_t block_bytes(std::size_t capacity) { return kHead + capacity * sizeof(T); }

    static std::byte* allocate(std::size_t capacity) {
        void* raw = kOverAligned ? ::operator new(block_bytes(capacity), std::align_val_t{alignof(T)})
                                 : ::operator new(block_bytes(capacity));
        auto* b = static_cast<std::byte*>(raw);
        const auto c = static_cast<std::uint32_t>(capacity);
        std::memcpy(b, &c, sizeof c);
        return b;
    }
    static void deallocate(std::byte* b) {
        // Unsized: clang 16 declares sized deallocation only under -fsized-deallocation.
        if constexpr (kOverAligned) ::operator delete(b, std::align_val_t{alignof(T)});
        else ::operator delete(b);
    }

    // Moves the values into `to` (a fresh block), frees the old storage and keeps `to`.
    void move_into(std::byte* to) noexcept {
        const std::size_t n = size();
        std::uninitialized_move_n(data(), n, slots_of(to));
        std::destroy_n(data(), n);
        if (on_heap()) deallocate(block());
        std::memcpy(room_, &to, sizeof to);
        size_ = static_cast<std::uint32_t>(n) | kOnHeap;
    }

    // Fills an empty list with copies of `count` values, in a block sized exactly past N.
    void copy_from(const T* items, std::size_t count) {
        if (count > kMaxSize) throw InternalFault("a small list holds fewer than 2^31 values");
        if (count <= N) {
            std::uninitialized_copy_n(items, count, room());
            size_ = static_cast<std::uint32_t>(count);
            return;
        }
        std::byte* b = allocate(count);
        try {
            std::uninitialized_copy_n(items, count, slots_of(b));
        } catch (...) {
            deallocate(b);
            throw;
        }
        std::memcpy(room_, &b, sizeof b);
        size_ = static_cast<std::uint32_t>(count) | kOnHeap;
    }

    void take(SmallList& other) noexcept {
        if (other.on_heap()) {
            std::memcpy(room_, other.room_, sizeof(std::byte*));
        } else {
            std::uninitialized_move_n(other.data(), other.size(), room());
            std::destroy_n(other.data(), other.size());
        }
        size_ = other.size_;
        other.size_ = 0;
    }

    // Destroys the values and frees the block; the count is the caller's to reset.
    void release() noexcept {
        std::destroy_n(data(), size());
        if (on_heap()) deallocate(block());
    }

    alignas(T) std::byte room_[kRoom];
    std::uint32_t size_ = 0;  // the count, with kOnHeap set when the values are in a heap block
};

}  // namespace norve::platform
