/*
 * Checks the labels that say where a shape came from: their text, order, equality, hash input and
 * payload accessors. Most tests run a table of roles through a loop, so a new kind or part is
 * covered by adding rows. For the hash, `feed_of` captures what a role writes into a `ByteSink`,
 * `encode` builds the expected bytes through the same sink, and the captured bytes are then hashed
 * separately to match `hash()`. The order table relies on its rows being sorted, since positions
 * in it serve as the expected answer.
 */
#include "topo/provenance/role.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using BP = BoxPart;
using SP = SweepPart;

// Records the feed as bytes, words and halves little-endian, as a hasher receives it.
struct ByteSink {
    // Grows in call order, so two feeds are equal only if the same bytes were written in the same
    // sequence.
    std::vector<std::uint8_t> bytes;
    // Shifting takes the low byte first whatever the byte order of the machine: 0x0102030405060708
    // is stored as 8, 7, 6, down to 1.
    void write_u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void write_u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

// The feed as a list of (value, width in bytes), read back from the bytes.
struct Item { std::uint64_t value; int width; };
std::vector<std::uint8_t> encode(std::initializer_list<Item> items) {
    ByteSink sink;
    for (const Item& i : items) {
        // Any width other than 8 is written as four bytes and loses its upper half, so rows should
        // use 8 or 4 only.
        if (i.width == 8) sink.write_u64(i.value);
        else sink.write_u32(static_cast<std::uint32_t>(i.value));
    }
    return sink.bytes;
}

// Starts from a fresh sink on each call, so the result holds the bytes of this role alone.
std::vector<std::uint8_t> feed_of(const Role& role) {
    ByteSink sink;
    role.feed(sink);
    return sink.bytes;
}

Shape face(std::uint32_t i, Orientation o = Orientation::Forward) { return Shape(EntityId(FaceId{i, 0}), o); }

TEST(Role, TextsShowKindPartAndPayload) {
    struct Case { Role role; const char* text; };
    // Parts without a payload print as a bare name, the others with their values. The file row
    // with both numbers at the top of their unsigned ranges would expose a signed or narrowed
    // conversion.
    const Case cases[] = {
        {Role::box(BP::Face{Coord::Z, Side::Max}), "box:Face(Z, Max)"},
        {Role::box(BP::Edge{Coord::Z, {Side::Max, Side::Max}}), "box:Edge { along: Z, sides: [Max, Max] }"},
        {Role::box(BP::Edge{Coord::X, {Side::Min, Side::Max}}), "box:Edge { along: X, sides: [Min, Max] }"},
        {Role::box(BP::Vertex{{Side::Min, Side::Min, Side::Max}}), "box:Vertex([Min, Min, Max])"},
        {Role::box(BP::Body{}), "box:Body"},
        {Role::box(BP::Shell{}), "box:Shell"},
        {Role::cylinder(CylinderPart::TopCap), "cylinder:TopCap"},
        {Role::cylinder(CylinderPart::BottomVertex), "cylinder:BottomVertex"},
        {Role::extrude(SP::side(0, 3)), "extrude:Side { loop_index: 0, segment: 3 }"},
        {Role::revolve(SP::start_vertex(1, 0)), "revolve:StartVertex { loop_index: 1, vertex: 0 }"},
        {Role::extrude(SP::cavity(1, 0)), "extrude:Cavity { loop_index: 1, segment: 0 }"},
        {Role::revolve(SP::rise(1, 2)), "revolve:Rise { loop_index: 1, vertex: 2 }"},
        {Role::extrude(SP::end_edge(4, 5)), "extrude:EndEdge { loop_index: 4, segment: 5 }"},
        {Role::extrude(SP::start_cap()), "extrude:StartCap"},
        {Role::revolve(SP::body()), "revolve:Body"},
        {Role::split(SplitPart{PlaneSide::Negative}), "split:Cap(Negative)"},
        {Role::split(SplitPart{PlaneSide::Positive}), "split:Cap(Positive)"},
        {Role::file(FileEntity{18446744073709551615ull, 4294967295u}), "file:#18446744073709551615/4294967295"},
        {Role::file(FileEntity{57, 0}), "file:#57/0"},
        {Role::consumer(ConsumerKey{7, 42}), "consumer:7/42"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.role.text(), c.text);
        // Wrapping a role in an origin adds nothing to its text, unlike a shape, whose text starts
        // with the sign of its orientation.
        EXPECT_EQ(Origin(c.role).text(), c.text);
    }
}

TEST(Role, OriginAndRelationTexts) {
    // Generation 0 is left out of the text, while the edge below, at generation 1, ends in g1.
    EXPECT_EQ(Origin(face(12)).text(), "+f12");
    EXPECT_EQ(Origin(Edge{EdgeId{3, 1}, Orientation::Reversed}).text(), "-e3g1");
    EXPECT_EQ(text(Relation::Generated), "generated");
    EXPECT_EQ(text(Relation::Modified), "modified");
}

// Each row is strictly less than the next.
TEST(Origin, TotalOrderRisesThroughTheTable) {
    // Neighbouring rows are picked to show which field decides first. Vertex 900 precedes edge 0,
    // so kind outranks index; face 3 reversed precedes face 3 of generation 1, so generation
    // outranks orientation; `cavity(5, 9)` precedes `start_cap()`, so the part outranks its
    // indices. Entities come before all roles, and a new row must go in at its sorted place.
    const Origin chain[] = {
        Origin(Vertex{VertexId{900, 0}}),
        Origin(Shape(EntityId(EdgeId{0, 0}), Orientation::Forward)),
        Origin(face(3)),
        Origin(face(3, Orientation::Reversed)),
        Origin(Shape(EntityId(FaceId{3, 1}), Orientation::Forward)),
        Origin(Body{BodyId{0, 0}}),
        Origin(Role::box(BP::Body{})),
        Origin(Role::box(BP::Shell{})),
        Origin(Role::box(BP::Face{Coord::X, Side::Min})),
        Origin(Role::box(BP::Face{Coord::X, Side::Max})),
        Origin(Role::box(BP::Face{Coord::Y, Side::Min})),
        Origin(Role::box(BP::Edge{Coord::X, {Side::Max, Side::Min}})),
        Origin(Role::box(BP::Edge{Coord::X, {Side::Max, Side::Max}})),
        Origin(Role::box(BP::Edge{Coord::Y, {Side::Min, Side::Min}})),
        Origin(Role::box(BP::Edge{Coord::Y, {Side::Min, Side::Max}})),
        Origin(Role::box(BP::Vertex{{Side::Min, Side::Max, Side::Min}})),
        Origin(Role::box(BP::Vertex{{Side::Min, Side::Max, Side::Max}})),
        Origin(Role::box(BP::Vertex{{Side::Max, Side::Min, Side::Min}})),
        Origin(Role::cylinder(CylinderPart::Body)),
        Origin(Role::cylinder(CylinderPart::Shell)),
        Origin(Role::cylinder(CylinderPart::TopVertex)),
        Origin(Role::extrude(SP::body())),
        Origin(Role::extrude(SP::cavity(5, 9))),
        Origin(Role::extrude(SP::start_cap())),
        Origin(Role::extrude(SP::side(0, 0))),
        Origin(Role::extrude(SP::side(0, 1))),
        Origin(Role::extrude(SP::side(1, 0))),
        Origin(Role::extrude(SP::end_vertex(0, 0))),
        Origin(Role::revolve(SP::body())),
        Origin(Role::file(FileEntity{3, 9})),
        Origin(Role::file(FileEntity{4, 0})),
        Origin(Role::consumer(ConsumerKey{1, 99})),
        Origin(Role::consumer(ConsumerKey{2, 0})),
        Origin(Role::split(SplitPart{PlaneSide::Positive})),
        Origin(Role::split(SplitPart{PlaneSide::Negative})),
    };
    const std::size_t n = std::size(chain);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            // Comparing the two indices gives the expected ordering for every pair, in both
            // directions and with itself. This catches an order that holds between neighbours but
            // fails further apart, or that disagrees when the operands are swapped.
            EXPECT_EQ(chain[i] <=> chain[j], i <=> j) << chain[i].text() << " vs " << chain[j].text();
            // C++ does not derive == from a handwritten <=>, so equality is checked on its own.
            EXPECT_EQ(chain[i] == chain[j], i == j);
        }
    }
}

