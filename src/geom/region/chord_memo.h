// geom/region/chord_memo.h
#pragma once
#include "geom/region/piece.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace norve::geom::region {

// The cosine and sine of one sample parameter.
struct CosSin {
    double cs = 0.0;
    double sn = 0.0;
};

// The cosines and sines at the chord parameters of circle pieces, kept while a scope is open on
// this thread. A circle's samples depend on its frame and radius only through `point_from`, so
// pieces of any circles that share a range, a count and a direction share one table: an operation
// that chords a grid of equal holes, each as a hole and as the disc inside it, evaluates them once.
// The tables hold the bits the direct evaluation gives, so chording with or without a memo is the
// same. A memo is one thread's own; other threads chord without it. It is per-thread state on
// purpose (like the kept point buffers of point_buffers.h, which hold no values at all): it holds
// only values equal to direct evaluation, so no result depends on it, while passing it explicitly would thread a pointer through every layer between
// an operation and its chords, where a missed path would silently lose the sharing.
class ChordMemo {
public:
    // Opens a memo on this thread for the scope's lifetime, or shares the one already open there.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::unique_ptr<ChordMemo> own_;  // null when an outer scope's memo is shared
    };

    // The memo open on this thread, or null.
    static ChordMemo* current();

    // cos t and sin t at `piece.sample_parameter(k, count)` for k = 0 ..= count, computed on the
    // first ask for the piece's range bits, count and direction (taken from the range's table of
    // the other direction wherever the parameter bits agree). Empty once the memo holds its
    // most samples (`kMostSamples`, each table charged `kTableOverhead` more): the caller
    // evaluates such a piece itself.
    std::span<const CosSin> table(const Piece& piece, std::uint32_t count);
    // How many tables were computed, and how many cosine and sine pairs were evaluated for them
    // (a table of a range already chorded the other way copies the samples of equal parameter).
    std::size_t tables() const { return tables_.size(); }
    std::size_t evaluated() const { return evaluated_; }

    // What a table costs besides its samples, in samples (16 bytes each): its map node and its
    // vector's block, about 96 bytes.
    static constexpr std::size_t kTableOverhead = 6;
    // About 32 MB of tables, each charged its samples and `kTableOverhead`; an operation chording
    // more keeps what it has.
    static constexpr std::size_t kMostSamples = std::size_t{1} << 21;

private:
    struct Key {
        std::uint64_t t0 = 0, t1 = 0;
        std::uint32_t count = 0;
        bool reversed = false;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    std::unordered_map<Key, std::vector<CosSin>, KeyHash> tables_;
    std::size_t samples_ = 0;
    std::size_t evaluated_ = 0;
};

}  // namespace norve::geom::region
