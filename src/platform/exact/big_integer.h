// platform/exact/big_integer.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace norve::platform {

// A signed integer of up to 8704 bits in fixed storage: enough for a degree-four polynomial in
// any finite doubles once they are written as integers over 2^-1074. It backs the exact
// predicates where floating-point expansions would underflow; nothing allocates.
class BigInteger {
public:
    static constexpr std::size_t kLimbs = 272;

    BigInteger() = default;
    // m·2^shift; shift ≥ 0. A result beyond the capacity throws InternalFault.
    static BigInteger make(std::int64_t m, int shift);

    int sign() const { return size_ == 0 ? 0 : (negative_ ? -1 : 1); }
    BigInteger operator-() const;
    friend BigInteger operator+(const BigInteger& a, const BigInteger& b);
    friend BigInteger operator-(const BigInteger& a, const BigInteger& b) { return a + (-b); }
    friend BigInteger operator*(const BigInteger& a, const BigInteger& b);

private:
    static int compare_magnitudes(const BigInteger& a, const BigInteger& b);
    static BigInteger add_magnitudes(const BigInteger& a, const BigInteger& b);
    static BigInteger subtract_magnitudes(const BigInteger& a, const BigInteger& b);  // |a| ≥ |b|
    void trim();

    std::array<std::uint32_t, kLimbs> limbs_{};  // least significant first
    std::size_t size_ = 0;
    bool negative_ = false;
};

}  // namespace norve::platform
