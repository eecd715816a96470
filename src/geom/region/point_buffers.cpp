// geom/region/point_buffers.cpp
#include "geom/region/point_buffers.h"

#include <utility>

namespace norve::geom::region {

namespace {

// Set once the thread's kept buffers are gone: a polygon destroyed later in the thread's exit
// (a static one) frees its points instead.
thread_local bool kept_gone = false;

struct Kept {
    std::vector<std::vector<Vec2>> buffers;  // its room reserved once, so that keeping a buffer never allocates
    std::size_t bytes = 0;
    ~Kept() { kept_gone = true; }
};

thread_local Kept kept;

std::size_t bytes_of(const std::vector<Vec2>& v) { return v.capacity() * sizeof(Vec2); }

}  // namespace

std::vector<Vec2> take_points(std::size_t count) {
    std::vector<Vec2> out;
    if (count < kLeastPoints || kept_gone) {
        out.reserve(count);
        return out;
    }
    if (kept.buffers.capacity() < kKeptBuffers) kept.buffers.reserve(kKeptBuffers);
    std::size_t best = kept.buffers.size();
    for (std::size_t i = 0; i < kept.buffers.size(); ++i) {
        const std::size_t room = kept.buffers[i].capacity();
        if (room >= count && room / 2 <= count && (best == kept.buffers.size() || room < kept.buffers[best].capacity()))
            best = i;
    }
    if (best == kept.buffers.size()) {
        out.reserve(count);
        return out;
    }
    std::swap(kept.buffers[best], kept.buffers.back());
    out = std::move(kept.buffers.back());
    kept.buffers.pop_back();
    kept.bytes -= bytes_of(out);
    return out;
}

void give_points(std::vector<Vec2>&& points) noexcept {
    if (points.capacity() < kLeastPoints || kept_gone) {
        std::vector<Vec2>().swap(points);
        return;
    }
    if (kept.buffers.capacity() < kKeptBuffers) {
        try {
            kept.buffers.reserve(kKeptBuffers);
        } catch (...) {
            std::vector<Vec2>().swap(points);  // no room to keep it: freed as before
            return;
        }
    }
    const std::size_t bytes = bytes_of(points);
    if (kept.buffers.size() >= kKeptBuffers || kept.bytes + bytes > kKeptBytes) {
        std::vector<Vec2>().swap(points);
        return;
    }
    points.clear();
    kept.buffers.push_back(std::move(points));  // within the reserved room: no allocation
    kept.bytes += bytes;
}

std::size_t kept_point_buffers() { return kept_gone ? 0 : kept.buffers.size(); }
std::size_t kept_point_bytes() { return kept_gone ? 0 : kept.bytes; }

}  // namespace norve::geom::region