TEST(Role, EqualityComparesKindAndPayload) {
    // The same part under two kinds is two roles, and two lines down the same index pair under two
    // parts is too: neither kind nor part may be left out of the comparison.
    EXPECT_NE(Role::extrude(SP::start_cap()), Role::revolve(SP::start_cap()));
    EXPECT_NE(Role::extrude(SP::side(0, 1)), Role::extrude(SP::side(0, 2)));
    EXPECT_NE(Role::extrude(SP::side(0, 1)), Role::extrude(SP::start_edge(0, 1)));
    EXPECT_EQ(Role::box(BP::Face{Coord::Z, Side::Max}), Role::box(BP::Face{Coord::Z, Side::Max}));
    EXPECT_NE(Origin(face(3)), Origin(face(3, Orientation::Reversed)));
}

TEST(Role, FeedsWordsAndHalvesLittleEndian) {
    struct Case { Role role; std::vector<std::uint8_t> feed; };
    // Each feed begins with a word for the kind, and the parts of a shape add a word for the part.
    // A box edge or vertex also writes how many sides follow, 2 or 3, before the sides themselves.
    // Widths matter as much as values: a file role ends in a four-byte half and a consumer role
    // has its half in the middle, while the index 1 << 40 would not survive being narrowed to 32
    // bits.
    const Case cases[] = {
        {Role::box(BP::Body{}), encode({{0, 8}, {0, 8}})},
        {Role::box(BP::Face{Coord::Z, Side::Max}), encode({{0, 8}, {2, 8}, {2, 8}, {1, 8}})},
        {Role::box(BP::Edge{Coord::Y, {Side::Max, Side::Min}}),
         encode({{0, 8}, {3, 8}, {1, 8}, {2, 8}, {1, 8}, {0, 8}})},
        {Role::box(BP::Vertex{{Side::Min, Side::Max, Side::Max}}),
         encode({{0, 8}, {4, 8}, {3, 8}, {0, 8}, {1, 8}, {1, 8}})},
        {Role::cylinder(CylinderPart::Seam), encode({{1, 8}, {7, 8}})},
        {Role::extrude(SP::end_cap()), encode({{2, 8}, {4, 8}})},
        {Role::extrude(SP::side(0, 3)), encode({{2, 8}, {5, 8}, {0, 8}, {3, 8}})},
        {Role::revolve(SP::end_vertex(1ull << 40, 2)), encode({{3, 8}, {10, 8}, {1ull << 40, 8}, {2, 8}})},
        {Role::file(FileEntity{0x0102030405060708ull, 0xAABBCCDDu}),
         encode({{4, 8}, {0x0102030405060708ull, 8}, {0xAABBCCDD, 4}})},
        {Role::consumer(ConsumerKey{7, 42}), encode({{5, 8}, {7, 4}, {42, 8}})},
        {Role::split(SplitPart{PlaneSide::Negative}), encode({{6, 8}, {1, 8}})},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = feed_of(c.role);
        EXPECT_EQ(bytes, c.feed) << c.role.text();
        std::vector<std::byte> raw(bytes.size());
        // The hash function is given std::byte values, so the recorded integers are converted one
        // by one.
        for (std::size_t i = 0; i < bytes.size(); ++i) raw[i] = std::byte(bytes[i]);
        // Ties `hash()` to the bytes checked above: it must equal SipHash-1-3 over exactly this
        // feed, so changing a feed changes the hash too.
        EXPECT_EQ(c.role.hash(), platform::siphash13(raw)) << c.role.text();
    }
    // The file role's bytes, spelled out.
    const std::vector<std::uint8_t> file = {4, 0, 0, 0, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0xDD, 0xCC, 0xBB, 0xAA};
    EXPECT_EQ(feed_of(Role::file(FileEntity{0x0102030405060708ull, 0xAABBCCDDu})), file);
}

