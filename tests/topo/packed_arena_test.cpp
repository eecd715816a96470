// tests/topo/packed_arena_test.cpp: an arena whose slots keep a variant's kind apart from its
// payload, over a variant mixing a trivial value, a string and values that count their lives
// or throw when copied.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "topo/arena.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

// Counts the values alive, so that every one constructed in a slot is destroyed as itself.
struct Counted {
    static inline int alive = 0;
    int v = 0;
    explicit Counted(int x) : v(x) { ++alive; }
    Counted(const Counted& o) : v(o.v) { ++alive; }
    Counted(Counted&& o) noexcept : v(o.v) { ++alive; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --alive; }
    friend bool operator==(const Counted& a, const Counted& b) { return a.v == b.v; }
};

// A value whose copy throws when the countdown it shares reaches zero, counting its lives like
// `Counted`: a copy that throws never lives, so destroying it would show.
struct Brittle {
    static inline int countdown = -1;
    static inline int alive = 0;
    int v = 0;
    explicit Brittle(int x) : v(x) { ++alive; }
    Brittle(const Brittle& o) : v(o.v) {
        if (countdown >= 0 && countdown-- == 0) throw std::runtime_error("brittle");
        ++alive;
    }
    Brittle(Brittle&& o) noexcept : v(o.v) { ++alive; }
    Brittle& operator=(const Brittle&) = default;
    ~Brittle() { --alive; }
    friend bool operator==(const Brittle& a, const Brittle& b) { return a.v == b.v; }
};

struct Mixed : std::variant<double, std::string, Counted, Brittle> {
    using variant::variant;
};

}  // namespace NORVE_TEST_NAMESPACE

template <>
inline constexpr bool kPackedSlots<NORVE_TEST_NAMESPACE::Mixed> = true;

