// math/boxes/aabb_pairs.h
#pragma once
#include <algorithm>
#include <cstddef>
#include <limits>
#include <compare>
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "math/boxes/aabb.h"
#include "math/control.h"

namespace norve::math {

// A pair of positions (i, j) into the caller's lists of boxes.
using BoxPair = std::pair<std::size_t, std::size_t>;

// Every pair i < j of `boxes` that intersect (`Aabb::intersects`, so touching counts and a box
// with a NaN coordinate meets nothing), ascending. A tree over the boxes, whose nodes are opened
// only where their boxes meet: pairwise searches use it to skip the pairs that cannot meet before
// doing any work on them, in about n log n for boxes spread in any number of directions.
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
// a ≠ b in that order, found by one search over all the boxes instead of one per pair of groups.
std::vector<GroupBoxPair> intersecting_pairs_across_groups(std::span<const std::vector<Aabb>> first,
                                                           std::span<const std::vector<Aabb>> second);
// The same, asking `meter`'s poll (uncharged) every few thousand nodes and box tests of its
// search: thousands of operands list their face pairs for seconds. The poll's stop ends it
// as that interruption.
std::expected<std::vector<GroupBoxPair>, Interrupted> intersecting_pairs_across_groups(
    std::span<const std::vector<Aabb>> first, std::span<const std::vector<Aabb>> second, Meter& meter);

namespace detail {

template <class Visit>
void each_meeting_in_slabs(std::span<const Aabb> boxes, std::span<std::size_t> at, int made_by, int depth,
                           const Visit& visit) {
    if (at.size() < 2) return;
    const auto by_low = [&](int axis) {
        std::sort(at.begin(), at.end(), [&](std::size_t p, std::size_t q) { return boxes[p].min[axis] < boxes[q].min[axis]; });
    };
    if (at.size() > 8 && depth < 32)
        for (int axis = 0; axis < 3; ++axis) {
            if (axis == made_by) continue;
            by_low(axis);
            std::vector<std::size_t> starts{0};
            double reach = boxes[at[0]].max[axis];
            for (std::size_t k = 1; k < at.size(); ++k) {
                if (boxes[at[k]].min[axis] > reach) starts.push_back(k);
                reach = std::max(reach, boxes[at[k]].max[axis]);
            }
            if (starts.size() == 1) continue;
            starts.push_back(at.size());
            for (std::size_t s = 0; s + 1 < starts.size(); ++s)
                each_meeting_in_slabs(boxes, at.subspan(starts[s], starts[s + 1] - starts[s]), axis, depth + 1, visit);
            return;
        }
    int axis = 0;
    double widest = -1.0;
    for (int k = 0; k < 3; ++k) {
        double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
        for (const std::size_t p : at) lo = std::min(lo, boxes[p].min[k]), hi = std::max(hi, boxes[p].max[k]);
        if (hi - lo > widest) widest = hi - lo, axis = k;
    }
    by_low(axis);
    for (std::size_t k = 0; k < at.size(); ++k) {
        const double reach = boxes[at[k]].max[axis];
        for (std::size_t l = k + 1; l < at.size() && boxes[at[l]].min[axis] <= reach; ++l)
            if (boxes[at[k]].intersects(boxes[at[l]])) visit(at[k], at[l]);
    }
}

}  // namespace detail

// Calls `visit(i, j)` once for every two of the boxes at positions `at` (which it reorders) that
// intersect, in no set order; the boxes must hold no NaN. They are cut into slabs along an axis
// wherever none reaches across, then each slab along the other axes, so that a grid of clusters
// comes down to its clusters (a sweep along one axis would pair every box of a row with every
// other); a group of boxes no axis cuts is swept along its widest axis. A slab is never cut again
// along the axis that made it, and past 32 cuts deep it is swept whole.
template <class Visit>
void each_meeting_pair(std::span<const Aabb> boxes, std::span<std::size_t> at, const Visit& visit) {
    detail::each_meeting_in_slabs(boxes, at, -1, 0, visit);
}

}  // namespace norve::math
