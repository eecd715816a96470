// Arena slots holding values that own storage: copies that share chunks until a write, the
// generations a chunk holds, writes that throw, and a moved-from arena.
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

// Values that own heap storage, so that a slot copied, moved or destroyed twice or never shows
// (as a wrong value here, and as a leak or a double free under the sanitizers).
using TextArena = Arena<std::string>;

std::string text_of(std::uint32_t i) { return "a value long enough to live on the heap #" + std::to_string(i); }

// Every slot of the arena: its generation and value ("-" for an empty one).
std::vector<std::string> listing(const TextArena& a) {
    std::vector<std::string> out;
    a.slots([&](std::uint32_t, std::uint32_t g, const std::string* v) {
        out.push_back(std::to_string(g) + ":" + (v ? *v : "-"));
    });
    return out;
}

TEST(Arena, ACopyOfAPartChunkGrowsPastItsRoomAndLeavesTheOriginal) {
    // Copies of chunks holding 1, 3, 200, 256 and 300 slots, each written past its room.
    for (const std::uint32_t held : {1u, 3u, 200u, 256u, 300u}) {
        TextArena a;
        for (std::uint32_t i = 0; i < held; ++i) a.push(text_of(i));
        a.free_slot(held / 2);
        const std::vector<std::string> before = listing(a);

        TextArena b = a;
        for (std::uint32_t i = 0; i < 70; ++i) b.push(text_of(1000 + i));
        EXPECT_EQ(listing(a), before) << held;
        ASSERT_EQ(b.len(), held + 69) << held;  // the freed slot was reused first
        EXPECT_EQ(*b.get(held / 2, 1), text_of(1000)) << held;
        for (std::uint32_t i = 0; i < held; ++i)
            if (i != held / 2) {
                EXPECT_EQ(*b.get(i, 0), text_of(i)) << held << " " << i;
            }
        EXPECT_EQ(*b.value_at(static_cast<std::uint32_t>(b.len() - 1)), text_of(1069)) << held;

        // A copy rolled back to its own start lists what the original does.
        TextArena c = a;
        const ArenaMark mark = c.mark();
        for (std::uint32_t i = 0; i < 40; ++i) c.push(text_of(2000 + i));
        c.rollback(mark);
        EXPECT_EQ(listing(c), before) << held;
        EXPECT_EQ(listing(a), before) << held;
    }
}

// A copied chunk that already holds raised generations keeps them when an append makes it grow
// past the room the copy was made with: the raised generation still names its value, the ids
// of earlier generations stay refused, and the slot freed again is reused under the next one.
TEST(Arena, ACopiedChunkWithRaisedGenerationsKeepsThemAsItGrows) {
    for (const std::uint32_t held : {2u, 3u, 200u}) {
        TextArena a;
        for (std::uint32_t i = 0; i < held; ++i) a.push(text_of(i));
        for (std::uint32_t g = 1; g <= 2; ++g) {
            ASSERT_TRUE(a.free_slot(1)) << held;
            ASSERT_EQ(a.push(text_of(100 + g)), (SlotRef{1, g})) << held;
        }
        const std::vector<std::string> before = listing(a);

        TextArena b = a;
        EXPECT_EQ(b.push(text_of(500)), (SlotRef{held, 0})) << held;  // copies the chunk, then grows it
        EXPECT_EQ(b.slot(1)->generation, 2u) << held;
        EXPECT_EQ(*b.get(1, 2), text_of(102)) << held;
        EXPECT_EQ(b.get(1, 0), nullptr) << held;
        EXPECT_EQ(b.get(1, 1), nullptr) << held;
        EXPECT_EQ(*b.get(0, 0), text_of(0)) << held;
        EXPECT_EQ(*b.get(held, 0), text_of(500)) << held;
        ASSERT_TRUE(b.free_slot(1)) << held;
        EXPECT_EQ(b.push(text_of(600)), (SlotRef{1, 3})) << held;
        EXPECT_EQ(b.get(1, 2), nullptr) << held;
        EXPECT_EQ(*b.get(1, 3), text_of(600)) << held;
        EXPECT_EQ(listing(a), before) << held;
    }
}

