/*
 * Exercises the arena's slot rules through its public calls, each test on arenas of its own. A
 * push takes the smallest free index, or appends when none is free, and returns the index with a
 * generation. Freeing empties a slot and, below the last generation, raises it, so older
 * references find nothing. Copies share chunks of 256 slots until one side writes, which the tests
 * see by comparing chunk identities. A mark taken before some pushes lets a rollback undo them,
 * after which the same pushes get the same slots.
 */
#include "topo/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/topo/arena_fixture.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using testing::filled;
using testing::IntArena;

TEST(Arena, AppendsInChunksOf256) {
    IntArena a;
    EXPECT_EQ(a.push(1), (SlotRef{0, 0}));
    EXPECT_EQ(a.chunk_count(), 1u);
    // Starts at 1 because slot 0 is taken, so from here on each value equals its index: 255 is the
    // last slot of the first chunk and 256 opens the second.
    for (int i = 1; i < 256; ++i) a.push(i);
    EXPECT_EQ(a.chunk_count(), 1u);
    EXPECT_EQ(a.push(256), (SlotRef{256, 0}));
    EXPECT_EQ(a.chunk_count(), 2u);
    EXPECT_EQ(a.len(), 257u);
    EXPECT_EQ(*a.get(256, 0), 256);
    EXPECT_EQ(*a.get(255, 0), 255);
}

TEST(Arena, FreedSlotIsReusedUnderANewGeneration) {
    IntArena a = filled(6);
    EXPECT_TRUE(a.free_slot(3));
    EXPECT_EQ(a.get(3, 0), nullptr);
    EXPECT_EQ(a.push(99), (SlotRef{3, 1}));
    EXPECT_EQ(a.get(3, 0), nullptr);
    ASSERT_NE(a.get(3, 1), nullptr);
    EXPECT_EQ(*a.get(3, 1), 99);
    // Looks up by index alone, without the generation that get needs.
    EXPECT_EQ(*a.value_at(3), 99);
    EXPECT_EQ(a.len(), 6u);
}

TEST(Arena, SmallestFreeIndexFirstThenGrow) {
    IntArena a = filled(10);
    // Slot 7 is freed before 2, so reuse in the order of freeing would give 7 first and fail
    // below.
    a.free_slot(7);
    a.free_slot(2);
    EXPECT_EQ(a.push(1).index, 2u);
    EXPECT_EQ(a.push(2).index, 7u);
    EXPECT_EQ(a.push(3), (SlotRef{10, 0}));
}

TEST(Arena, FreeSlotRefusesMissingAndEmptySlotsWithoutChange) {
    IntArena a = filled(3);
    EXPECT_FALSE(a.free_slot(3));
    EXPECT_FALSE(a.free_slot(1000));
    EXPECT_TRUE(a.free_slot(1));
    EXPECT_EQ(a.slot(1)->generation, 1u);
    EXPECT_FALSE(a.free_slot(1));
    EXPECT_EQ(a.slot(1)->generation, 1u);
    EXPECT_EQ(a.free(), (std::set<std::uint32_t>{1}));
    EXPECT_EQ(a.len(), 3u);
}

TEST(Arena, SlotAtTheLastGenerationIsRetiredWhenFreed) {
    // Slot 0 live at the last generation, slot 1 one below it: freeing 0 retires it, freeing 1
    // raises it to the last generation, and the next pushes fill 1 and then grow.
    IntArena a;
    // 4294967295 is the largest 32-bit value: one more would wrap to 0, and a reference kept from
    // generation 0 could match again. Retiring the slot prevents that.
    a.push_slot(4294967295u, 5);
    a.push_slot(4294967294u, 6);
    EXPECT_NE(a.get(0, 4294967295u), nullptr);
    EXPECT_TRUE(a.free_slot(0));
    EXPECT_FALSE(a.free_slot(0));
    EXPECT_EQ(a.slot(0)->generation, 4294967295u);
    EXPECT_TRUE(a.free_slot(1));
    EXPECT_EQ(a.free(), (std::set<std::uint32_t>{1}));
    EXPECT_EQ(a.push(7), (SlotRef{1, 4294967295u}));
    EXPECT_EQ(a.push(8), (SlotRef{2, 0}));
    for (const std::uint32_t g : {0u, 4294967295u}) EXPECT_EQ(a.get(0, g), nullptr) << "generation " << g;
    // Freed again at the last generation, slot 1 is retired too.
    EXPECT_TRUE(a.free_slot(1));
    EXPECT_TRUE(a.free().empty());
    EXPECT_EQ(a.push(9), (SlotRef{3, 0}));
}

