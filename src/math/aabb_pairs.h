// math/aabb_pairs.h
#pragma once
#include <cstddef>
#include <compare>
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

// Two boxes from lists of groups: box i of group a of the first lists, box j of group b of the
// second.
struct GroupBoxPair {
    std::size_t a = 0, i = 0, b = 0, j = 0;
    friend auto operator<=>(const GroupBoxPair&, const GroupBoxPair&) = default;
};

// Every (a, i, b, j) with a ≠ b whose boxes `first[a][i]` and `second[b][j]` intersect, ordered
// by a, then b, then i, then j: what `intersecting_pairs(first[a], second[b])` gives over every
// a ≠ b in that order, found by one sweep over all the boxes instead of one per pair of groups.
std::vector<GroupBoxPair> intersecting_pairs_across_groups(std::span<const std::vector<Aabb>> first,
                                                           std::span<const std::vector<Aabb>> second);

}  // namespace norve::math
