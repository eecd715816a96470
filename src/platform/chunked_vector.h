// platform/chunked_vector.h
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace norve::platform {

// A growable sequence kept in fixed chunks of 1024 values: growing never moves what is stored
// (no copy of everything, no second block while it copies) and leaves at most one chunk of
// spare room, where a doubling vector may hold twice what it needs. Values past the size inside
// the last chunk are kept default-constructed.
template <class T>
class ChunkedVector {
public:
    static constexpr std::size_t kChunk = 1024;

    ChunkedVector() = default;
    ChunkedVector(const ChunkedVector& other) : size_(other.size_) {
        chunks_.reserve(other.chunks_.size());
        for (const auto& c : other.chunks_) {
            auto copy = std::make_unique<T[]>(kChunk);
            std::copy(c.get(), c.get() + kChunk, copy.get());
            chunks_.push_back(std::move(copy));
        }
    }
    ChunkedVector(ChunkedVector&&) noexcept = default;
    ChunkedVector& operator=(const ChunkedVector& other) {
        if (this != &other) *this = ChunkedVector(other);
        return *this;
    }
    ChunkedVector& operator=(ChunkedVector&&) noexcept = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
    const T& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }

    T& emplace_back() {
        if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<T[]>(kChunk));
        return (*this)[size_++];
    }

    // Grows with default values or drops the values past `n`.
    void resize(std::size_t n) {
        if (n < size_) {
            for (std::size_t i = n; i < size_; ++i) (*this)[i] = T();
            chunks_.resize((n + kChunk - 1) / kChunk);
        } else {
            while (chunks_.size() * kChunk < n) chunks_.push_back(std::make_unique<T[]>(kChunk));
        }
        size_ = n;
    }

    friend bool operator==(const ChunkedVector& a, const ChunkedVector& b) {
        if (a.size_ != b.size_) return false;
        for (std::size_t i = 0; i < a.size_; ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace norve::platform
