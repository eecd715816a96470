// tests/support/ops/digest.h: FNV-1a over 64-bit words, for tests that hold many results to the bits
// they were recorded with.
#pragma once
#include <bit>
#include <cstdint>
#include <string>

namespace norve::testing {

struct Digest {
    std::uint64_t value = 0xcbf29ce484222325u;

    void fold(std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            value ^= (word >> (8 * i)) & 0xffu;
            value *= 0x100000001b3u;
        }
    }
    void bits(double x) { fold(std::bit_cast<std::uint64_t>(x)); }
    // The length, then each character.
    void text(const std::string& s) {
        fold(s.size());
        for (const char c : s) fold(static_cast<unsigned char>(c));
    }
};

}  // namespace norve::testing
