#include "platform/exact/predicates.h"

#include "platform/exact/big_integer.h"
#include "platform/exact/expansion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <cmath>
#include <optional>
#include <span>

namespace norve::platform {

namespace {

// After scaling, every coordinate lies below 2^top: degree-two products of coordinates and their
// differences stay below 2^1003, degree-four ones below 2^1006, so nothing overflows. Every
// expansion component is then a multiple of the lowest coordinate bit raised to the degree, and
// stays exact while that is at least 2^-1074: the floors below on the scaled lowest bit.
constexpr int kOrientTop = 500;
constexpr int kIncircleTop = 250;
constexpr int kOrientFloor = -537;
constexpr int kIncircleFloor = -268;

// The exponent of the lowest set bit of a non-zero finite double.
int lowest_bit(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0) return -1074 + std::countr_zero(fraction);
    return field - 1075 + std::countr_zero(fraction | (std::uint64_t{1} << 52));
}

// The exponent of a non-zero finite double, as std::ilogb gives it, from its bits.
int binary_exponent(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    if (field != 0) return field - 1023;
    return -1074 + 63 - std::countl_zero(bits & ((std::uint64_t{1} << 52) - 1));
}

// 2^k for k in [-1022, 1023].
double power_of_two(int k) { return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52); }

// How the coordinates of one call spread: the exponent of the largest and the lowest set bit.
struct Spread {
    bool zero = true;
    int largest = 0;
    int lowest = 0;
};

template <std::size_t N>
Spread spread(const std::array<Vec2, N>& points) {
    int largest = -(1 << 20), lowest = 1 << 20;
    for (const Vec2& p : points)
        for (double v : {p.x, p.y}) {
            if (v == 0.0) continue;
            largest = std::max(largest, binary_exponent(v));
            lowest = std::min(lowest, lowest_bit(v));
        }
    if (lowest == 1 << 20) return {};
    return {false, largest, lowest};
}

// Scales all points by one power of two so that the largest coordinate magnitude lies in
// [2^(top-1), 2^top); exact, since the caller has checked the lowest bit stays above its floor.
template <std::size_t N>
void normalise(std::array<Vec2, N>& points, const Spread& s, int top) {
    // Two factors, each a normal power of two, since the shift may pass 1023; every product is
    // exact, as no intermediate value loses a bit.
    const int shift = top - 1 - s.largest;
    const double f = power_of_two(shift / 2), g = power_of_two(shift - shift / 2);
    for (Vec2& p : points) p = {p.x * f * g, p.y * f * g};
}

// Coordinates as integers over the lowest set bit among them.
class Integers {
public:
    explicit Integers(const Spread& s) : base_(s.lowest) {}
    BigInteger operator()(double v) const {
        if (v == 0.0) return {};
        const int low = lowest_bit(v);
        return BigInteger::make(static_cast<std::int64_t>(std::ldexp(v, -low)), low - base_);
    }

private:
    int base_;
};

// a·b − c·d exactly, as at most four components.
std::size_t product_difference(double a, double b, double c, double d, double* h) {
    const TwoTerm l = two_product(a, b);
    const TwoTerm r = two_product(c, d);
    const double left[2] = {l.lo, l.hi};
    const double right[2] = {-r.lo, -r.hi};
    return expansion_sum(left, right, h);
}

// The orientation determinant of three points from their coordinates (no differences):
// (a × b) + (c × a) + (b × c), at most twelve components.
std::size_t orientation(Vec2 a, Vec2 b, Vec2 c, double* h) {
    double ab[4], ca[4], bc[4], abca[8];
    const std::size_t n_ab = product_difference(a.x, b.y, b.x, a.y, ab);
    const std::size_t n_ca = product_difference(c.x, a.y, a.x, c.y, ca);
    const std::size_t n_bc = product_difference(b.x, c.y, c.x, b.y, bc);
    const std::size_t n_abca = expansion_sum({ab, n_ab}, {ca, n_ca}, abca);
    return expansion_sum({abca, n_abca}, {bc, n_bc}, h);
}

// (x² + y²)·e computed as x·(x·e) + y·(y·e); h holds 8·e.size() components.
template <std::size_t Capacity>
std::size_t lifted(double x, double y, std::span<const double> e, double* h) {
    std::array<double, 2 * Capacity> xe, ye;
    std::array<double, 4 * Capacity> xxe, yye;
    const std::size_t n_xe = expansion_scale(e, x, xe.data());
    const std::size_t n_xxe = expansion_scale({xe.data(), n_xe}, x, xxe.data());
    const std::size_t n_ye = expansion_scale(e, y, ye.data());
    const std::size_t n_yye = expansion_scale({ye.data(), n_ye}, y, yye.data());
    return expansion_sum({xxe.data(), n_xxe}, {yye.data(), n_yye}, h);
}

