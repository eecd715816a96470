#include "math/boxes/aabb_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "math/control.h"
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

// Box sets a tree splits badly or not at all: a grid of unit cubes touching along rows, columns
// and layers, the grid's faces as flat boxes, one box many times over, and boxes reaching to
// infinity on one side along the grid. Both forms find exactly the pairs every pair tested finds.
TEST(IntersectingPairs, AgreeWithEveryPairTestedOnGridsAndRepeats) {
    std::vector<std::vector<Aabb>> cases(4);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            cases[0].push_back(cube(i, j, (i + j) % 2, 1));
            const double x = i, y = j;
            cases[1].push_back({{x, y, 0}, {x + 1, y + 1, 0}});
            cases[1].push_back({{x, y, 0}, {x, y + 1, 1}});
            cases[1].push_back({{x, y, 1}, {x + 1, y, 1}});
            cases[3].push_back({{x, y, -platform::kInf}, {x + 1, y + 1, 0}});
        }
    cases[2].assign(60, cube(0, 0, 0, 1));
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::vector<Aabb>& a = cases[c];
        const std::vector<Aabb> b(a.begin() + std::ptrdiff_t(a.size() / 3), a.end());
        EXPECT_EQ(intersecting_pairs(a), every_pair(a, nullptr)) << "case " << c;
        EXPECT_EQ(intersecting_pairs(a, b), every_pair(a, &b)) << "case " << c;
    }
}

TEST(IntersectingPairs, TouchingMeetsNaNNeverDoesInfiniteReachesAll) {
    const Aabb whole{{-platform::kInf, -platform::kInf, -platform::kInf}, {platform::kInf, platform::kInf, platform::kInf}};
    const std::vector<Aabb> boxes = {cube(0, 0, 0, 1), cube(1, 0, 0, 1), {{kNaN, 0, 0}, {1, 1, 1}},
                                     cube(5, 5, 5, 1), whole};
    const std::vector<BoxPair> expected = {{0, 1}, {0, 4}, {1, 4}, {3, 4}};
    EXPECT_EQ(intersecting_pairs(boxes), expected);
    EXPECT_TRUE(intersecting_pairs(std::vector<Aabb>{}).empty());
    // Across two lists the first position is always in the first list.
    const std::vector<Aabb> left = {cube(5, 5, 5, 1)}, right = {cube(0, 0, 0, 1), cube(5.5, 5.5, 5.5, 1)};
    EXPECT_EQ(intersecting_pairs(left, right), (std::vector<BoxPair>{{0, 1}}));
    EXPECT_EQ(intersecting_pairs(right, left), (std::vector<BoxPair>{{1, 0}}));
}

// Every (a, i, b, j), a ≠ b, group pair by group pair in order.
std::vector<GroupBoxPair> every_group_pair(const std::vector<std::vector<Aabb>>& first,
                                           const std::vector<std::vector<Aabb>>& second) {
    std::vector<GroupBoxPair> out;
    for (std::size_t a = 0; a < first.size(); ++a)
        for (std::size_t b = 0; b < second.size(); ++b)
            if (a != b)
                for (std::size_t i = 0; i < first[a].size(); ++i)
                    for (std::size_t j = 0; j < second[b].size(); ++j)
                        if (first[a][i].intersects(second[b][j])) out.push_back({a, i, b, j});
    return out;
}

// Scattered boxes cut into groups of uneven sizes, an empty group among them.
std::vector<std::vector<Aabb>> grouped(std::size_t n, std::uint64_t seed) {
    const std::vector<Aabb> boxes = scattered(n, seed);
    std::vector<std::vector<Aabb>> out(1);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        if (k % 7 == 3 || k % 11 == 0) out.emplace_back();
        if (k == 20) out.emplace_back();
        out.back().push_back(boxes[k]);
    }
    return out;
}

