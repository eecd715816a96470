/*
 * Fixes the byte format from both ends: the exact bytes the writer appends, and what the reader
 * returns or refuses for given bytes. A BinaryWriter adds to a vector owned by the caller, and a
 * BinaryReader moves forward through its input, so values have to be read in the order they were
 * written. Failures come back as a BinaryError inside std::expected, and several tests check how
 * far the reader had moved by then.
 */
#include "platform/serial/binary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

using Bytes = std::vector<std::uint8_t>;

Bytes varint_bytes(std::uint64_t v) {
    Bytes out;
    BinaryWriter(out).varint(v);
    return out;
}

// Seven bits go into a byte, lowest group first, with the high bit set while more follow. For 300
// the low group is 0x2C, written as 0xAC, and the rest is 2. UINT64_MAX fills nine groups with 63
// bits and needs a tenth byte for the last one.
TEST(BinaryWriter, VarintsAreLeb128) {
    const std::pair<std::uint64_t, Bytes> cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16384, {0x80, 0x80, 0x01}},
        {4294967295u, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const auto& [value, bytes] : cases) EXPECT_EQ(varint_bytes(value), bytes) << value;
}

// The bits of 1.0 are 0x3FF0000000000000, so low byte first puts F0 3F at the end. Negative zero
// is the sign bit alone, which lands in the final byte as 0x80.
TEST(BinaryWriter, DoublesAreLittleEndianBits) {
    Bytes out;
    BinaryWriter w(out);
    w.f64(1.0);
    w.f64(-0.0);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x80}));
}

// Four bytes supply 28 bits, so the fifth may add just four more: 0x0F fits and 0x10 would set bit
// 32. A fifth byte with its continuation bit set, such as 0x8F, is refused at once, and the sixth
// byte stays unread.
TEST(BinaryReader, Varint32WidthRules) {
    struct Case {
        Bytes in;
        std::expected<std::uint32_t, BinaryError> out;
        std::size_t consumed;
    };
    const Case cases[] = {
        {{0x00}, 0u, 1},
        {{0x80, 0x00}, 0u, 2},  // over-long forms are accepted within the width
        {{0xAC, 0x02, 0x99}, 300u, 2},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 4294967295u, 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x10}, std::unexpected(BinaryError::UnterminatedVarint), 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x8F, 0x00}, std::unexpected(BinaryError::UnterminatedVarint), 5},
        {{0x80}, std::unexpected(BinaryError::End), 1},
        {{}, std::unexpected(BinaryError::End), 0},
    };
    for (const auto& c : cases) {
        BinaryReader r(c.in);
        EXPECT_EQ(r.varint32(), c.out) << ::testing::PrintToString(c.in);
        // The position is checked after failures too: a lone 0x80 is consumed before the end is
        // noticed, so one byte is gone.
        EXPECT_EQ(c.in.size() - r.remaining(), c.consumed) << ::testing::PrintToString(c.in);
    }
}

// The tenth byte has room for bit 63 alone, so 0x01 passes and 0x02 is refused. The five bytes
// ending in 0x10, too wide for varint32, are valid here: 0x10 shifted by 28 is 0x100000000, and
// the lower groups add 0xFFFFFFF.
TEST(BinaryReader, Varint64WidthRules) {
    struct Case {
        Bytes in;
        std::expected<std::uint64_t, BinaryError> out;
    };
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, UINT64_MAX},
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 0u},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, std::unexpected(BinaryError::UnterminatedVarint)},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x00}, std::unexpected(BinaryError::UnterminatedVarint)},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x10}, 0x10FFFFFFFull},
        {{0xFF, 0xFF}, std::unexpected(BinaryError::End)},
    };
    for (const auto& c : cases) {
        BinaryReader r(c.in);
        EXPECT_EQ(r.varint64(), c.out) << ::testing::PrintToString(c.in);
    }
}

