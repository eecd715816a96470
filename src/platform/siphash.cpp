// platform/siphash.cpp
#include "platform/siphash.h"

#include <bit>
#include <cstring>

namespace norve::platform {

namespace {

// Mixes the four words in place. Later steps use values just updated, so the order is part of the
// result; additions wrap modulo 2^64.
inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}

}  // namespace

template <int C, int D>
SipHasher<C, D>::SipHasher(std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL) {}

// The word enters v3_ before the rounds and v0_ after them; finish() treats its last word the same
// way.
template <int C, int D>
void SipHasher<C, D>::absorb(std::uint64_t m) {
    v3_ ^= m;
    for (int i = 0; i < C; ++i) sip_round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
}

template <int C, int D>
void SipHasher<C, D>::write(std::span<const std::byte> bytes) {
    length_ += bytes.size();
    std::size_t i = 0;
    // Fill the pending word first, then take whole words, then keep the rest.
    while (tail_len_ != 0 && i < bytes.size()) {
        // With three bytes pending the shift is 24, so the new byte lands in bits 24 to 31.
        tail_ |= std::uint64_t(std::to_integer<std::uint8_t>(bytes[i++])) << (8 * tail_len_);
        if (++tail_len_ == 8) {
            absorb(tail_);
            // Later bytes are ORed in, so old bits must be cleared.
            tail_ = 0;
            tail_len_ = 0;
        }
    }
    // Here either no bytes are pending or the input is used up, so whole words can skip tail_.
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t m = 0;
        // Counting down leaves bytes[i] lowest, whatever the host's byte order.
        for (int b = 7; b >= 0; --b) m = (m << 8) | std::to_integer<std::uint8_t>(bytes[i + b]);
        absorb(m);
    }
    for (; i < bytes.size(); ++i) {
        // At most seven bytes remain, so tail_len_ stays below 8.
        tail_ |= std::uint64_t(std::to_integer<std::uint8_t>(bytes[i])) << (8 * tail_len_);
        ++tail_len_;
    }
}

template <int C, int D>
void SipHasher<C, D>::write_u8(std::uint8_t v) {
    const std::byte b[1] = {std::byte{v}};
    write(b);
}

template <int C, int D>
void SipHasher<C, D>::write_u16(std::uint16_t v) {
    // Low byte first: 0x1234 is fed as 0x34, 0x12.
    const std::byte b[2] = {std::byte(v & 0xff), std::byte(v >> 8)};
    write(b);
}

template <int C, int D>
void SipHasher<C, D>::write_u32(std::uint32_t v) {
    std::byte b[4];
    for (int i = 0; i < 4; ++i) b[i] = std::byte((v >> (8 * i)) & 0xff);
    write(b);
}

template <int C, int D>
void SipHasher<C, D>::write_u64(std::uint64_t v) {
    std::byte b[8];
    for (int i = 0; i < 8; ++i) b[i] = std::byte((v >> (8 * i)) & 0xff);
    write(b);
}

template <int C, int D>
void SipHasher<C, D>::write_f64(double v) {
    // The bit pattern is hashed, so 0.0 and -0.0 differ although they compare equal.
    write_u64(std::bit_cast<std::uint64_t>(v));
}

template <int C, int D>
std::uint64_t SipHasher<C, D>::finish() const {
    // Working on copies leaves the running state untouched.
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    // The top byte holds the length modulo 256 and the tail fills at most the lower 56 bits, so
    // they never overlap. After 11 bytes, the top byte is 11 and three tail bytes sit in bits 0 to
    // 23.
    const std::uint64_t last = (length_ << 56) | tail_;
    v3 ^= last;
    for (int i = 0; i < C; ++i) sip_round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < D; ++i) sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

// The member definitions live in this source, so another pair of round counts needs its own
// instantiation here to link.
template class SipHasher<1, 3>;
template class SipHasher<2, 4>;

std::uint64_t siphash13(std::span<const std::byte> bytes) {
    SipHasher13 h;
    h.write(bytes);
    return h.finish();
}

}  // namespace norve::platform