TEST(Arena, CopiesWrittenInTurnKeepTheirOwnValues) {
    TextArena a;
    for (std::uint32_t i = 0; i < 5; ++i) a.push(text_of(i));
    TextArena b = a;
    TextArena c = b;
    b.free_slot(1);
    c.push(text_of(9));
    a.free_slot(4);
    EXPECT_EQ(listing(a), (std::vector<std::string>{"0:" + text_of(0), "0:" + text_of(1), "0:" + text_of(2),
                                                    "0:" + text_of(3), "1:-"}));
    EXPECT_EQ(listing(b), (std::vector<std::string>{"0:" + text_of(0), "1:-", "0:" + text_of(2), "0:" + text_of(3),
                                                    "0:" + text_of(4)}));
    ASSERT_EQ(listing(c).size(), 6u);
    EXPECT_EQ(listing(c).back(), "0:" + text_of(9));
    // A loaded empty slot keeps its generation through copies and growth.
    TextArena d = c;
    d.push_slot(7, std::nullopt);
    d.push_slot(3, text_of(3));
    ASSERT_EQ(listing(d).size(), 8u);
    EXPECT_EQ(listing(d)[6], "7:-");
    EXPECT_EQ(listing(d)[7], "3:" + text_of(3));
    EXPECT_EQ(d.slot(6)->generation, 7u);
    EXPECT_EQ(d.slot(6)->value(), nullptr);
    EXPECT_EQ(listing(c).size(), 6u);
}

TEST(Arena, ASlotCostsItsValueAndAGeneration) {
    EXPECT_LE(Arena<double>::slot_bytes(), sizeof(double) + 5);
    EXPECT_LE(TextArena::slot_bytes(), sizeof(std::string) + 5);
}

// A chunk holds its slots' generations only once one is raised above 0, so until a slot is freed
// a slot costs its value and a bit. Once held, they are kept exactly: a freed slot's neighbours
// stay at 0, a copy keeps its own, and a slot appended where a dropped one had a raised
// generation starts at 0 again.
TEST(Arena, GenerationsAreHeldOnlyOnceOneIsRaised) {
    EXPECT_LE(Arena<double>::slot_bytes(), sizeof(double) + 1);
    EXPECT_LE(TextArena::slot_bytes(), sizeof(std::string) + 1);

    IntArena a = filled(5);
    const IntArena before = a;
    EXPECT_TRUE(a.free_slot(2));
    EXPECT_EQ(a.slot(2)->generation, 1u);
    for (const std::uint32_t i : {0u, 1u, 3u, 4u}) EXPECT_EQ(*a.get(i, 0), static_cast<int>(i) * 10) << i;
    EXPECT_EQ(before.slot(2)->generation, 0u);  // the copy kept its chunk and generations
    EXPECT_EQ(*before.get(2, 0), 20);

    IntArena copy = a;
    EXPECT_TRUE(copy.free_slot(3));
    EXPECT_EQ(copy.slot(3)->generation, 1u);
    EXPECT_EQ(copy.slot(2)->generation, 1u);
    EXPECT_EQ(*a.get(3, 0), 30);

    const ArenaMark mark = a.mark();
    EXPECT_EQ(a.push_slot(9, 90), 5u);
    EXPECT_EQ(*a.get(5, 9), 90);
    a.rollback(mark);
    EXPECT_EQ(a.push(1), (SlotRef{2, 1}));  // the free slot first
    EXPECT_EQ(a.push(2), (SlotRef{5, 0}));
    EXPECT_EQ(a.get(5, 9), nullptr);

    IntArena loaded;
    EXPECT_EQ(loaded.push_slot(7, 70), 0u);  // a fresh chunk's first slot, raised
    EXPECT_EQ(loaded.push_slot(0, 71), 1u);
    EXPECT_EQ(*loaded.get(0, 7), 70);
    EXPECT_EQ(*loaded.get(1, 0), 71);
    EXPECT_EQ(loaded.get(0, 0), nullptr);
}

