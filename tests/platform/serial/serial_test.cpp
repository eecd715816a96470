// The serial framework on small kernel-shaped types: JSON writing, the binary layouts, and
// mutated input. Reading JSON is in serial_json_test.cpp.
#include "platform/serial/serial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "support/platform/serial_types.h"

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

using namespace serial_types;

using Bytes = std::vector<std::uint8_t>;

// Objects list their fields in declaration order with no spaces, and a variant is an object whose
// single key names the alternative it holds.
TEST(SerialWrite, CompactJsonInDeclarationOrder) {
    EXPECT_EQ(to_json(FaceId{12, 0}).value(), R"({"index":12,"generation":0})");
    EXPECT_EQ(to_json(EntityId{FaceId{12, 0}}).value(), R"({"Face":{"index":12,"generation":0}})");
    EXPECT_EQ(to_json(Orientation::Reversed).value(), R"("Reversed")");
    EXPECT_EQ(to_json(Geometry{DegenerateGeometry{{0.0, 1.5}}}).value(), R"({"Degenerate":{"range":{"lo":0.0,"hi":1.5}}})");
    EXPECT_EQ(to_json(Slot{3, std::nullopt}).value(), R"({"generation":3,"value":null})");
    // A whole double still gets a fraction (1 becomes 1.0), negative zero keeps its sign, and 1e20
    // is written with a plus in its exponent.
    EXPECT_EQ(to_json(Slot{1, Vertex{{1, -0.0, 1e-7}, 1e20}}).value(),
              R"({"generation":1,"value":{"point":[1.0,-0.0,1e-7],"tolerance":1e+20}})");
    EXPECT_EQ(to_json(Body{BodyKind::Wire, {}, 300}).value(), R"({"kind":"Wire","free_vertices":[],"samples":300})");
    EXPECT_EQ(to_json(std::pair<VertexId, std::array<double, 2>>{{1, 2}, {0.5, 2}}).value(),
              R"([{"index":1,"generation":2},[0.5,2.0]])");
    EXPECT_EQ(to_json(std::string("a\"b\\c\n\x01\x7f\xC3\xA9")).value(), "\"a\\\"b\\\\c\\n\\u0001\x7f\xC3\xA9\"");
}

TEST(SerialWrite, NonFiniteDoubleIsAnEncodeErrorNamingItsField) {
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case {
        Vertex v;
        std::string message;
    };
    // The last case has two non-finite fields, and the message must name `point`, the first of
    // them in declaration order.
    const Case cases[] = {
        {{{0, 0, 0}, inf}, "the non-finite number inf in field `tolerance` cannot be written as JSON"},
        {{{0, -inf, 0}, 1}, "the non-finite number -inf in field `point` cannot be written as JSON"},
        {{{NAN, 0, 0}, inf}, "the non-finite number NaN in field `point` cannot be written as JSON"},
    };
    for (const auto& c : cases) {
        const auto out = to_json(c.v);
        ASSERT_FALSE(out.has_value());
        EXPECT_EQ(out.error().message(), c.message);
    }
    // A bare list has no field to name, so the message leaves that part out.
    EXPECT_EQ(to_json(std::vector<double>{1, NAN}).error().message(),
              "the non-finite number NaN cannot be written as JSON");
}

TEST(SerialBinary, LayoutsByKind) {
    // Integers are varints, seven bits a byte, lowest first, with the top bit set while more
    // follow: 300 is 2 * 128 + 44, so 0x2C | 0x80 = 0xAC, then 0x02.
    EXPECT_EQ(to_binary(EdgeId{300, 1}), (Bytes{0xAC, 0x02, 0x01}));
    // The alternative's position in the variant comes first, here 2, then index and generation.
    EXPECT_EQ(to_binary(EntityId{FaceId{12, 0}}), (Bytes{0x02, 0x0C, 0x00}));
    EXPECT_EQ(to_binary(Orientation::Reversed), (Bytes{0x01}));
    EXPECT_EQ(to_binary(Slot{0, std::nullopt}), (Bytes{0x00, 0x00}));
    EXPECT_EQ(to_binary(std::vector<VertexId>{}), (Bytes{0x00}));
    // A double is its eight raw bytes, lowest first, so the 0x3FF0 that starts 1.0 comes last and
    // reversed.
    Bytes slot{0x02, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};  // generation, marker, x = 1.0
    slot.resize(slot.size() + 24, 0);                        // y, z, tolerance
    EXPECT_EQ(to_binary(Slot{2, Vertex{{1, 0, 0}, 0}}), slot);
    EXPECT_EQ(to_binary(Body{BodyKind::General, {{1, 0}, {2, 0}}, 0}), (Bytes{0x03, 0x02, 1, 0, 2, 0, 0}));
    // One byte for the alternative and two doubles: 1 + 2 * 8 = 17.
    EXPECT_EQ(to_binary(Geometry{DegenerateGeometry{{0, 0}}}).size(), 17u);
}

