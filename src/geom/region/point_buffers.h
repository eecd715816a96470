// geom/region/point_buffers.h
#pragma once
#include "platform/vec.h"

#include <cstddef>
#include <vector>

namespace norve::geom::region {

using platform::Vec2;

// The point storage of large polygons, kept by each thread when a polygon goes and handed to its
// next large polygon. An operation chords its curved loops into millions of points and frees
// them all at its end; with the heap's default settings the allocator then gives those pages
// back to the system and faults them in again on the next call, a quarter to a half of a
// boolean's time from Python. Kept here, the same pages serve the next call, and the process's
// allocator settings stay the user's. What a thread keeps is bounded
// (`kKeptBytes`); buffers below `kLeastPoints` are left to the allocator, which reuses small
// blocks well. The points a buffer held are never read again: `take_points` hands out an empty
// vector.
inline constexpr std::size_t kLeastPoints = 1024;
inline constexpr std::size_t kKeptBytes = std::size_t{64} << 20;
inline constexpr std::size_t kKeptBuffers = 512;

// An empty vector with room for at least `count` points: a kept buffer when one fits (the
// smallest that holds `count` and no more than twice that), else a new one.
std::vector<Vec2> take_points(std::size_t count);

// Keeps the vector's storage for a later `take_points` on this thread when it is large and the
// thread keeps less than its bound; otherwise the storage is freed. Never throws.
void give_points(std::vector<Vec2>&& points) noexcept;

// The buffers and bytes this thread keeps (for tests).
std::size_t kept_point_buffers();
std::size_t kept_point_bytes();

}  // namespace norve::geom::region
