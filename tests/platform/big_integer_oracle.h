// An independent check for the exact predicates: the determinants evaluated in plain signed big
// integers, after every coordinate is made an integer by one common power of two.
#pragma once
#include "platform/vec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace norve::testing {

// A signed integer of any size, kept as a sign and a magnitude in base 2^32. Results are trimmed
// before they leave the public functions, so the top limb is nonzero and zero is an empty,
// non-negative number; sign and the magnitude comparison rely on that form. The private magnitude
// helpers ignore signs and may leave zero limbs on top, so the operators set the sign and trim
// after them.
class BigInt {
public:
    BigInt() = default;
    // m·2^shift for an integer m with |m| < 2^53 and shift ≥ 0.
    static BigInt make(std::int64_t m, int shift) {
        BigInt r;
        r.negative_ = m < 0;
        std::uint64_t u = m < 0 ? static_cast<std::uint64_t>(-m) : static_cast<std::uint64_t>(m);
        // The shift is split into whole zero limbs and a rest of 0 to 31 bits. For m = 3 and shift
        // = 33 this gives one zero limb and 3 << 1 = 6, so the limbs {0, 6} stand for 6·2^32 =
        // 3·2^33.
        r.limbs_.assign(static_cast<std::size_t>(shift / 32), 0u);
        const int bits = shift % 32;
        // A 53-bit value shifted by up to 31 bits needs 84 bits, more than 64 can hold.
        unsigned __int128 v = static_cast<unsigned __int128>(u) << bits;
        while (v != 0) { r.limbs_.push_back(static_cast<std::uint32_t>(v)); v >>= 32; }
        r.trim();
        return r;
    }
    int sign() const { return limbs_.empty() ? 0 : (negative_ ? -1 : 1); }

    friend BigInt operator+(const BigInt& a, const BigInt& b) {
        if (a.negative_ == b.negative_) { BigInt r = add_magnitudes(a, b); r.negative_ = a.negative_; r.trim(); return r; }
        // With unlike signs the smaller magnitude is taken from the larger, whose sign wins: 5 +
        // (-7) becomes -(7 - 5) = -2. Equal magnitudes leave only zero limbs, and trim then clears
        // the sign.
        if (compare_magnitudes(a, b) >= 0) { BigInt r = sub_magnitudes(a, b); r.negative_ = a.negative_; r.trim(); return r; }
        BigInt r = sub_magnitudes(b, a);
        r.negative_ = b.negative_;
        r.trim();
        return r;
    }
    friend BigInt operator-(const BigInt& a, const BigInt& b) {
        BigInt nb = b;
        // This can briefly make a negative zero, which the addition copes with because it trims
        // its result.
        nb.negative_ = !nb.negative_;
        return a + nb;
    }
    friend BigInt operator*(const BigInt& a, const BigInt& b) {
        BigInt r;
        if (a.limbs_.empty() || b.limbs_.empty()) return r;
        // Schoolbook multiplication. The slots are 64 bits wide but hold one 32-bit digit each
        // between steps.
        std::vector<std::uint64_t> acc(a.limbs_.size() + b.limbs_.size() + 1, 0);
        for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
                // Cannot overflow: with all three terms at their largest, (2^32 - 1)^2 + 2(2^32 -
                // 1) is exactly 2^64 - 1.
                const std::uint64_t t = acc[i + j] + static_cast<std::uint64_t>(a.limbs_[i]) * b.limbs_[j] + carry;
                acc[i + j] = t & 0xffffffffu;
                carry = t >> 32;
            }
            std::size_t k = i + b.limbs_.size();
            while (carry != 0) {
                const std::uint64_t t = acc[k] + carry;
                acc[k++] = t & 0xffffffffu;
                carry = t >> 32;
            }
        }
        r.limbs_.assign(acc.begin(), acc.end());
        r.negative_ = a.negative_ != b.negative_;
        r.trim();
        return r;
    }

