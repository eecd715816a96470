#include "topo/arena.h"

#include <gtest/gtest.h>

#include <string>

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using IntArena = Arena<int>;

IntArena filled(int n) {
    IntArena a;
    for (int i = 0; i < n; ++i) a.push(i * 10);
    return a;
}

TEST(Arena, AppendsInChunksOf256) {
    IntArena a;
    EXPECT_EQ(a.push(1), (SlotRef{0, 0}));
    EXPECT_EQ(a.chunk_count(), 1u);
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
    EXPECT_EQ(*a.value_at(3), 99);
    EXPECT_EQ(a.len(), 6u);
}

TEST(Arena, SmallestFreeIndexFirstThenGrow) {
    IntArena a = filled(10);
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
    EXPECT_EQ(a.slot(100), nullptr);
    EXPECT_EQ(a.push(1), (SlotRef{100, 0}));
}

TEST(Arena, RollbackToAFullChunkDoesNotCopyIt) {
    IntArena a = filled(256);
    IntArena shared = a;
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
    EXPECT_EQ(a.push(41), (SlotRef{4, 1}));
}

TEST(Arena, RollbackForgetsSlotsFreedAfterTheyWereAppended) {
    IntArena a = filled(9);
    const ArenaMark mark = a.mark();
    EXPECT_EQ(a.push(90).index, 9u);
    a.free_slot(9);
    EXPECT_TRUE(a.free().contains(9));
    a.rollback(mark);
    EXPECT_FALSE(a.free().contains(9));
    EXPECT_EQ(a.len(), 9u);
    EXPECT_EQ(a.mark(), mark);
}

TEST(Arena, RollbackCutsAPartialLastChunkPrivately) {
    IntArena a = filled(300);
    IntArena other = a;
    ArenaMark mark = a.mark();
    mark.len = 280;  // a mark taken when the second chunk held 24 slots
    a.truncate(280);
    EXPECT_EQ(a.len(), 280u);
    EXPECT_EQ(other.len(), 300u);
    EXPECT_NE(other.get(290, 0), nullptr);
    EXPECT_EQ(a.slot(280), nullptr);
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
        for (int i = 0; i < c.reuse + c.append; ++i) first.push_back(a.push(i));
        a.rollback(mark);
        EXPECT_EQ(a.mark(), mark) << c.reuse << " " << c.append;
        for (int i = 0; i < c.reuse + c.append; ++i) EXPECT_EQ(a.push(i), first[i]);
    }
}

TEST(Arena, FreeingInACopyKeepsTheOriginalValue) {
    Arena<std::string> a;
    const SlotRef r = a.push(std::string(100, 'x'));
    Arena<std::string> b = a;
    b.free_slot(r.index);
    EXPECT_EQ(*a.get(r.index, r.generation), std::string(100, 'x'));
}

}  // namespace
}  // namespace norve::topo