TEST(Role, DifferentPayloadsFeedDifferently) {
    // Rows differ by swapped fields or by kind alone, such as 0, 1 against 1, 0, so a feed that
    // ignored position or kind would make two of them collide.
    const Role roles[] = {
        Role::extrude(SP::side(0, 1)), Role::extrude(SP::side(1, 0)), Role::revolve(SP::side(0, 1)),
        Role::consumer(ConsumerKey{1, 2}), Role::consumer(ConsumerKey{2, 1}),
        Role::box(BP::Edge{Coord::X, {Side::Min, Side::Max}}), Role::box(BP::Edge{Coord::X, {Side::Max, Side::Min}}),
    };
    for (std::size_t i = 0; i < std::size(roles); ++i)
        for (std::size_t j = i + 1; j < std::size(roles); ++j) {
            EXPECT_NE(feed_of(roles[i]), feed_of(roles[j]));
            // Different feeds do not guarantee different hashes in general; this holds for these
            // fixed roles, and a new row has to keep it so.
            EXPECT_NE(roles[i].hash(), roles[j].hash());
        }
    // Two roles built separately from equal values must hash alike, as use as a hash key requires.
    EXPECT_EQ(Role::consumer(ConsumerKey{1, 2}).hash(), Role::consumer(ConsumerKey{1, 2}).hash());
}

TEST(Role, PayloadAccessorsFollowTheKind) {
    const Role r = Role::revolve(SP::rise(2, 5));
    // Ends the test on null, because the pointer is dereferenced below.
    ASSERT_NE(r.sweep_part(), nullptr);
    EXPECT_EQ(r.kind(), Role::Kind::Revolve);
    // The second index of a `rise` counts vertices, not segments, so 5 is read through `vertex()`
    // and `counts_vertices()` is true.
    EXPECT_EQ(r.sweep_part()->vertex(), 5u);
    EXPECT_TRUE(r.sweep_part()->counts_vertices());
    // Asking for the payload of another kind gives null, so callers can probe a role without
    // checking its kind first.
    EXPECT_EQ(r.box_part(), nullptr);
    EXPECT_EQ(Role::kind_word(Role::Kind::Consumer), "consumer");
    EXPECT_EQ(BoxPart(BP::Edge{Coord::X, {Side::Min, Side::Min}}).name(), "Edge");
}

}  // namespace
}  // namespace norve::topo