TEST(Arena, LoadedEmptySlotAtTheLastGenerationStaysRetired) {
    IntArena a;
    a.push_slot(4294967295u, std::nullopt);
    a.push_slot(4294967294u, std::nullopt);
    EXPECT_EQ(a.free(), (std::set<std::uint32_t>{1}));
    // Loading keeps the generation given and the push uses it unchanged; it is freeing that raises
    // it.
    EXPECT_EQ(a.push(1), (SlotRef{1, 4294967294u}));
    EXPECT_EQ(a.push(2), (SlotRef{2, 0}));
    EXPECT_EQ(a.get(0, 4294967295u), nullptr);
}

TEST(Arena, RollbackLeavesARetiredSlotRetired) {
    IntArena a;
    a.push_slot(4294967295u, 5);
    a.free_slot(0);
    const ArenaMark mark = a.mark();
    EXPECT_EQ(a.push(1), (SlotRef{1, 0}));
    a.rollback(mark);
    EXPECT_EQ(a.mark(), mark);
    // Index 1 again, not 0: the rollback gives back the appended slot without putting the retired
    // one among the free.
    EXPECT_EQ(a.push(2), (SlotRef{1, 0}));
}

TEST(Arena, PushSlotKeepsGenerationAndFreesEmptySlots) {
    IntArena a;
    EXPECT_EQ(a.push_slot(2, 7), 0u);
    EXPECT_EQ(a.push_slot(5, std::nullopt), 1u);
    EXPECT_EQ(a.free(), (std::set<std::uint32_t>{1}));
    EXPECT_NE(a.get(0, 2), nullptr);
    EXPECT_EQ(a.get(1, 5), nullptr);
    EXPECT_EQ(a.push(8), (SlotRef{1, 5}));
    EXPECT_EQ(a.len(), 2u);
}

TEST(Arena, SlotsListsEverySlotInIndexOrder) {
    IntArena a = filled(300);
    // Slot 257 lies in the second chunk, so the walk has to cross a border and still report the
    // empty slot, with a null value and generation 1.
    a.free_slot(257);
    std::uint64_t count = 0, live = 0;
    a.slots([&](std::uint32_t i, std::uint32_t g, const int* v) {
        EXPECT_EQ(i, count);
        EXPECT_EQ(g, i == 257 ? 1u : 0u);
        if (v) {
            EXPECT_EQ(*v, static_cast<int>(i) * 10);
            ++live;
        }
        ++count;
    });
    EXPECT_EQ(count, 300u);
    EXPECT_EQ(live, 299u);
}

TEST(Arena, CopySharesChunksUntilAWrite) {
    IntArena a = filled(600);
    IntArena b = a;
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(a.chunk_identity(c), b.chunk_identity(c));
    // Slot 300 is in chunk 1 (300 / 256), so of the three chunks only that one is copied for the
    // write.
    EXPECT_TRUE(b.free_slot(300));
    EXPECT_NE(a.get(300, 0), nullptr);
    EXPECT_EQ(b.get(300, 0), nullptr);
    EXPECT_EQ(a.chunk_identity(0), b.chunk_identity(0));
    EXPECT_NE(a.chunk_identity(1), b.chunk_identity(1));
    EXPECT_EQ(a.chunk_identity(2), b.chunk_identity(2));
    EXPECT_TRUE(a.free().empty());
    // A second write to the now private chunk copies nothing more.
    const void* own = b.chunk_identity(1);
    b.free_slot(301);
    EXPECT_EQ(b.chunk_identity(1), own);
}