TEST(SerialBinary, RoundTripsAndRefusals) {
    // The largest 32-bit and 64-bit values need the longest varints, five and ten bytes.
    const Body body{BodyKind::Sheet, {{5, 1}, {4294967295u, 0}}, UINT64_MAX};
    EXPECT_EQ(from_binary<Body>(to_binary(body)), body);
    // Infinity is refused in JSON but must survive here, since binary keeps the raw bits of a
    // double.
    const Geometry g = CurveGeometry{{7, 0}, {-1, std::numeric_limits<double>::infinity()}};
    EXPECT_EQ(from_binary<Geometry>(to_binary(g)), g);

    struct Case {
        Bytes in;
        BinaryError error;
    };
    // In the second case the fifth byte holds bits 28 and up, so 0x10 would set bit 32, past a
    // 32-bit value. In the third the alternative is valid, but the index stops after a byte that
    // promises another.
    const Case entity_cases[] = {
        {{0x03, 0x00, 0x00}, BinaryError::Invalid},  // one past the last variant
        {{0x80, 0x80, 0x80, 0x80, 0x10}, BinaryError::UnterminatedVarint},
        {{0x02, 0x80}, BinaryError::End},
    };
    for (const auto& c : entity_cases) EXPECT_EQ(from_binary<EntityId>(c.in), std::unexpected(c.error));
    EXPECT_EQ(from_binary<Orientation>(Bytes{0x02}), std::unexpected(BinaryError::Invalid));
    EXPECT_EQ(from_binary<Slot>(Bytes{0x00, 0x02}), std::unexpected(BinaryError::BadMarker));
    // A validating type's refusal is the generic failure in binary.
    Bytes reversed;
    // The bytes are put together by hand to give alternative 1 a range whose lo, 2, is above its
    // hi, 1.
    BinaryWriter w(reversed);
    w.byte(1);
    w.f64(2);
    w.f64(1);
    EXPECT_EQ(from_binary<Geometry>(reversed), std::unexpected(BinaryError::Invalid));
    // Cut anywhere, the input ends early.
    const Bytes full = to_binary(Slot{300, Vertex{{1, 2, 3}, 4}});
    // The full length is left out because it would read successfully. The cuts fall inside the
    // varint of 300, before the marker and within the doubles.
    for (std::size_t cut = 0; cut < full.size(); ++cut)
        EXPECT_EQ(from_binary<Slot>(std::span(full.data(), cut)), std::unexpected(BinaryError::End)) << cut;
    // A list whose count is far beyond the input fails on the missing bytes, not on memory.
    EXPECT_EQ(from_binary<std::vector<double>>(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
              std::unexpected(BinaryError::End));
}

// Mutated input (a byte dropped, changed or inserted, or the text cut) never crashes: it reads, or
// fails with a placed error; whatever reads writes back to a text that reads the same again.
TEST(SerialRobustness, MutatedInputReadsOrFailsCleanly) {
    // A Body holds no doubles, so no NaN can make the equality checks below fail on a correct
    // round trip.
    const std::vector<Body> bodies{{BodyKind::General, {{1, 2}, {3, 4}}, 23}, {BodyKind::Wire, {}, 0}};
    const std::string text = to_json(bodies).value();
    const auto binary = to_binary(bodies);
    // The fixed seed gives the same mutations on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    // JSON punctuation, number characters and the letters of true, false and null keep many
    // mutations close to valid JSON; 0x80 alone is invalid UTF-8.
    const std::string alphabet = "{}[],:\"0123456789-.eE \ntrufalsn\x80";
    for (int round = 0; round < 20000; ++round) {
        std::string t = text;
        // The position is always inside the text, so erasing and indexing are in range; a cut at 0
        // leaves an empty text.
        const std::size_t at = rng() % t.size();
        switch (rng() % 4) {
            case 0: t.erase(at, 1); break;
            case 1: t[at] = alphabet[rng() % alphabet.size()]; break;
            case 2: t.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            case 3: t.resize(at); break;
        }
        const auto v = from_json<std::vector<Body>>(t);
        if (v) {
            const std::string again = to_json(*v).value();
            // Values are compared, not texts, because a mutation may add a space that the compact
            // writer drops.
            EXPECT_EQ(from_json<std::vector<Body>>(again), *v) << t;
        } else {
            EXPECT_GE(v.error().line, 1u) << t;
            // For a text cut to nothing this bound demands column 0.
            EXPECT_LE(v.error().column, t.size()) << t;
        }
        // The same text also goes the two-step way, through a parsed document; its outcome is not
        // compared with the direct reader's.
        if (const auto doc = parse_json(t)) {
            const auto d = read_json<std::vector<Body>>(*doc);
            if (d) {
                EXPECT_EQ(read_json<std::vector<Body>>(parse_json(to_json(*d).value()).value()), *d) << t;
            }
        }
        auto b = binary;
        const std::size_t bat = rng() % b.size();
        b[bat] = static_cast<std::uint8_t>(rng());
        // The cut falls at the changed byte and drops it too, so these rounds test a plain prefix
        // of the original bytes.
        if (rng() % 2) b.resize(bat);
        if (const auto bv = from_binary<std::vector<Body>>(b)) {
            EXPECT_EQ(from_binary<std::vector<Body>>(to_binary(*bv)), *bv);
        }
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::platform
