// math/aabb_pairs.h
#pragma once
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "math/aabb.h"

namespace norve::math {

// A pair of positions (i, j) into the caller's lists of boxes.
using BoxPair = std::pair<std::size_t, std::size_t>;

// Every pair i < j of `boxes` that intersect (`Aabb::intersects`, so touching counts and a box
// with a NaN coordinate meets nothing), ascending. A sweep along the axis where the boxes spread
// most: pairwise searches use it to skip the pairs that cannot meet before doing any work on them.
std::vector<BoxPair> intersecting_pairs(std::span<const Aabb> boxes);

// Every pair (i, j), i a position in `a` and j one in `b`, whose boxes intersect, ascending.
std::vector<BoxPair> intersecting_pairs(std::span<const Aabb> a, std::span<const Aabb> b);

}  // namespace norve::math