bool exact(TwoTerm t) { return t.lo == 0.0; }

// The value of an expansion to within a few rounding errors: its components summed upwards.
double estimate(std::span<const double> e) {
    double sum = 0.0;
    for (double c : e) sum += c;
    return sum;
}

constexpr double kEpsilon = 0x1p-53;  // the unit roundoff

// The first-order stages below bound their float arithmetic by relative errors; that holds when
// every product they form is normal, which these floors on the rounded differences and their
// rounding errors guarantee (products of two factors for the orientation, of four for the
// in-circle determinant).
bool first_order_safe(std::initializer_list<TwoTerm> differences, double floor) {
    for (const TwoTerm& t : differences)
        if ((t.hi != 0.0 && std::fabs(t.hi) < floor) || (t.lo != 0.0 && std::fabs(t.lo) < floor)) return false;
    return true;
}

// A signed 256-bit integer in two's complement, four 64-bit limbs from the lowest: wide enough
// for the in-circle determinant of differences below 2^62 in integer units.
struct Wide {
    std::uint64_t limb[4] = {0, 0, 0, 0};

    void add(const Wide& w) {
        unsigned __int128 carry = 0;
        for (int i = 0; i < 4; ++i) {
            carry += static_cast<unsigned __int128>(limb[i]) + w.limb[i];
            limb[i] = static_cast<std::uint64_t>(carry);
            carry >>= 64;
        }
    }
    int sign() const {
        if (static_cast<std::int64_t>(limb[3]) < 0) return -1;
        return (limb[0] | limb[1] | limb[2] | limb[3]) != 0 ? 1 : 0;
    }
};

Wide negated(const Wide& v) {
    Wide w;
    unsigned __int128 carry = 1;
    for (int i = 0; i < 4; ++i) {
        carry += static_cast<std::uint64_t>(~v.limb[i]);
        w.limb[i] = static_cast<std::uint64_t>(carry);
        carry >>= 64;
    }
    return w;
}

// The product of two signed 128-bit integers whose magnitudes stay below 2^126.
Wide wide_product(__int128 f, __int128 g) {
    using U = unsigned __int128;
    const bool negative = (f < 0) != (g < 0);
    const U a = f < 0 ? -static_cast<U>(f) : static_cast<U>(f);
    const U b = g < 0 ? -static_cast<U>(g) : static_cast<U>(g);
    const U a0 = static_cast<std::uint64_t>(a), a1 = a >> 64, b0 = static_cast<std::uint64_t>(b), b1 = b >> 64;
    const U p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    constexpr U kLow = ~std::uint64_t{0};
    const U mid = (p00 >> 64) + (p01 & kLow) + (p10 & kLow);
    const U high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + (p11 & kLow);
    Wide w;
    w.limb[0] = static_cast<std::uint64_t>(p00);
    w.limb[1] = static_cast<std::uint64_t>(mid);
    w.limb[2] = static_cast<std::uint64_t>(high);
    w.limb[3] = static_cast<std::uint64_t>((high >> 64) + (p11 >> 64));
    return negative ? negated(w) : w;
}

// The in-circle determinant of exact rows in fixed-width integers: value·2^(4·unit).
struct WideDeterminant {
    Wide value;
    int unit = 0;

    // Within 5ε of the value, plus half the smallest subnormal where it underflows: each limb
    // converts with one rounding, and the sum of the non-negative limb terms adds one per step.
    double estimate() const {
        Wide magnitude = value;
        const bool negative = value.sign() < 0;
        if (negative) magnitude = negated(value);
        double sum = static_cast<double>(magnitude.limb[0]);
        sum += static_cast<double>(magnitude.limb[1]) * 0x1p64;
        sum += static_cast<double>(magnitude.limb[2]) * 0x1p128;
        sum += static_cast<double>(magnitude.limb[3]) * 0x1p192;
        // 2^(4·unit) as two normal factors (4·unit may fall below -1022); only the last product
        // can round, where it underflows.
        const double half = power_of_two(2 * unit);
        return (negative ? -sum : sum) * half * half;
    }
};