TEST(Arena, PushIntoSharedLastChunkLeavesTheOriginal) {
    IntArena a = filled(10);
    IntArena b = a;
    EXPECT_EQ(b.push(7), (SlotRef{10, 0}));
    EXPECT_EQ(a.push(8), (SlotRef{10, 0}));
    EXPECT_EQ(*a.get(10, 0), 8);
    EXPECT_EQ(*b.get(10, 0), 7);
    EXPECT_EQ(a.len(), 11u);
}

TEST(Arena, RollbackDropsAppendedChunks) {
    IntArena a = filled(100);
    const ArenaMark mark = a.mark();
    for (int i = 0; i < 500; ++i) a.push(i);
    EXPECT_EQ(a.chunk_count(), 3u);
    a.rollback(mark);
    EXPECT_EQ(a.len(), 100u);
    EXPECT_EQ(a.chunk_count(), 1u);
    EXPECT_FALSE(a.slot(100).has_value());
    // The dropped index comes back at generation 0, so a reference (100, 0) made before the
    // rollback would now find the new value. References made after a mark end with its rollback.
    EXPECT_EQ(a.push(1), (SlotRef{100, 0}));
}

TEST(Arena, RollbackToAFullChunkDoesNotCopyIt) {
    IntArena a = filled(256);
    IntArena shared = a;
    // The mark falls on the chunk border at 256, so the rollback drops the second chunk and need
    // not write to the first, which stays shared.
    const ArenaMark mark = a.mark();
    a.push(1);
    a.push(2);
    const void* first = a.chunk_identity(0);
    a.rollback(mark);
    EXPECT_EQ(a.chunk_count(), 1u);
    EXPECT_EQ(a.chunk_identity(0), first);
    EXPECT_EQ(a.chunk_identity(0), shared.chunk_identity(0));
}

TEST(Arena, RollbackEmptiesReusedSlotsUnderTheirGeneration) {
    IntArena a = filled(8);
    a.free_slot(4);
    const ArenaMark mark = a.mark();
    EXPECT_EQ(a.push(40), (SlotRef{4, 1}));
    a.rollback(mark);
    EXPECT_EQ(a.value_at(4), nullptr);
    EXPECT_EQ(a.slot(4)->generation, 1u);
    EXPECT_EQ(a.free(), (std::set<std::uint32_t>{4}));
    // The rollback leaves generation 1 rather than raising it as a free would, so the same
    // reference is given again.
    EXPECT_EQ(a.push(41), (SlotRef{4, 1}));
}

TEST(Arena, RollbackForgetsSlotsFreedAfterTheyWereAppended) {
    IntArena a = filled(9);
    const ArenaMark mark = a.mark();
    EXPECT_EQ(a.push(90).index, 9u);
    a.free_slot(9);
    EXPECT_TRUE(a.free().contains(9));
    a.rollback(mark);
    // If it stayed among the free, index 9 would lie past the new end and still be offered to the
    // next push.
    EXPECT_FALSE(a.free().contains(9));
    EXPECT_EQ(a.len(), 9u);
    EXPECT_EQ(a.mark(), mark);
}

TEST(Arena, RollbackCutsAPartialLastChunkPrivately) {
    IntArena a = filled(300);
    IntArena other = a;
    ArenaMark mark = a.mark();
    mark.len = 280;  // a mark taken when the second chunk held 24 slots
    // Cuts chunk 1 from 44 slots to 24. That is a write to a chunk the copy shares, so it needs a
    // private one first.
    a.rollback(mark);
    EXPECT_EQ(a.len(), 280u);
    EXPECT_EQ(other.len(), 300u);
    EXPECT_NE(other.get(290, 0), nullptr);
    EXPECT_FALSE(a.slot(280).has_value());
    EXPECT_NE(a.get(279, 0), nullptr);
    EXPECT_NE(a.chunk_identity(1), other.chunk_identity(1));
}

