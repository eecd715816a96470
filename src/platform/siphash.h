// platform/siphash.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace norve::platform {

// SipHash with C compression rounds per message block and D finalisation rounds, as a streaming
// hasher: feeding bytes in pieces gives the same value as feeding them at once. Integers are fed
// little-endian in their own width. The system's hashes use SipHash-1-3 with both keys 0.
template <int C, int D>
class SipHasher {
public:
    explicit SipHasher(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

    void write(std::span<const std::byte> bytes);
    void write_u8(std::uint8_t v);
    void write_u16(std::uint16_t v);
    void write_u32(std::uint32_t v);
    void write_u64(std::uint64_t v);
    void write_i64(std::int64_t v) { write_u64(static_cast<std::uint64_t>(v)); }
    void write_f64(double v);

    // The hash of everything fed so far; the hasher can go on being fed afterwards.
    std::uint64_t finish() const;

private:
    void absorb(std::uint64_t m);

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;     // bytes not yet forming a whole word, little-endian
    std::size_t tail_len_ = 0;   // 0..7
    std::uint64_t length_ = 0;   // total bytes fed
};

using SipHasher13 = SipHasher<1, 3>;
using SipHasher24 = SipHasher<2, 4>;

extern template class SipHasher<1, 3>;
extern template class SipHasher<2, 4>;

// SipHash-1-3 of `bytes` with both keys 0.
std::uint64_t siphash13(std::span<const std::byte> bytes);

}  // namespace norve::platform
