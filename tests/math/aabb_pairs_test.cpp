/*
 * Checks the box-pair search against a plain double loop over the same boxes. Seeded random boxes
 * go through both, and the two lists must be equal element by element, so order counts as well as
 * content. A hand-made set then pins touching, NaN, infinite and empty input.
 */
#include "math/aabb_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;

Aabb cube(double x, double y, double z, double side) { return {{x, y, z}, {x + side, y + side, z + side}}; }

// Boxes scattered by a fixed linear congruential sequence, some of them flat on one axis.
std::vector<Aabb> scattered(std::size_t n, std::uint64_t seed) {
    std::uint64_t state = seed;
    const auto next = [&state] {
        // The arithmetic wraps modulo 2^64; dropping 11 bits leaves 53, which a double holds
        // exactly, so each draw lies in [0, 1).
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
    };
    std::vector<Aabb> boxes;
    for (std::size_t i = 0; i < n; ++i) {
        const platform::Vec3 lo{10 * next(), 10 * next(), i % 3 == 0 ? 0.0 : 10 * next()};
        boxes.push_back({lo, {lo.x + next(), lo.y + 2 * next(), i % 3 == 0 ? 0.0 : lo.z + next()}});
    }
    return boxes;
}

// A null b means a against itself: j then starts at i + 1, so a pair appears once, smaller index
// first, and no box meets itself. With b given, j covers the whole second list.
std::vector<BoxPair> every_pair(const std::vector<Aabb>& a, const std::vector<Aabb>* b) {
    std::vector<BoxPair> out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::vector<Aabb>& other = b ? *b : a;
        for (std::size_t j = b ? 0 : i + 1; j < other.size(); ++j)
            if (a[i].intersects(other[j])) out.push_back({i, j});
    }
    return out;
}

TEST(IntersectingPairs, AgreeWithEveryPairTested) {
    for (const std::uint64_t seed : {1u, 7u, 42u}) {
        const std::vector<Aabb> a = scattered(300, seed), b = scattered(200, seed + 100);
        EXPECT_EQ(intersecting_pairs(a), every_pair(a, nullptr)) << seed;
        EXPECT_EQ(intersecting_pairs(a, b), every_pair(a, &b)) << seed;
    }
}

TEST(IntersectingPairs, TouchingMeetsNaNNeverDoesInfiniteReachesAll) {
    const Aabb whole{{-platform::kInf, -platform::kInf, -platform::kInf}, {platform::kInf, platform::kInf, platform::kInf}};
    const std::vector<Aabb> boxes = {cube(0, 0, 0, 1), cube(1, 0, 0, 1), {{kNaN, 0, 0}, {1, 1, 1}},
                                     cube(5, 5, 5, 1), whole};
    // Boxes 0 and 1 share the face x = 1. Box 2 has the NaN and appears nowhere, not even with the
    // infinite box 4.
    const std::vector<BoxPair> expected = {{0, 1}, {0, 4}, {1, 4}, {3, 4}};
    EXPECT_EQ(intersecting_pairs(boxes), expected);
    EXPECT_TRUE(intersecting_pairs(std::vector<Aabb>{}).empty());
    // Across two lists the first position is always in the first list.
    const std::vector<Aabb> left = {cube(5, 5, 5, 1)}, right = {cube(0, 0, 0, 1), cube(5.5, 5.5, 5.5, 1)};
    EXPECT_EQ(intersecting_pairs(left, right), (std::vector<BoxPair>{{0, 1}}));
    EXPECT_EQ(intersecting_pairs(right, left), (std::vector<BoxPair>{{1, 0}}));
}

}  // namespace
}  // namespace norve::math