private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
        // Keeps zero in a single form, so that two zeros do not differ by sign.
        if (limbs_.empty()) negative_ = false;
    }
    static int compare_magnitudes(const BigInt& a, const BigInt& b) {
        // Comparing lengths first is valid only for trimmed operands, since a zero top limb would
        // make a number look larger.
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }
    static BigInt add_magnitudes(const BigInt& a, const BigInt& b) {
        BigInt r;
        const std::size_t n = std::max(a.limbs_.size(), b.limbs_.size());
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The 64-bit carry comes first, so the whole sum is done in 64 bits and the limbs
            // cannot wrap.
            const std::uint64_t t = carry + (i < a.limbs_.size() ? a.limbs_[i] : 0u) + (i < b.limbs_.size() ? b.limbs_[i] : 0u);
            r.limbs_.push_back(static_cast<std::uint32_t>(t));
            carry = t >> 32;
        }
        if (carry) r.limbs_.push_back(static_cast<std::uint32_t>(carry));
        return r;
    }
    // |a| − |b| for |a| ≥ |b|.
    static BigInt sub_magnitudes(const BigInt& a, const BigInt& b) {
        BigInt r;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
            // The subtraction is signed so that a negative t shows a borrow. At the lowest, 0 - 1
            // - (2^32 - 1) = -2^32, adding 2^32 once still brings it back into a limb's range.
            std::int64_t t = static_cast<std::int64_t>(a.limbs_[i]) - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0u);
            borrow = t < 0;
            if (t < 0) t += (std::int64_t{1} << 32);
            r.limbs_.push_back(static_cast<std::uint32_t>(t));
        }
        return r;
    }

    // Least significant limb first.
    std::vector<std::uint32_t> limbs_;
    bool negative_ = false;
};

// Every finite double is m·2^e with an integer |m| < 2^53; the points become integers when all are
// divided by the smallest such 2^e among them.
class Integers {
public:
    // Give it all the points whose coordinates will be converted later: the shift in the call
    // operator is non-negative only if lowest_ covers the value.
    explicit Integers(std::initializer_list<platform::Vec2> points) {
        for (const auto& p : points)
            for (double v : {p.x, p.y}) lowest_ = std::min(lowest_, exponent(v));
    }
    BigInt operator()(double v) const {
        if (v == 0.0) return {};
        const int e = exponent(v);
        // Dividing by 2^e is exact and leaves an odd integer. With coordinates 0.5 and 6 the
        // exponents are -1 and 1, so 6 = 3·2^1 becomes 3·2^2 = 12, which is 6 / 0.5.
        return BigInt::make(static_cast<std::int64_t>(std::ldexp(v, -e)), e - lowest_);
    }

private:
    // The exponent of v's lowest mantissa bit.
    static int exponent(double v) {
        // Zero has no lowest bit and would keep the loop below running forever. The value lies
        // above any double's exponent, so zeros do not affect the minimum.
        if (v == 0.0) return 1 << 20;
        // Starts at the last place of a 53-bit mantissa, or at 2^-1074 for subnormals, then climbs
        // while the value stays an integer. For 6 it starts at -50 and stops at 1, because 6 / 4
        // is not whole.
        int e = std::ilogb(v) - 52;
        e = std::max(e, -1074);
        while (std::fmod(std::ldexp(v, -(e + 1)), 1.0) == 0.0) ++e;
        return e;
    }
    int lowest_ = 1 << 20;
};

// Positive when a, b, c turn counterclockwise, negative when clockwise, zero when collinear:
// (0,0), (1,0), (0,1) gives 1. The common scale is positive and enters squared, so it leaves the
// sign alone.
inline int oracle_orient2d(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c) {
    const Integers n{a, b, c};
    const BigInt det = (n(a.x) - n(c.x)) * (n(b.y) - n(c.y)) - (n(a.y) - n(c.y)) * (n(b.x) - n(c.x));
    return det.sign();
}

// For counterclockwise a, b, c the sign is positive when d lies inside their circle and zero when
// it lies on it; clockwise order flips the sign. For (1,0), (0,1), (-1,0) and d at the origin,
// each lift is 1 and the determinant is 1 + 0 + 1 = 2.
inline int oracle_incircle(platform::Vec2 a, platform::Vec2 b, platform::Vec2 c, platform::Vec2 d) {
    const Integers n{a, b, c, d};
    const BigInt adx = n(a.x) - n(d.x), ady = n(a.y) - n(d.y);
    const BigInt bdx = n(b.x) - n(d.x), bdy = n(b.y) - n(d.y);
    const BigInt cdx = n(c.x) - n(d.x), cdy = n(c.y) - n(d.y);
    const BigInt alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
    const BigInt det = alift * (bdx * cdy - cdx * bdy) + blift * (cdx * ady - adx * cdy) + clift * (adx * bdy - bdx * ady);
    return det.sign();
}

}  // namespace norve::testing