// v / 2^unit for a finite v (zero, or one whose lowest set bit is at least 2^unit) which stays below 2^62
// after the division: from the bits, with no library call.
std::int64_t integer_over(double v, int unit) {
    if (v == 0.0) return 0;
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;  // the exponent of the significand's last bit
    if (field != 0) {
        m |= std::uint64_t{1} << 52;
        e = field - 1075;
    }
    // m has its trailing zeros down to the unit when the unit lies above e.
    const std::uint64_t magnitude = e >= unit ? m << (e - unit) : m >> (unit - e);
    const auto n = static_cast<std::int64_t>(magnitude);
    return (bits >> 63) != 0 ? -n : n;
}

// Every row coordinate as an integer over the lowest set bit among them: that fits the fixed
// widths when the largest magnitude lies less than 62 bits above it. Empty otherwise, or when a
// coordinate is not finite.
std::optional<WideDeterminant> incircle_wide(Vec2 a, Vec2 b, Vec2 c) {
    const double v[6] = {a.x, a.y, b.x, b.y, c.x, c.y};
    int lowest = 1 << 20, largest = -(1 << 20);
    for (double x : v) {
        if (x == 0.0) continue;
        if (!std::isfinite(x)) return std::nullopt;
        lowest = std::min(lowest, lowest_bit(x));
        largest = std::max(largest, binary_exponent(x));
    }
    if (lowest == 1 << 20) return WideDeterminant{};
    if (largest - lowest > 61) return std::nullopt;
    __int128 n[6];
    for (int i = 0; i < 6; ++i) n[i] = integer_over(v[i], lowest);
    // Lifts and cross products stay below 2^125, so the three terms below 2^250 and their sum
    // below 2^252.
    const __int128 alift = n[0] * n[0] + n[1] * n[1];
    const __int128 blift = n[2] * n[2] + n[3] * n[3];
    const __int128 clift = n[4] * n[4] + n[5] * n[5];
    WideDeterminant det{wide_product(alift, n[2] * n[5] - n[4] * n[3]), lowest};
    det.value.add(wide_product(blift, n[4] * n[1] - n[0] * n[5]));
    det.value.add(wide_product(clift, n[0] * n[3] - n[2] * n[1]));
    return det;
}

}  // namespace

namespace detail {

std::optional<int> incircle_of_differences(Vec2 a, Vec2 b, Vec2 c) {
    const auto det = incircle_wide(a, b, c);
    if (!det) return std::nullopt;
    return det->value.sign();
}

}  // namespace detail

// Both predicates run in stages. The determinant of the rounded differences is computed exactly;
// when the differences were exact that is the answer. Otherwise the first-order effect of their
// rounding errors is added in floats, and if the sum clears its error bound its sign is the answer.
// Only what remains is evaluated exactly from the coordinates themselves.

int exact_orient2d(Vec2 a, Vec2 b, Vec2 c, bool* by_integers) {
    if (by_integers != nullptr) *by_integers = false;
    std::array<Vec2, 3> p{a, b, c};
    const Spread s = spread(p);
    if (s.zero) return 0;
    if (s.lowest + (kOrientTop - 1 - s.largest) < kOrientFloor) {
        if (by_integers != nullptr) *by_integers = true;
        return detail::orient2d_by_integers(a, b, c);
    }
    normalise(p, s, kOrientTop);
    const auto [pa, pb, pc] = p;
    const TwoTerm acx = two_diff(pa.x, pc.x), acy = two_diff(pa.y, pc.y);
    const TwoTerm bcx = two_diff(pb.x, pc.x), bcy = two_diff(pb.y, pc.y);
    double rounded[4];
    const std::size_t n_rounded = product_difference(acx.hi, bcy.hi, acy.hi, bcx.hi, rounded);
    if (exact(acx) && exact(acy) && exact(bcx) && exact(bcy)) return expansion_sign({rounded, n_rounded});
    if (first_order_safe({acx, acy, bcx, bcy}, 0x1p-511)) {
        // The neglected second-order part is at most ε²·(|acx·bcy| + |acy·bcx|); the float errors
        // of the first-order part and of the estimate add a few ε² and ε|det|: the bound below
        // doubles all of them.
        const double first = (acx.lo * bcy.hi + acx.hi * bcy.lo) - (acy.lo * bcx.hi + acy.hi * bcx.lo);
        const double det = estimate({rounded, n_rounded}) + first;
        const double magnitude = std::fabs(acx.hi * bcy.hi) + std::fabs(acy.hi * bcx.hi);
        const double bound = 8 * kEpsilon * std::fabs(det) + 32 * kEpsilon * kEpsilon * magnitude;
        if (std::fabs(det) > bound) return det > 0.0 ? 1 : -1;
    }
    return detail::orient2d_from_coordinates(pa, pb, pc);
}

