// platform/small_list.h
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/fault.h"

namespace norve::platform {

// A list of trivially copyable values that keeps up to N of them inside itself and takes heap
// storage only past that. Made for lists that almost always hold one to three entries (the
// incidence lists of a model), where a std::vector would cost a heap block, and its growth
// several more, per list.
template <class T, std::uint32_t N>
class SmallList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(N > 0);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    SmallList() noexcept {}
    SmallList(std::initializer_list<T> items) { assign(items.begin(), items.size()); }
    explicit SmallList(std::span<const T> items) { assign(items.data(), items.size()); }
    SmallList(const SmallList& other) { assign(other.data(), other.size_); }
    SmallList(SmallList&& other) noexcept { take(other); }
    SmallList& operator=(const SmallList& other) {
        if (this != &other) {
            clear();
            assign(other.data(), other.size_);
        }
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

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return on_heap() ? storage_.heap : storage_.items; }
    const T* data() const { return on_heap() ? storage_.heap : storage_.items; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    void push_back(const T& value) {
        // A copy first: `value` may be one of the list's own values, which growing moves or frees.
        const T copy = value;
        if (size_ == capacity_) grow();
        std::construct_at(data() + size_, copy);
        ++size_;
    }
    void pop_back() { --size_; }
    // Empties the list and gives back any heap storage.
    void clear() {
        release();
        size_ = 0;
        capacity_ = N;
    }

    operator std::span<const T>() const { return {data(), size_}; }  // NOLINT: a list is a view of its values

    friend bool operator==(const SmallList& a, const SmallList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const SmallList& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool on_heap() const { return capacity_ > N; }

    void assign(const T* items, std::size_t count) {
        if (count > std::numeric_limits<std::uint32_t>::max() / 2)
            throw InternalFault("a small list holds fewer than 2^31 values");
        if (count > N) {
            storage_.heap = std::allocator<T>().allocate(count);
            capacity_ = static_cast<std::uint32_t>(count);
        }
        if (count > 0) std::memcpy(static_cast<void*>(data()), items, count * sizeof(T));
        size_ = static_cast<std::uint32_t>(count);
    }

    void take(SmallList& other) {
        size_ = other.size_;
        capacity_ = other.capacity_;
        if (other.on_heap()) storage_.heap = other.storage_.heap;
        else if (size_ > 0) std::memcpy(static_cast<void*>(storage_.items), other.storage_.items, size_ * sizeof(T));
        other.size_ = 0;
        other.capacity_ = N;
    }

    void release() {
        if (on_heap()) std::allocator<T>().deallocate(storage_.heap, capacity_);
    }

    void grow() {
        if (capacity_ > std::numeric_limits<std::uint32_t>::max() / 2)
            throw InternalFault("a small list holds fewer than 2^31 values");
        const std::uint32_t capacity = capacity_ * 2;
        T* heap = std::allocator<T>().allocate(capacity);
        std::memcpy(static_cast<void*>(heap), data(), size_ * sizeof(T));
        release();
        storage_.heap = heap;
        capacity_ = capacity;
    }

    union Storage {
        Storage() {}
        T items[N];
        T* heap;
    } storage_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = N;
};

}  // namespace norve::platform