// A value whose copy or move throws when the countdown it shares reaches zero; a move leaves -1.
struct Fragile {
    static inline int countdown = -1;
    int v = 0;
    explicit Fragile(int x) : v(x) {}
    Fragile(const Fragile& o) : v(o.v) { tick(); }
    Fragile(Fragile&& o) : v(o.v) {
        tick();
        o.v = -1;
    }
    Fragile& operator=(const Fragile&) = default;
    static void tick() {
        if (countdown >= 0 && countdown-- == 0) throw std::runtime_error("fragile");
    }
};

std::vector<int> values_of(const Arena<Fragile>& a) {
    std::vector<int> out;
    for (std::uint32_t i = 0; i < a.len(); ++i)
        if (const auto slot = a.slot(i); slot && slot->value()) out.push_back(slot->value()->v);
    return out;
}

// A copy or move that throws in the middle of a write leaves the arena as it was, and it takes
// later writes as before.
TEST(Arena, AWriteThatThrowsLeavesTheArenaAsItWas) {
    struct Case {
        const char* name;
        int size;
        int countdown;
        void (*write)(Arena<Fragile>&);
    };
    const Case cases[] = {
        // A shared chunk is made private when rollback cuts it short.
        {"truncate", 600, 10, [](Arena<Fragile>& a) { a.truncate(300); }},
        // A chunk full to its room grows by moving its values.
        {"growth", 8, 2, [](Arena<Fragile>& a) { a.push(Fragile(99)); }},
        // A fresh chunk whose first value fails to go in.
        {"fresh chunk", 256, 0, [](Arena<Fragile>& a) { a.push(Fragile(99)); }},
    };
    for (const Case& c : cases) {
        Arena<Fragile> a;
        for (int i = 0; i < c.size; ++i) a.push(Fragile(i));
        const Arena<Fragile> held = a;  // shares every chunk, so a write copies
        const std::vector<int> before = values_of(a);
        const std::uint64_t len = a.len();
        const std::size_t chunks = a.chunk_count();
        Fragile::countdown = c.countdown;
        EXPECT_THROW(c.write(a), std::runtime_error) << c.name;
        Fragile::countdown = -1;
        EXPECT_EQ(a.len(), len) << c.name;
        EXPECT_EQ(a.chunk_count(), chunks) << c.name;
        EXPECT_EQ(values_of(a), before) << c.name;
        EXPECT_EQ(values_of(held), before) << c.name;
        const SlotRef next = a.push(Fragile(7));
        EXPECT_EQ(next.index, len) << c.name;
        ASSERT_NE(a.get(next.index, next.generation), nullptr) << c.name;
        EXPECT_EQ(a.get(next.index, next.generation)->v, 7) << c.name;
    }
}

// A moved-from arena is empty and takes pushes again from index 0.
TEST(Arena, AMovedFromArenaIsEmpty) {
    for (const int n : {2, 256}) {
        IntArena a = filled(n);
        a.free_slot(0);
        IntArena b = std::move(a);
        EXPECT_EQ(b.len(), static_cast<std::uint64_t>(n));
        EXPECT_EQ(a.len(), 0u);  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(a.chunk_count(), 0u);
        EXPECT_EQ(a.push(3), (SlotRef{0, 0})) << n;
        EXPECT_EQ(*a.get(0, 0), 3);
        IntArena c = filled(3);
        c = std::move(b);
        EXPECT_EQ(c.len(), static_cast<std::uint64_t>(n));
        EXPECT_EQ(b.len(), 0u);  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(b.push(4), (SlotRef{0, 0}));
    }
}

}  // namespace
}  // namespace norve::topo