int exact_incircle(Vec2 a, Vec2 b, Vec2 c, Vec2 d, bool* by_integers) {
    if (by_integers != nullptr) *by_integers = false;
    // Exact differences (points close together, or on a common grid) of moderate spread are
    // settled in fixed-width integers, before any scaling: the common exactly cocircular case.
    {
        const TwoTerm adx = two_diff(a.x, d.x), ady = two_diff(a.y, d.y);
        const TwoTerm bdx = two_diff(b.x, d.x), bdy = two_diff(b.y, d.y);
        const TwoTerm cdx = two_diff(c.x, d.x), cdy = two_diff(c.y, d.y);
        if (exact(adx) && exact(ady) && exact(bdx) && exact(bdy) && exact(cdx) && exact(cdy))
            if (const auto sign = detail::incircle_of_differences({adx.hi, ady.hi}, {bdx.hi, bdy.hi}, {cdx.hi, cdy.hi}))
                return *sign;
    }
    std::array<Vec2, 4> p{a, b, c, d};
    const Spread s = spread(p);
    if (s.zero) return 0;
    if (s.lowest + (kIncircleTop - 1 - s.largest) < kIncircleFloor) {
        if (by_integers != nullptr) *by_integers = true;
        return detail::incircle_by_integers(a, b, c, d);
    }
    normalise(p, s, kIncircleTop);
    const auto [pa, pb, pc, pd] = p;
    const TwoTerm adx = two_diff(pa.x, pd.x), ady = two_diff(pa.y, pd.y);
    const TwoTerm bdx = two_diff(pb.x, pd.x), bdy = two_diff(pb.y, pd.y);
    const TwoTerm cdx = two_diff(pc.x, pd.x), cdy = two_diff(pc.y, pd.y);
    // alift·(b × c) + blift·(c × a) + clift·(a × b) relative to d, on the rounded differences:
    // in fixed-width integers when they fit, else as an expansion. Its estimate is within a few ε
    // of its value either way.
    const bool differences_exact = exact(adx) && exact(ady) && exact(bdx) && exact(bdy) && exact(cdx) && exact(cdy);
    double rounded_estimate = 0.0;
    if (const auto wide = incircle_wide({adx.hi, ady.hi}, {bdx.hi, bdy.hi}, {cdx.hi, cdy.hi})) {
        if (differences_exact) return wide->value.sign();
        rounded_estimate = wide->estimate();
    } else {
        double bc[4], ca[4], ab[4];
        const std::size_t n_bc = product_difference(bdx.hi, cdy.hi, cdx.hi, bdy.hi, bc);
        const std::size_t n_ca = product_difference(cdx.hi, ady.hi, adx.hi, cdy.hi, ca);
        const std::size_t n_ab = product_difference(adx.hi, bdy.hi, bdx.hi, ady.hi, ab);
        double la[32], lb[32], lc[32], lab[64], rounded[96];
        const std::size_t n_la = lifted<4>(adx.hi, ady.hi, {bc, n_bc}, la);
        const std::size_t n_lb = lifted<4>(bdx.hi, bdy.hi, {ca, n_ca}, lb);
        const std::size_t n_lc = lifted<4>(cdx.hi, cdy.hi, {ab, n_ab}, lc);
        const std::size_t n_lab = expansion_sum({la, n_la}, {lb, n_lb}, lab);
        const std::size_t n_rounded = expansion_sum({lab, n_lab}, {lc, n_lc}, rounded);
        if (differences_exact) return expansion_sign({rounded, n_rounded});
        rounded_estimate = estimate({rounded, n_rounded});
    }
    if (first_order_safe({adx, ady, bdx, bdy, cdx, cdy}, 0x1p-255)) {
        // For each term lift_p·(q × r): its derivative along the rounding errors (px, py the
        // point's rounded differences, the .lo parts their errors).
        auto first_order = [](TwoTerm px, TwoTerm py, TwoTerm qx, TwoTerm qy, TwoTerm rx, TwoTerm ry) {
            const double lift = px.hi * px.hi + py.hi * py.hi;
            const double cross = qx.hi * ry.hi - rx.hi * qy.hi;
            const double lift_error = 2 * (px.hi * px.lo + py.hi * py.lo);
            const double cross_error = (qx.lo * ry.hi + qx.hi * ry.lo) - (rx.lo * qy.hi + rx.hi * qy.lo);
            return lift_error * cross + lift * cross_error;
        };
        auto magnitude = [](TwoTerm px, TwoTerm py, TwoTerm qx, TwoTerm qy, TwoTerm rx, TwoTerm ry) {
            return (px.hi * px.hi + py.hi * py.hi) * (std::fabs(qx.hi * ry.hi) + std::fabs(rx.hi * qy.hi));
        };
        const double first = first_order(adx, ady, bdx, bdy, cdx, cdy) + first_order(bdx, bdy, cdx, cdy, adx, ady) +
                             first_order(cdx, cdy, adx, ady, bdx, bdy);
        const double permanent = magnitude(adx, ady, bdx, bdy, cdx, cdy) + magnitude(bdx, bdy, cdx, cdy, adx, ady) +
                                 magnitude(cdx, cdy, adx, ady, bdx, bdy);
        const double det = rounded_estimate + first;
        // The neglected higher orders are at most 6.01ε²·permanent, the float errors of the first
        // order a few dozen ε²·permanent (plus subnormal roundings of its last products, covered
        // by the absolute term) and of the estimate a few ε|det|.
        const double bound = 8 * kEpsilon * std::fabs(det) + 128 * kEpsilon * kEpsilon * permanent + 0x1p-1060;
        if (std::fabs(det) > bound) return det > 0.0 ? 1 : -1;
    }
    return detail::incircle_from_coordinates(pa, pb, pc, pd);
}

