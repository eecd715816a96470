/*
 * Checks the streaming hashers against fixed hashes, and against each other when the same bytes
 * arrive in different pieces. A hasher starts from its keys, takes words or byte spans in order,
 * and gives the hash at finish. The expected SipHash-1-3 values are signed, so results pass
 * through a cast that keeps their bits before they are compared.
 */
#include "platform/siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

std::int64_t as_signed(std::uint64_t v) { return static_cast<std::int64_t>(v); }

std::vector<std::byte> counting_bytes(std::size_t n) {
    std::vector<std::byte> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = std::byte(i);
    return out;
}

// The handle hash: serial (u64), index (u32), generation (u32), zero keys.
TEST(SipHash13, HashesHandleFields) {
    struct Case { std::uint64_t serial; std::uint32_t index, generation; std::int64_t hash; };
    const Case cases[] = {
        {0, 0, 0, 8556445246977061536LL},
        {0, 1, 0, 8311861578736502650LL},
        {1, 2, 3, 4417724211370468105LL},
    };
    for (const auto& c : cases) {
        SipHasher13 h;
        h.write_u64(c.serial);
        h.write_u32(c.index);
        h.write_u32(c.generation);
        EXPECT_EQ(as_signed(h.finish()), c.hash) << c.serial << " " << c.index << " " << c.generation;
    }
}

TEST(SipHash13, HashesOneWord) {
    struct Case { std::uint64_t serial; std::int64_t hash; };
    const Case cases[] = {{0, -4800647303603446203LL}, {1, 2206609067086327257LL}};
    for (const auto& c : cases) {
        SipHasher13 h;
        h.write_u64(c.serial);
        EXPECT_EQ(as_signed(h.finish()), c.hash) << c.serial;
        // The one-shot function, given the word's bytes as they lie in memory, must agree with the
        // streamed word.
        EXPECT_EQ(as_signed(norve::platform::siphash13(std::as_bytes(std::span(&c.serial, 1)))),
                  c.hash);
    }
}

// The published SipHash-2-4 vectors (key 00..0f, message 00..n-1) check the shared round code.
TEST(SipHash24, MatchesPublishedVectors) {
    struct Case { std::size_t length; std::uint64_t hash; };
    // Length 0 hashes no message bytes; length 15 is one full 8-byte word and the longest possible
    // tail, 7 bytes.
    const Case cases[] = {{0, 0x726fdb47dd0e0e31ULL}, {15, 0xa129ca6149be45e5ULL}};
    for (const auto& c : cases) {
        // The key bytes 00 to 0f form two little-endian words, so byte 00 is the lowest of the
        // first.
        SipHasher24 h(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL);
        h.write(counting_bytes(c.length));
        EXPECT_EQ(h.finish(), c.hash) << c.length;
    }
}

TEST(SipHash13, PiecesHashLikeTheWhole) {
    const auto bytes = counting_bytes(37);
    SipHasher13 whole;
    whole.write(bytes);
    for (std::size_t cut1 = 0; cut1 <= bytes.size(); cut1 += 3) {
        // Starting at cut1 makes the middle piece empty once per outer step; the steps of 3 and 5
        // put most cuts off the 8-byte word borders.
        for (std::size_t cut2 = cut1; cut2 <= bytes.size(); cut2 += 5) {
            SipHasher13 h;
            std::span<const std::byte> all(bytes);
            h.write(all.subspan(0, cut1));
            h.write(all.subspan(cut1, cut2 - cut1));
            h.write(all.subspan(cut2));
            EXPECT_EQ(h.finish(), whole.finish()) << cut1 << " " << cut2;
        }
    }
}

// Both messages are all zero bytes, 4 against 8, so only their length can tell them apart.
TEST(SipHash13, LengthTakesPart) {
    SipHasher13 a, b;
    a.write_u32(0);
    b.write_u64(0);
    EXPECT_NE(a.finish(), b.finish());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::platform