namespace NORVE_TEST_NAMESPACE {

using MixedArena = Arena<Mixed>;
static_assert(MixedArena::kPacked);
static_assert(!Arena<std::variant<double, std::string>>::kPacked, "packing is opt-in");

// The i-th value of a mixed sequence: the kinds take turns.
Mixed mixed(int i) {
    switch (i % 4) {
        case 0: return Mixed(std::in_place_index<0>, i + 0.5);
        case 1: return Mixed(std::in_place_index<1>, "text " + std::to_string(i) + std::string(40, 'x'));
        case 2: return Mixed(std::in_place_index<2>, Counted(i));
        default: return Mixed(std::in_place_index<3>, Brittle(i));
    }
}

MixedArena packed_filled(int n) {
    MixedArena a;
    for (int i = 0; i < n; ++i) a.push(mixed(i));
    return a;
}

// Every slot's value in index order, none for an empty slot, read both ways the arena offers.
std::vector<std::optional<Mixed>> packed_values(const MixedArena& a) {
    std::vector<std::optional<Mixed>> out;
    a.slots([&](std::uint32_t i, std::uint32_t, const Mixed* v) {
        out.push_back(v ? std::optional<Mixed>(*v) : std::nullopt);
        EXPECT_EQ(a.value_at(i), out.back()) << i;
    });
    return out;
}

std::vector<std::optional<Mixed>> packed_expected(int n) {
    std::vector<std::optional<Mixed>> out;
    for (int i = 0; i < n; ++i) out.push_back(mixed(i));
    return out;
}

// A slot costs the largest alternative's payload and one kind byte, not the variant with its
// index padded to the payload's alignment.
TEST(PackedArena, ASlotCostsItsPayloadAndAKindByte) {
    EXPECT_EQ(sizeof(Mixed), sizeof(std::string) + 8);
    EXPECT_LE(MixedArena::slot_bytes(), sizeof(std::string) + 2);
}

// Every kind reads back as stored, across the 256-slot chunks, each slot by its generation.
TEST(PackedArena, EveryKindReadsBackAsStored) {
    const MixedArena a = packed_filled(600);
    EXPECT_EQ(a.chunk_count(), 3u);
    EXPECT_EQ(packed_values(a), packed_expected(600));
    EXPECT_TRUE(a.holds(599, 0));
    EXPECT_FALSE(a.holds(599, 1));
    EXPECT_FALSE(a.holds(600, 0));
    EXPECT_EQ(a.get(5, 1), std::nullopt);
    EXPECT_EQ(a.get(5, 0), mixed(5));
}

// Writing to a copy copies the chunk, every kind as itself: each arena keeps its own values,
// and every value made is destroyed with the arenas.
TEST(PackedArena, CopyOnWriteOfAChunkOfMixedKinds) {
    const int before = Counted::alive;
    {
        MixedArena a = packed_filled(300);
        const MixedArena held = a;
        EXPECT_EQ(a.chunk_identity(1), held.chunk_identity(1));
        EXPECT_TRUE(a.free_slot(258));  // a Counted in the second chunk
        a.push(Mixed(std::in_place_index<1>, std::string(50, 'y')));
        EXPECT_NE(a.chunk_identity(1), held.chunk_identity(1));
        EXPECT_EQ(a.chunk_identity(0), held.chunk_identity(0));
        EXPECT_EQ(packed_values(held), packed_expected(300));
        auto now = packed_expected(300);
        now[258] = Mixed(std::in_place_index<1>, std::string(50, 'y'));
        EXPECT_EQ(packed_values(a), now);
        EXPECT_EQ(a.slot(258)->generation, 1u);
    }
    EXPECT_EQ(Counted::alive, before);
}

// A freed slot reads as empty under every generation and is reused, with another kind, one
// generation up; its neighbours keep their values.
TEST(PackedArena, FreeAndReuseUnderARaisedGeneration) {
    const int before = Counted::alive;
    {
        MixedArena a = packed_filled(8);
        EXPECT_TRUE(a.free_slot(2));
        EXPECT_FALSE(a.free_slot(2));
        EXPECT_FALSE(a.holds(2, 0));
        EXPECT_FALSE(a.holds(2, 1));
        EXPECT_EQ(a.value_at(2), std::nullopt);
        EXPECT_EQ(a.push(mixed(1)), (SlotRef{2, 1}));
        EXPECT_EQ(a.get(2, 1), mixed(1));
        EXPECT_EQ(a.get(2, 0), std::nullopt);
        auto now = packed_expected(8);
        now[2] = mixed(1);
        EXPECT_EQ(packed_values(a), now);
    }
    EXPECT_EQ(Counted::alive, before);
}

// Rollback empties a reused slot under the generation it had and drops appended ones, whatever
// their kinds.
TEST(PackedArena, RollbackEmptiesReusedAndDropsAppendedSlots) {
    const int before = Counted::alive;
    {
        MixedArena a = packed_filled(10);
        EXPECT_TRUE(a.free_slot(6));  // a Counted
        const ArenaMark mark = a.mark();
        a.push(mixed(2));
        for (int i = 0; i < 300; ++i) a.push(mixed(i));
        a.rollback(mark);
        EXPECT_EQ(a.mark(), mark);
        auto now = packed_expected(10);
        now[6] = std::nullopt;
        EXPECT_EQ(packed_values(a), now);
        EXPECT_EQ(a.slot(6)->generation, 1u);
        EXPECT_EQ(a.chunk_count(), 1u);
    }
    EXPECT_EQ(Counted::alive, before);
}

// Loading keeps each slot as given: an empty slot at the last generation is retired (never
// reused), an empty one below joins the free set, a live one reads back under its generation.
TEST(PackedArena, LoadingKeepsEmptyAndRetiredSlots) {
    MixedArena a;
    EXPECT_EQ(a.push_slot(MixedArena::kLastGeneration, std::nullopt), 0u);
    EXPECT_EQ(a.push_slot(4, std::nullopt), 1u);
    EXPECT_EQ(a.push_slot(3, mixed(1)), 2u);
    EXPECT_EQ(a.free(), (std::set<std::uint32_t>{1}));
    EXPECT_EQ(a.value_at(0), std::nullopt);
    EXPECT_EQ(a.slot(0)->value(), nullptr);
    EXPECT_EQ(a.get(2, 3), mixed(1));
    EXPECT_EQ(a.push(mixed(0)), (SlotRef{1, 4}));
    EXPECT_EQ(a.push(mixed(2)), (SlotRef{3, 0}));
}

// A copy that throws while a shared chunk is made private leaves both arenas as they were, and
// the arena takes later writes as before; nothing it made is left alive.
TEST(PackedArena, AThrowingCopyLeavesTheArenaAsItWas) {
    const int before = Counted::alive;
    const int brittle_before = Brittle::alive;
    {
        MixedArena a = packed_filled(40);
        const MixedArena held = a;
        Brittle::countdown = 3;  // the fourth Brittle copied throws
        EXPECT_THROW(a.push(mixed(0)), std::runtime_error);
        Brittle::countdown = -1;
        EXPECT_EQ(a.len(), 40u);
        EXPECT_EQ(a.chunk_identity(0), held.chunk_identity(0));
        EXPECT_EQ(packed_values(a), packed_expected(40));
        EXPECT_EQ(packed_values(held), packed_expected(40));
        EXPECT_EQ(a.push(mixed(2)), (SlotRef{40, 0}));
        // The push copied the shared chunk and then grew it, moving every value: all 41 read back.
        auto now = packed_expected(40);
        now.push_back(mixed(2));
        EXPECT_EQ(packed_values(a), now);
        EXPECT_EQ(packed_values(held), packed_expected(40));
    }
    EXPECT_EQ(Counted::alive, before);
    EXPECT_EQ(Brittle::alive, brittle_before);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::topo