TEST(IntersectingPairs, AcrossGroupsAgreeWithEveryPairOfGroupsTested) {
    for (const std::uint64_t seed : {3u, 9u, 27u}) {
        std::vector<std::vector<Aabb>> a = grouped(250, seed), b = grouped(180, seed + 50);
        a[1].push_back({{kNaN, 0, 0}, {1, 1, 1}});  // meets nothing
        a[2].push_back({{-platform::kInf, -platform::kInf, -platform::kInf},
                        {platform::kInf, platform::kInf, platform::kInf}});  // meets every other group's boxes
        const std::vector<GroupBoxPair> across = intersecting_pairs_across_groups(a, b);
        EXPECT_FALSE(across.empty()) << seed;
        EXPECT_EQ(across, every_group_pair(a, b)) << seed;
        // One list of groups against itself: both orders of each pair of groups, none within a group.
        EXPECT_EQ(intersecting_pairs_across_groups(a, a), every_group_pair(a, a)) << seed;
    }
    EXPECT_TRUE(intersecting_pairs_across_groups({}, {}).empty());
}

// One group of nested boxes, each meeting all the others, and a small box of another group inside
// them all: only the cross pairs come out, whatever the one group's own overlaps.
TEST(IntersectingPairs, AcrossGroupsPassOverOneGroupsOwnOverlaps) {
    std::vector<std::vector<Aabb>> groups(2);
    for (int k = 0; k < 400; ++k) {
        const double r = 1.0 + k * 1e-3;
        groups[0].push_back({{-r, -r, 0}, {r, r, 10}});
    }
    groups[1].push_back({{0.25, 0.25, 5}, {0.5, 0.5, 6}});
    const std::vector<GroupBoxPair> pairs = intersecting_pairs_across_groups(groups, groups);
    EXPECT_EQ(pairs.size(), 800u);
    EXPECT_EQ(pairs, every_group_pair(groups, groups));
}

// A row of 2,000 overlapping cubes, each its own group: a metered listing asks the poll every few
// thousand nodes and box tests of its search, gives the unmetered pairs, charges no step,
// and ends at whichever ask stops it with that interruption.
TEST(IntersectingPairs, AMeteredListingAcrossGroupsAsksThePollAsItGoes) {
    std::vector<std::vector<Aabb>> row;
    for (int k = 0; k < 2000; ++k) row.push_back({cube(0.5 * k, 0, 0, 1), cube(0.5 * k + 0.25, 0, 0, 0.5)});
    const std::vector<GroupBoxPair> want = intersecting_pairs_across_groups(row, row);
    std::uint64_t asked = 0, stop_from = 0;
    auto poll = [&] { return stop_from != 0 && ++asked >= stop_from; };
    math::Meter counting(std::nullopt, math::Poll(poll));
    const auto listed = intersecting_pairs_across_groups(row, row, counting);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, want);
    EXPECT_EQ(counting.count(), 0u);
    stop_from = std::numeric_limits<std::uint64_t>::max();
    math::Meter all_asks(std::nullopt, math::Poll(poll));
    ASSERT_TRUE(intersecting_pairs_across_groups(row, row, all_asks));
    const std::uint64_t all = asked;
    // At least one ask per 4,096 tests of the pairs that meet.
    EXPECT_GE(all, want.size() / 4096);
    EXPECT_GE(all, 4u);
    for (std::uint64_t k = 1; k <= all; ++k) {
        asked = 0;
        stop_from = k;
        math::Meter meter(std::nullopt, math::Poll(poll));
        const auto stopped = intersecting_pairs_across_groups(row, row, meter);
        ASSERT_FALSE(stopped) << "stopped at ask " << k;
        EXPECT_EQ(stopped.error(), (math::Interrupted{0, math::StopCause::Poll})) << "stopped at ask " << k;
        EXPECT_EQ(asked, k) << "asked again after the stop at ask " << k;
    }
}

}  // namespace
}  // namespace norve::math