TEST(BinaryReader, DoublesKeepEveryBit) {
    // A NaN with payload bits 0x123. It is unequal even to itself, so the comparison below works
    // on bit patterns, which also tells -0.0 from 0.0.
    const double nan = std::bit_cast<double>(0x7FF8000000000123ull);
    for (double v : {1.0, -0.0, std::numeric_limits<double>::infinity(), 5e-324, nan}) {
        Bytes out;
        BinaryWriter(out).f64(v);
        BinaryReader r(out);
        const auto back = r.f64();
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(v));
        EXPECT_EQ(r.remaining(), 0u);
    }
    const Bytes seven{0, 0, 0, 0, 0, 0, 0xF0};
    BinaryReader short_input(seven);
    EXPECT_EQ(short_input.f64(), std::unexpected(BinaryError::End));
}

TEST(BinaryReader, MarkersAndBoolsAreZeroOrOne) {
    const Bytes in{0x00, 0x01, 0x02};
    BinaryReader r(in);
    EXPECT_EQ(r.marker(), false);
    EXPECT_EQ(r.marker(), true);
    EXPECT_EQ(r.marker(), std::unexpected(BinaryError::BadMarker));
    // A second reader starts again at the first byte, so both methods see the same input, and 0x02
    // gives each its own error.
    BinaryReader b(in);
    EXPECT_EQ(b.boolean(), false);
    EXPECT_EQ(b.boolean(), true);
    EXPECT_EQ(b.boolean(), std::unexpected(BinaryError::BadBool));
}

TEST(BinaryReader, ZigzagAndStrings) {
    Bytes out;
    BinaryWriter w(out);
    for (std::int64_t v : {0, -1, 1, -2}) w.zigzag(v);
    w.zigzag(INT64_MIN);
    w.string("h\xC3\xA9");
    // Zigzag interleaves the signs, so 0, -1, 1, -2 become 0, 1, 2, 3 and take one byte apiece.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0, 1, 2, 3}));
    BinaryReader r(out);
    for (std::int64_t v : {0, -1, 1, -2}) EXPECT_EQ(r.zigzag(), v);
    EXPECT_EQ(r.zigzag(), INT64_MIN);
    EXPECT_EQ(r.string(), "h\xC3\xA9");
    // The length prefix 2 is satisfied, but 0xC3 opens a two-byte sequence and 0x28 is no
    // continuation byte. The input further down instead declares five bytes and holds one.
    const Bytes bad_utf8{0x02, 0xC3, 0x28};
    BinaryReader bad(bad_utf8);
    EXPECT_EQ(bad.string(), std::unexpected(BinaryError::BadUtf8));
    const Bytes cut{0x05, 'a'};
    BinaryReader short_string(cut);
    EXPECT_EQ(short_string.string(), std::unexpected(BinaryError::End));
}

TEST(BinaryReader, ReservationNeverTrustsTheDeclaredCount) {
    const Bytes in(100, 0);
    const BinaryReader r(in);
    EXPECT_EQ(r.reservation<double>(1000), 0u);        // more elements than bytes: none
    // The count is measured against remaining bytes, not against sizeof(double): 100 elements pass
    // with 100 bytes left.
    EXPECT_EQ(r.reservation<double>(100), 100u);
    EXPECT_EQ(r.reservation<std::uint8_t>(50), 50u);
    // Three MiB of input makes the declared count plausible, so the 1 MiB cap decides the result:
    // 131072 doubles of eight bytes.
    const Bytes big(3u << 20, 0);
    const BinaryReader rb(big);
    EXPECT_EQ(rb.reservation<double>(3u << 20), (1u << 20) / sizeof(double));  // 1 MiB worth
}

TEST(BinaryError, FixedSentences) {
    EXPECT_EQ(message(BinaryError::End), "Hit the end of buffer, expected more data");
    EXPECT_EQ(message(BinaryError::BadBool), "Found a bool that wasn't 0 or 1");
    EXPECT_EQ(message(BinaryError::BadUtf8), "Tried to parse invalid utf-8");
    // These two sentences are left open; what matters is that they differ from the general one.
    EXPECT_NE(message(BinaryError::UnterminatedVarint), message(BinaryError::Invalid));
    EXPECT_NE(message(BinaryError::BadMarker), message(BinaryError::Invalid));
}

}  // namespace
}  // namespace norve::platform
