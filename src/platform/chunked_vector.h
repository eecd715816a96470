// platform/chunked_vector.h
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace norve::platform {

// A growable sequence kept in chunks that never move: growing copies nothing stored and needs no
// second block while it copies. Chunks double from 16 values to 1024 and stay at 1024, so a
// short table costs what it holds (a model of a few entities does not pay for a thousand) and a
// long one leaves at most one chunk of spare room, where a doubling vector may hold twice what it
// needs. Values past the size inside the last chunk are kept default-constructed.
template <class T>
class ChunkedVector {
public:
    static constexpr std::size_t kFirstChunk = 16;
    static constexpr std::size_t kChunk = 1024;  // the largest chunk

    ChunkedVector() = default;
    // Copies the values held, [0, size), into chunks of the same lengths.
    ChunkedVector(const ChunkedVector& other) : size_(other.size_) {
        chunks_.reserve(other.chunks_.size());
        for (std::size_t c = 0; c < other.chunks_.size(); ++c) {
            auto copy = std::make_unique<T[]>(chunk_size(c));
            const std::size_t start = chunk_start(c);
            const std::size_t held = std::min(chunk_size(c), size_ - std::min(size_, start));
            std::copy(other.chunks_[c].get(), other.chunks_[c].get() + held, copy.get());
            chunks_.push_back(std::move(copy));
        }
    }
    // A moved-from table is empty.
    ChunkedVector(ChunkedVector&& other) noexcept
        : chunks_(std::exchange(other.chunks_, {})), size_(std::exchange(other.size_, 0)) {}
    ChunkedVector& operator=(const ChunkedVector& other) {
        if (this != &other) *this = ChunkedVector(other);
        return *this;
    }
    ChunkedVector& operator=(ChunkedVector&& other) noexcept {
        if (this != &other) {
            chunks_ = std::exchange(other.chunks_, {});
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) {
        const auto [c, at] = locate(i);
        return chunks_[c][at];
    }
    const T& operator[](std::size_t i) const {
        const auto [c, at] = locate(i);
        return chunks_[c][at];
    }

    T& emplace_back() {
        if (size_ == capacity()) add_chunk();
        return (*this)[size_++];
    }

    // Grows with default values or drops the values past `n`.
    void resize(std::size_t n) {
        if (n < size_) {
            for (std::size_t i = n; i < size_; ++i) (*this)[i] = T();
            chunks_.resize(n == 0 ? 0 : locate(n - 1).first + 1);
        } else {
            while (capacity() < n) add_chunk();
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
    // Chunks 0 .. kGrowing - 1 double from kFirstChunk; the rest are kChunk long.
    static constexpr std::size_t kGrowing = std::countr_zero(kChunk / kFirstChunk) + 1;
    static constexpr std::size_t kGrownStart = kFirstChunk * ((std::size_t{1} << kGrowing) - 1);

    static constexpr std::size_t chunk_size(std::size_t c) { return c < kGrowing ? kFirstChunk << c : kChunk; }
    // The index of chunk c's first value, which is also the room of the chunks before it.
    static constexpr std::size_t chunk_start(std::size_t c) {
        return c < kGrowing ? kFirstChunk * ((std::size_t{1} << c) - 1) : kGrownStart + (c - kGrowing) * kChunk;
    }
    // The chunk holding index i and the place inside it.
    static constexpr std::pair<std::size_t, std::size_t> locate(std::size_t i) {
        if (i < kGrownStart) {
            const std::size_t c = static_cast<std::size_t>(std::bit_width(i / kFirstChunk + 1)) - 1;
            return {c, i - chunk_start(c)};
        }
        const std::size_t past = i - kGrownStart;
        return {kGrowing + past / kChunk, past % kChunk};
    }

    std::size_t capacity() const { return chunk_start(chunks_.size()); }
    void add_chunk() { chunks_.push_back(std::make_unique<T[]>(chunk_size(chunks_.size()))); }

    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace norve::platform
