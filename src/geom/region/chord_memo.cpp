// geom/region/chord_memo.cpp
#include "geom/region/chord_memo.h"

#include <bit>
#include <cmath>
#include <functional>

namespace norve::geom::region {

namespace {

thread_local ChordMemo* open_memo = nullptr;

}  // namespace

ChordMemo::Scope::Scope() {
    if (open_memo != nullptr) return;
    own_ = std::make_unique<ChordMemo>();
    open_memo = own_.get();
}

ChordMemo::Scope::~Scope() {
    if (own_ != nullptr) open_memo = nullptr;
}

ChordMemo* ChordMemo::current() { return open_memo; }

std::size_t ChordMemo::KeyHash::operator()(const Key& key) const {
    const std::hash<std::uint64_t> h;
    std::size_t seed = h(key.t0);
    for (const std::uint64_t part : {key.t1, (std::uint64_t{key.count} << 1) | std::uint64_t{key.reversed}})
        seed ^= h(part) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    return seed;
}

std::span<const CosSin> ChordMemo::table(const Piece& piece, std::uint32_t count) {
    const Key key{std::bit_cast<std::uint64_t>(piece.t0), std::bit_cast<std::uint64_t>(piece.t1), count,
                  piece.reversed};
    if (const auto at = tables_.find(key); at != tables_.end()) return at->second;
    const std::size_t size = static_cast<std::size_t>(count) + 1;
    if (size + kTableOverhead > kMostSamples - samples_) return {};
    // The same range run the other way, if chorded: its sample count − k is often at this one's
    // k with the same parameter bits (1 − k/n and (n − k)/n are not always equal), and then has
    // the same cosine and sine.
    Piece other = piece;
    other.reversed = !piece.reversed;
    const auto mirror = tables_.find(Key{key.t0, key.t1, count, other.reversed});
    const std::vector<CosSin>* mirrored = mirror != tables_.end() ? &mirror->second : nullptr;
    std::vector<CosSin> values;
    values.reserve(size);
    for (std::uint32_t k = 0;; ++k) {
        const double t = piece.sample_parameter(k, count);
        if (mirrored != nullptr && std::bit_cast<std::uint64_t>(other.sample_parameter(count - k, count)) ==
                                       std::bit_cast<std::uint64_t>(t)) {
            values.push_back((*mirrored)[count - k]);
        } else {
            values.push_back({std::cos(t), std::sin(t)});
            ++evaluated_;
        }
        if (k == count) break;  // count may be the largest u32
    }
    samples_ += size + kTableOverhead;
    return tables_.emplace(key, std::move(values)).first->second;
}

}  // namespace norve::geom::region
