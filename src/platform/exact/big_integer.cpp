/*
 * Implements sign-and-magnitude integer arithmetic on 32-bit limbs, using wider intermediates to
 * hold carries. Addition compares signs first: equal signs add magnitudes, opposite signs subtract
 * the smaller magnitude from the larger. Multiplication accumulates schoolbook partial products in
 * a separate buffer. Every result leaves with a non-zero top limb and zero stored as size 0,
 * non-negative; comparison and sign tests depend on that form. A result that outgrows the storage
 * throws rather than wraps.
 */
#include "platform/exact/big_integer.h"

#include "platform/fault.h"

#include <algorithm>

namespace norve::platform {

namespace {

[[noreturn]] void too_large() { throw InternalFault("kernel bug: an exact predicate integer exceeds its capacity"); }

}  // namespace

BigInteger BigInteger::make(std::int64_t m, int shift) {
    BigInteger r;
    if (m == 0) return r;
    r.negative_ = m < 0;
    // Negating after the conversion to unsigned keeps the most negative int64 defined: it yields
    // 2^63.
    const std::uint64_t magnitude = m < 0 ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
    const std::size_t whole = static_cast<std::size_t>(shift / 32);
    // At most 64 + 31 bits, so 128 hold it. For m = 3, shift = 33: whole is 1, v is 6, and the
    // limbs become {0, 6}.
    unsigned __int128 v = static_cast<unsigned __int128>(magnitude) << (shift % 32);
    std::size_t i = whole;
    while (v != 0) {
        if (i == kLimbs) too_large();
        r.limbs_[i++] = static_cast<std::uint32_t>(v);
        v >>= 32;
    }
    r.size_ = i;
    return r;
}

BigInteger BigInteger::operator-() const {
    BigInteger r = *this;
    if (r.size_ != 0) r.negative_ = !r.negative_;
    return r;
}

BigInteger operator+(const BigInteger& a, const BigInteger& b) {
    BigInteger r;
    if (a.negative_ == b.negative_) {
        r = BigInteger::add_magnitudes(a, b);
        r.negative_ = a.negative_;
    } else if (BigInteger::compare_magnitudes(a, b) >= 0) {
        r = BigInteger::subtract_magnitudes(a, b);
        r.negative_ = a.negative_;
    } else {
        r = BigInteger::subtract_magnitudes(b, a);
        r.negative_ = b.negative_;
    }
    // Cancellation can leave zero limbs on top: 5 + (-5) arrives here with size 1 and becomes size
    // 0.
    r.trim();
    return r;
}

BigInteger operator*(const BigInteger& a, const BigInteger& b) {
    BigInteger r;
    if (a.size_ == 0 || b.size_ == 0) return r;
    // A product has at least a.size_ + b.size_ - 1 limbs, so a larger sum cannot fit. At exactly
    // kLimbs + 1 it still may, hence the spare limb in acc and the later check.
    if (a.size_ + b.size_ > BigInteger::kLimbs + 1) too_large();
    std::array<std::uint64_t, BigInteger::kLimbs + 1> acc{};
    for (std::size_t i = 0; i < a.size_; ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size_; ++j) {
            // Cannot overflow: (2^32 - 1)^2 + 2·(2^32 - 1) = 2^64 - 1.
            const std::uint64_t t = acc[i + j] + static_cast<std::uint64_t>(a.limbs_[i]) * b.limbs_[j] + carry;
            acc[i + j] = t & 0xffffffffu;
            carry = t >> 32;
        }
        for (std::size_t k = i + b.size_; carry != 0; ++k) {
            if (k > BigInteger::kLimbs) too_large();
            const std::uint64_t t = acc[k] + carry;
            acc[k] = t & 0xffffffffu;
            carry = t >> 32;
        }
    }
    std::size_t n = std::min(a.size_ + b.size_, BigInteger::kLimbs + 1);
    while (n > 0 && acc[n - 1] == 0) --n;
    if (n > BigInteger::kLimbs) too_large();
    for (std::size_t i = 0; i < n; ++i) r.limbs_[i] = static_cast<std::uint32_t>(acc[i]);
    r.size_ = n;
    r.negative_ = a.negative_ != b.negative_;
    return r;
}

int BigInteger::compare_magnitudes(const BigInteger& a, const BigInteger& b) {
    // Sizes alone decide only because neither operand has a zero top limb.
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (std::size_t i = a.size_; i-- > 0;)
        if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
}

BigInteger BigInteger::add_magnitudes(const BigInteger& a, const BigInteger& b) {
    BigInteger r;
    const std::size_t n = std::max(a.size_, b.size_);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t t = carry + (i < a.size_ ? a.limbs_[i] : 0u) + (i < b.size_ ? b.limbs_[i] : 0u);
        r.limbs_[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    r.size_ = n;
    if (carry != 0) {
        if (n == kLimbs) too_large();
        r.limbs_[r.size_++] = static_cast<std::uint32_t>(carry);
    }
    return r;
}

BigInteger BigInteger::subtract_magnitudes(const BigInteger& a, const BigInteger& b) {
    BigInteger r;
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.size_; ++i) {
        const std::uint64_t subtrahend = (i < b.size_ ? b.limbs_[i] : 0u) + borrow;
        const std::uint64_t minuend = a.limbs_[i];
        // With limb 0 minus 1, borrow becomes 1 and the stored limb is 2^32 - 1. The subtrahend
        // itself may reach 2^32, which 64 bits hold.
        borrow = minuend < subtrahend;
        r.limbs_[i] = static_cast<std::uint32_t>(minuend + (borrow << 32) - subtrahend);
    }
    r.size_ = a.size_;
    return r;
}

void BigInteger::trim() {
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
    if (size_ == 0) negative_ = false;
}

}  // namespace norve::platform