namespace detail {

int orient2d_by_integers(Vec2 a, Vec2 b, Vec2 c) {
    const Spread s = spread(std::array<Vec2, 3>{a, b, c});
    if (s.zero) return 0;
    const Integers n(s);
    return ((n(a.x) - n(c.x)) * (n(b.y) - n(c.y)) - (n(a.y) - n(c.y)) * (n(b.x) - n(c.x))).sign();
}

int incircle_by_integers(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const Spread s = spread(std::array<Vec2, 4>{a, b, c, d});
    if (s.zero) return 0;
    const Integers n(s);
    const BigInteger adx = n(a.x) - n(d.x), ady = n(a.y) - n(d.y);
    const BigInteger bdx = n(b.x) - n(d.x), bdy = n(b.y) - n(d.y);
    const BigInteger cdx = n(c.x) - n(d.x), cdy = n(c.y) - n(d.y);
    const BigInteger alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
    return (alift * (bdx * cdy - cdx * bdy) + blift * (cdx * ady - adx * cdy) + clift * (adx * bdy - bdx * ady)).sign();
}

int orient2d_from_coordinates(Vec2 a, Vec2 b, Vec2 c) {
    double h[12];
    const std::size_t n = orientation(a, b, c, h);
    return expansion_sign({h, n});
}

int incircle_from_coordinates(Vec2 pa, Vec2 pb, Vec2 pc, Vec2 pd) {
    // From the coordinates themselves: expanding the 4×4 determinant with rows (x, y, x² + y², 1)
    // along its lift column gives |a|²·O(b,c,d) − |b|²·O(a,c,d) + |c|²·O(a,b,d) − |d|²·O(a,b,c),
    // where O is the orientation determinant.
    double o_bcd[12], o_acd[12], o_abd[12], o_abc[12];
    const std::size_t n_bcd = orientation(pb, pc, pd, o_bcd);
    const std::size_t n_acd = orientation(pa, pc, pd, o_acd);
    const std::size_t n_abd = orientation(pa, pb, pd, o_abd);
    const std::size_t n_abc = orientation(pa, pb, pc, o_abc);
    expansion_negate({o_acd, n_acd});
    expansion_negate({o_abc, n_abc});
    double ta[96], tb[96], tc[96], td[96], tab[192], tcd[192], h[384];
    const std::size_t n_ta = lifted<12>(pa.x, pa.y, {o_bcd, n_bcd}, ta);
    const std::size_t n_tb = lifted<12>(pb.x, pb.y, {o_acd, n_acd}, tb);
    const std::size_t n_tc = lifted<12>(pc.x, pc.y, {o_abd, n_abd}, tc);
    const std::size_t n_td = lifted<12>(pd.x, pd.y, {o_abc, n_abc}, td);
    const std::size_t n_tab = expansion_sum({ta, n_ta}, {tb, n_tb}, tab);
    const std::size_t n_tcd = expansion_sum({tc, n_tc}, {td, n_td}, tcd);
    const std::size_t n = expansion_sum({tab, n_tab}, {tcd, n_tcd}, h);
    return expansion_sign({h, n});
}

}  // namespace detail

}  // namespace norve::platform
