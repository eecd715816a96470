// tests/platform/node_pool_test.cpp: a map whose nodes come from a pool behaves as a plain
// std::map through inserts, erases, copies, moves and swaps, and the pool reuses what it is given.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/node_pool.h"

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

// A value with heap storage, so that a node freed twice or read after its pool is gone shows up
// under the sanitizers and as a wrong value here.
using Plain = std::map<std::uint32_t, std::string>;
using Pooled = std::map<std::uint32_t, std::string, std::less<std::uint32_t>,
                        PoolAllocator<std::pair<const std::uint32_t, std::string>>>;

Plain plain(const Pooled& m) { return Plain(m.begin(), m.end()); }

std::string text_of(std::uint32_t k) { return "value " + std::to_string(k) + std::string(40, 'x'); }

// Keys in a scrambled order (a multiplicative step modulo a prime), each with its text.
void fill(Pooled& pooled, Plain& reference, std::uint32_t count, std::uint32_t seed) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t k = (seed + i * 7919u) % 1009u;
        pooled.emplace(k, text_of(k));
        reference.emplace(k, text_of(k));
    }
}

TEST(NodePool, MapMatchesThePlainMapThroughEveryChange) {
    for (std::uint32_t count : {0u, 1u, 4u, 5u, 28u, 300u, 1009u}) {
        Pooled pooled;
        Plain reference;
        fill(pooled, reference, count, 11);
        ASSERT_EQ(plain(pooled), reference) << count;
        // Erase every third key, then insert again: freed slots are reused for new nodes.
        std::erase_if(pooled, [](const auto& e) { return e.first % 3 == 0; });
        std::erase_if(reference, [](const auto& e) { return e.first % 3 == 0; });
        ASSERT_EQ(plain(pooled), reference) << count;
        fill(pooled, reference, count / 2, 500);
        ASSERT_EQ(plain(pooled), reference) << count;

        Pooled copy = pooled;  // its own pool
        pooled.clear();
        EXPECT_EQ(plain(copy), reference) << count;
        Pooled moved = std::move(copy);  // takes the pool along
        EXPECT_EQ(plain(moved), reference) << count;
        copy.emplace(1, "again");  // a moved-from map's allocator still names the pool
        EXPECT_EQ(copy.size(), 1u);

        Pooled assigned;
        assigned.emplace(7, "dropped");
        assigned = moved;  // copies into its own pool
        moved.clear();
        EXPECT_EQ(plain(assigned), reference) << count;
        Pooled target;
        target.emplace(3, "dropped");
        target = std::move(assigned);
        EXPECT_EQ(plain(target), reference) << count;

        Pooled other;
        other.emplace(2, "two");
        std::swap(other, target);
        EXPECT_EQ(plain(other), reference) << count;
        EXPECT_EQ(plain(target), (Plain{{2, "two"}})) << count;
    }
}

TEST(NodePool, GivesBackTheLastSlotFirstAndKeepsSlotsApart) {
    NodePool pool(24);
    EXPECT_EQ(pool.slot_size(), 32u);  // rounded up to the fundamental alignment
    std::vector<void*> taken;
    for (int i = 0; i < 40; ++i) taken.push_back(pool.take());  // several blocks
    for (std::size_t i = 0; i < taken.size(); ++i)
        for (std::size_t j = i + 1; j < taken.size(); ++j) {
            const auto a = reinterpret_cast<std::uintptr_t>(taken[i]), b = reinterpret_cast<std::uintptr_t>(taken[j]);
            EXPECT_GE(a > b ? a - b : b - a, pool.slot_size()) << i << ", " << j;
        }
    pool.give(taken[5]);
    pool.give(taken[9]);
    EXPECT_EQ(pool.take(), taken[9]);
    EXPECT_EQ(pool.take(), taken[5]);
}

TEST(NodePool, AllocatorTakesArraysAndOtherSizesFromTheHeap) {
    PoolAllocator<std::uint64_t> words;
    std::uint64_t* one = words.allocate(1);
    std::uint64_t* many = words.allocate(100);
    many[99] = 7;
    *one = 3;
    using Triple = std::array<std::uint64_t, 3>;
    PoolAllocator<Triple> triples(words);  // shares the pool, whose slots are too small for it
    Triple* triple = triples.allocate(1);
    (*triple)[2] = 9;
    EXPECT_TRUE(words == PoolAllocator<std::uint64_t>(triples));
    EXPECT_FALSE(words == PoolAllocator<std::uint64_t>());
    words.deallocate(one, 1);
    words.deallocate(many, 100);  // back to the heap, as the triple: neither is a slot to reuse
    triples.deallocate(triple, 1);
    EXPECT_EQ(words.allocate(1), one);  // the freed slot comes back
}

// An allocator's copies, made before its first allocation or after, share its pool: each
// compares equal to the original and frees what the original allocated, and a move leaves its
// source as it was. So a map's allocator taken while the map is empty equals its later one.
TEST(NodePool, ACopyMadeBeforeTheFirstNodeSharesThePool) {
    PoolAllocator<std::uint64_t> original;
    PoolAllocator<std::uint64_t> copy = original;
    PoolAllocator<std::uint64_t> source = original;
    const PoolAllocator<std::uint64_t> moved = std::move(source);
    std::uint64_t* one = original.allocate(1);
    EXPECT_TRUE(moved == original);
    EXPECT_TRUE(source == original);  // NOLINT: a moved-from allocator is unchanged
    ASSERT_TRUE(copy == original);
    copy.deallocate(one, 1);
    EXPECT_EQ(original.allocate(1), one);  // the slot freed through the copy comes back
    original.deallocate(one, 1);

    Pooled map;
    auto taken = map.get_allocator();
    map.emplace(1, "one");
    EXPECT_TRUE(taken == map.get_allocator());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::platform