TEST(Arena, RollbackRestoresTheMarkExactly) {
    // Edits: pushes that reuse and append across a chunk border, restored to the same mark.
    struct Case { int reuse; int append; };
    const Case cases[] = {{0, 0}, {0, 1}, {2, 0}, {2, 300}, {3, 600}};
    for (const auto& c : cases) {
        IntArena a = filled(250);
        a.free_slot(10);
        a.free_slot(20);
        a.free_slot(30);
        const ArenaMark mark = a.mark();
        std::vector<SlotRef> first;
        // The two counts are simply added, and pushes fill slots 10, 20 and 30 first: {2, 300}
        // makes 302 pushes, three into freed slots and 299 appended at 250 to 548, past the border
        // at 256.
        for (int i = 0; i < c.reuse + c.append; ++i) first.push_back(a.push(i));
        a.rollback(mark);
        EXPECT_EQ(a.mark(), mark) << c.reuse << " " << c.append;
        for (int i = 0; i < c.reuse + c.append; ++i) EXPECT_EQ(a.push(i), first[i]);
    }
}

TEST(Arena, NestedMarksRollBackInTurn) {
    // Rolled back inner mark first, or straight to the outer one: each leaves the slots the
    // pushes before its mark made, and the next pushes take the same slots again.
    for (const bool inner_first : {true, false}) {
        IntArena a = filled(20);
        for (const std::uint32_t i : {3u, 5u, 8u, 13u}) a.free_slot(i);
        const ArenaMark outer = a.mark();
        EXPECT_EQ(a.push(1).index, 3u);
        EXPECT_EQ(a.push(2).index, 5u);
        const ArenaMark inner = a.mark();
        EXPECT_EQ(a.push(3).index, 8u);
        EXPECT_EQ(a.push(4).index, 13u);
        EXPECT_EQ(a.push(5).index, 20u);
        if (inner_first) {
            a.rollback(inner);
            EXPECT_EQ(a.mark(), inner);
            // Undoing the inner pushes keeps the record of the outer ones, so slots 3 and 5 can
            // still be given back.
            EXPECT_EQ(a.reused_since(outer), (std::vector<std::uint32_t>{3, 5}));
            EXPECT_EQ(*a.value_at(5), 2);
            EXPECT_EQ(a.value_at(8), nullptr);
        }
        a.rollback(outer);
        EXPECT_EQ(a.mark(), outer) << inner_first;
        EXPECT_EQ(a.free(), (std::set<std::uint32_t>{3, 5, 8, 13})) << inner_first;
        for (const std::uint32_t i : {3u, 5u, 8u, 13u}) EXPECT_EQ(a.slot(i)->generation, 1u) << i;
        EXPECT_EQ(a.len(), 20u);
        EXPECT_EQ(a.push(6), (SlotRef{3, 1}));
    }
}

TEST(Arena, RollbackPastAFreeIsRefusedUnlessNothingWasTakenBefore) {
    // A free drops the record of slots taken since earlier marks: a rollback that would need it
    // is refused rather than leaving those slots taken.
    IntArena a = filled(10);
    a.free_slot(2);
    const ArenaMark mark = a.mark();
    EXPECT_EQ(a.push(1).index, 2u);
    a.free_slot(7);
    EXPECT_THROW(a.rollback(mark), InternalFault);

    IntArena b = filled(10);
    const ArenaMark appended = b.mark();
    b.push(1);
    b.free_slot(4);
    // Nothing was reused since this mark, so its length is enough to go back to. The later free of
    // slot 4 is not undone.
    b.rollback(appended);
    EXPECT_EQ(b.len(), 10u);
    EXPECT_EQ(b.free(), (std::set<std::uint32_t>{4}));
}

TEST(Arena, FreeingInACopyKeepsTheOriginalValue) {
    Arena<std::string> a;
    // A hundred characters do not fit the string's inline buffer in the usual libraries, so the
    // value owns heap memory that the copy's free must not release.
    const SlotRef r = a.push(std::string(100, 'x'));
    Arena<std::string> b = a;
    b.free_slot(r.index);
    EXPECT_EQ(*a.get(r.index, r.generation), std::string(100, 'x'));
}

}  // namespace
}  // namespace norve::topo
