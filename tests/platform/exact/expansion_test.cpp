#include "platform/exact/expansion.h"

#include "platform/exact/big_integer.h"
#include "platform/exact/predicates.h"

#include "platform/fault.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {


// A random double m·2^k with a 53-bit integer m and k in [0, 60]: an integer below 2^113.
double random_integer(std::mt19937_64& rng) {
    const auto m = static_cast<std::int64_t>(rng() >> 11) * ((rng() & 1) ? 1 : -1);
    return std::ldexp(static_cast<double>(m), static_cast<int>(rng() % 61));
}

BigInteger exact_value(std::span<const double> e) {
    BigInteger sum;
    for (double c : e) {
        const int shift = std::max(0, std::ilogb(c) - 52);
        sum = sum + BigInteger::make(static_cast<std::int64_t>(std::ldexp(c, -shift)), shift);
    }
    return sum;
}

// Increasing magnitude, no zero, and each component's lowest bit above the previous one's highest.
bool well_formed(std::span<const double> e) {
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (e[i] == 0.0) return false;
        if (i == 0) continue;
        int lowest = std::ilogb(e[i]) - 52;
        while (std::fmod(std::ldexp(e[i], -(lowest + 1)), 1.0) == 0.0) ++lowest;
        if (!(std::ilogb(e[i - 1]) < lowest)) return false;
    }
    return true;
}

TEST(Expansion, TwoTermOperationsAreExact) {
    struct Case {
        double a, b;
    };
    const Case cases[] = {{1.0, 0x1p-60}, {0x1p53, 1.0}, {0.1, 0.2}, {1e300, -1e284}, {3.0, -3.0}, {0x1p-1074, 0x1p-1074}};
    for (const auto& c : cases) {
        const TwoTerm s = two_sum(c.a, c.b);
        EXPECT_EQ(s.hi, c.a + c.b);
        EXPECT_EQ(two_sum(s.hi, s.lo).hi, s.hi);  // the error is below half an ulp of the sum
        const TwoTerm d = two_diff(c.a, c.b);
        EXPECT_EQ(d.hi, c.a - c.b);
    }
    // 0.1 + 0.2 misses 0.3 by an exactly known error.
    EXPECT_EQ(two_sum(1.0, 0x1p-60).lo, 0x1p-60);
    EXPECT_EQ(two_sum(0x1p53, 1.0).lo, 1.0);
    const TwoTerm p = two_product(1.0 + 0x1p-30, 1.0 + 0x1p-30);
    EXPECT_EQ(p.hi, 1.0 + 0x1p-29);
    EXPECT_EQ(p.lo, 0x1p-60);
}

TEST(Expansion, SumsAndScalesAreExactAndWellFormed) {
    std::mt19937_64 rng(42);
    for (int trial = 0; trial < 2000; ++trial) {
        // Build two expansions by summing random doubles, so they are themselves results of the code.
        double e[16], f[16];
        std::size_t ne = 0, nf = 0;
        BigInteger ve, vf;
        for (int k = 0; k < 4; ++k) {
            const double x = random_integer(rng), y = random_integer(rng);
            double xe[1] = {x}, yf[1] = {y};
            double te[16], tf[16];
            const std::size_t nte = expansion_sum({e, ne}, {xe, x != 0.0 ? 1u : 0u}, te);
            const std::size_t ntf = expansion_sum({f, nf}, {yf, y != 0.0 ? 1u : 0u}, tf);
            std::copy_n(te, nte, e);
            std::copy_n(tf, ntf, f);
            ne = nte;
            nf = ntf;
            ve = ve + exact_value(xe);
            vf = vf + exact_value(yf);
        }
        ASSERT_TRUE(well_formed({e, ne}));
        ASSERT_EQ((exact_value({e, ne}) - ve).sign(), 0);
        double h[32];
        const std::size_t nh = expansion_sum({e, ne}, {f, nf}, h);
        ASSERT_TRUE(well_formed({h, nh})) << trial;
        ASSERT_EQ((exact_value({h, nh}) - (ve + vf)).sign(), 0) << trial;
        ASSERT_EQ(expansion_sign({h, nh}), (ve + vf).sign()) << trial;
        // Scaling by an odd 26-bit integer keeps every component an integer below 2^140.
        const double b = static_cast<double>((rng() >> 38) | 1) * ((rng() & 1) ? 1 : -1);
        double s[32];
        const std::size_t ns = expansion_scale({e, ne}, b, s);
        ASSERT_TRUE(well_formed({s, ns})) << trial;
        ASSERT_EQ((exact_value({s, ns}) - ve * BigInteger::make(static_cast<std::int64_t>(b), 0)).sign(), 0) << trial;
    }
}

TEST(Expansion, CancellationLeavesTheEmptyExpansion) {
    const double e[2] = {0x1p-60, 1.0};
    double f[2] = {0x1p-60, 1.0};
    expansion_negate(f);
    double h[4];
    EXPECT_EQ(expansion_sum(e, f, h), 0u);
    EXPECT_EQ(expansion_sign({h, 0}), 0);
    EXPECT_EQ(expansion_scale(e, 0.0, h), 0u);
}

// Random points, exactly as stored, in families that defeat a float evaluation.
struct Generator {
    std::mt19937_64 rng{7};
    std::uniform_real_distribution<double> unit{-1.0, 1.0};

    Vec2 point() { return {unit(rng), unit(rng)}; }
    // A point on the segment ab, rounded, then moved by up to two units in the last place.
    Vec2 near_line(Vec2 a, Vec2 b) {
        const double t = unit(rng);
        Vec2 c = a + t * (b - a);
        for (int k = static_cast<int>(rng() % 5) - 2; k != 0; k += k > 0 ? -1 : 1)
            c.x = std::nextafter(c.x, k > 0 ? 2.0 : -2.0);
        return c;
    }
    Vec2 on_circle(Vec2 centre, double radius) {
        const double angle = unit(rng) * M_PI;
        return centre + radius * Vec2{std::cos(angle), std::sin(angle)};
    }
};

TEST(ExactPredicates, AgreeWithBigIntegersNearDegeneracy) {
    Generator g;
    const int shifts[] = {0, -40, 40, -900, 900};
    for (int trial = 0; trial < 3000; ++trial) {
        const int shift = shifts[trial % 5];
        auto scaled = [&](Vec2 p) { return Vec2{std::ldexp(p.x, shift), std::ldexp(p.y, shift)}; };
        const Vec2 a = g.point(), b = g.point();
        const Vec2 c = trial % 3 == 0 ? g.point() : g.near_line(a, b);
        ASSERT_EQ(exact_orient2d(scaled(a), scaled(b), scaled(c)), detail::orient2d_by_integers(a, b, c)) << trial;
        ASSERT_EQ(detail::orient2d_from_coordinates(a, b, c), detail::orient2d_by_integers(a, b, c)) << trial;
        const Vec2 centre = g.point();
        const double radius = 0.5 + g.unit(g.rng) * 0.25;
        const Vec2 p = g.on_circle(centre, radius), q = g.on_circle(centre, radius), r = g.on_circle(centre, radius);
        const Vec2 s = trial % 3 == 0 ? g.point() : g.on_circle(centre, radius);
        const int in_shift = shift / 4;
        auto in_scaled = [&](Vec2 v) { return Vec2{std::ldexp(v.x, in_shift), std::ldexp(v.y, in_shift)}; };
        ASSERT_EQ(exact_incircle(in_scaled(p), in_scaled(q), in_scaled(r), in_scaled(s)),
                  detail::incircle_by_integers(p, q, r, s))
            << trial;
        ASSERT_EQ(detail::incircle_from_coordinates(p, q, r, s), detail::incircle_by_integers(p, q, r, s)) << trial;
    }
}

TEST(ExactPredicates, AgreeWithBigIntegersOnLatticeDegeneracies) {
    // Lattice points times 2^-20: exactly collinear triples and exactly cocircular quadruples,
    // each also with its last point moved by one lattice step.
    std::mt19937_64 rng(11);
    auto integer = [&](int bits) { return static_cast<double>(static_cast<std::int64_t>(rng() >> (64 - bits)) - (std::int64_t{1} << (bits - 1))); };
    const Vec2 circle[] = {{3, 4}, {4, 3}, {-3, 4}, {-4, 3}, {3, -4}, {4, -3}, {-3, -4}, {-4, -3}, {5, 0}, {0, 5}, {-5, 0}, {0, -5}};
    int zeros = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const double unit = 0x1p-20;
        const Vec2 a{integer(30), integer(30)};
        const Vec2 step{integer(8), integer(8)};
        const Vec2 b = a + integer(12) * step;
        Vec2 c = a + integer(12) * step;
        if (trial % 2) c.y += 1;
        const int orient = detail::orient2d_by_integers(unit * a, unit * b, unit * c);
        ASSERT_EQ(exact_orient2d(unit * a, unit * b, unit * c), orient) << trial;
        ASSERT_EQ(detail::orient2d_from_coordinates(unit * a, unit * b, unit * c), orient) << trial;
        zeros += orient == 0;
        const Vec2 centre{integer(30), integer(30)};
        const double k = static_cast<double>(1 + (rng() % 1000));
        Vec2 p[4];
        for (Vec2& v : p) v = centre + k * circle[rng() % 12];
        if (trial % 2) p[3].x += 1;
        const int in = detail::incircle_by_integers(unit * p[0], unit * p[1], unit * p[2], unit * p[3]);
        ASSERT_EQ(exact_incircle(unit * p[0], unit * p[1], unit * p[2], unit * p[3]), in) << trial;
        ASSERT_EQ(detail::incircle_from_coordinates(unit * p[0], unit * p[1], unit * p[2], unit * p[3]), in) << trial;
        zeros += in == 0;
    }
    EXPECT_GT(zeros, 1500);  // the family is degenerate as intended
}

TEST(ExactPredicates, ExactlyDegenerateConfigurations) {
    struct Case {
        Vec2 a, b, c;
        int sign;
    };
    const Case orient[] = {
        {{0, 0}, {1, 1}, {2, 2}, 0},
        {{1, 1.1}, {2, 2.2}, {3, 3.3}, -1},          // stored doubles miss the line by 2^-51
        {{0, 0}, {1, 0}, {0, 1}, 1},
        {{0, 0}, {0, 1}, {1, 0}, -1},
        {{0, 0}, {0, 0}, {0, 0}, 0},
        {{1e300, 1e300}, {-1e300, -1e300}, {0.5e300, 0.5e300}, 0},  // products overflow unscaled
        {{1e300, 1e300}, {-1e300, -1e300}, {0.5e300, std::nextafter(0.5e300, 1e301)}, -1},  // c just above the line, a → b runs down it
        {{0, 0}, {1e-200, 0}, {0, 1e-200}, 1},         // products underflow unscaled
        {{0, 0}, {0x1p-1074, 0}, {0, 0x1p-1074}, 1},   // the smallest subnormals
    };
    for (const auto& c : orient)
        EXPECT_EQ(exact_orient2d(c.a, c.b, c.c), c.sign) << c.a.x << " " << c.b.x << " " << c.c.y;
    // Four points on the circle of radius 5 about (7, -3), then the fourth moved off it.
    const Vec2 o{7, -3};
    const Vec2 p = o + Vec2{3, 4}, q = o + Vec2{-4, 3}, r = o + Vec2{-3, -4}, s = o + Vec2{5, 0};
    EXPECT_EQ(exact_incircle(p, q, r, s), 0);
    EXPECT_EQ(exact_incircle(p, q, r, {std::nextafter(s.x, 0.0), s.y}), 1);
    EXPECT_EQ(exact_incircle(p, q, r, {std::nextafter(s.x, 100.0), s.y}), -1);
    EXPECT_EQ(exact_incircle(q, p, r, {std::nextafter(s.x, 0.0), s.y}), -1);  // clockwise flips the sign
    EXPECT_EQ(exact_incircle(0x1p700 * p, 0x1p700 * q, 0x1p700 * r, 0x1p700 * s), 0);
    EXPECT_EQ(exact_incircle(0x1p-700 * p, 0x1p-700 * q, 0x1p-700 * r, 0x1p-700 * s), 0);
    EXPECT_EQ(exact_incircle(0x1p-700 * p, 0x1p-700 * q, 0x1p-700 * r, 0x1p-700 * Vec2{std::nextafter(s.x, 0.0), s.y}), 1);
    EXPECT_EQ(exact_incircle(p, p, p, p), 0);
}

TEST(BigInteger, AgreesWithInt128) {
    std::mt19937_64 rng(3);
    auto value = [&](__int128 v) {
        // Build v from 53-bit pieces: top·2^106 + middle·2^53 + bottom.
        const bool negative = v < 0;
        const unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
        const std::uint64_t mask = (std::uint64_t{1} << 53) - 1;
        const auto bottom = static_cast<std::int64_t>(u & mask);
        const auto middle = static_cast<std::int64_t>((u >> 53) & mask);
        const auto top = static_cast<std::int64_t>(u >> 106);
        const BigInteger r = BigInteger::make(top, 106) + BigInteger::make(middle, 53) + BigInteger::make(bottom, 0);
        return negative ? -r : r;
    };
    for (int trial = 0; trial < 5000; ++trial) {
        const __int128 a = static_cast<__int128>(static_cast<std::int64_t>(rng())) >> (rng() % 40);
        const __int128 b = static_cast<__int128>(static_cast<std::int64_t>(rng())) >> (rng() % 40);
        const __int128 c = static_cast<__int128>(static_cast<std::int64_t>(rng()) >> 20);
        auto sign = [](__int128 v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
        ASSERT_EQ((value(a) + value(b)).sign(), sign(a + b));
        ASSERT_EQ((value(a) - value(b)).sign(), sign(a - b));
        ASSERT_EQ((value(a) * value(b) - value(a * b)).sign(), 0);
        ASSERT_EQ((value(a) * value(b) + value(c)).sign(), sign(a * b + c));
        ASSERT_EQ((value(a) - value(a)).sign(), 0);
    }
}

TEST(BigInteger, HoldsDegreeFourProductsOfTheWidestDoubles) {
    // (2^1023·(2^53 − 1) over 2^-1074)^4 needs about 8400 bits.
    const BigInteger widest = BigInteger::make((std::int64_t{1} << 53) - 1, 2097 - 53);
    const BigInteger fourth = widest * widest * widest * widest;
    EXPECT_EQ(fourth.sign(), 1);
    EXPECT_EQ((fourth - fourth).sign(), 0);
    EXPECT_EQ((-fourth + fourth * BigInteger::make(1, 0)).sign(), 0);
    EXPECT_THROW((void)(fourth * widest), InternalFault);
}

TEST(ExactPredicates, CoordinatesSpreadBeyondTheExpansionRange) {
    // The big terms cancel exactly and a product of two tiny coordinates decides: in expansions
    // scaled for the huge point, that product would underflow to zero.
    EXPECT_EQ(exact_orient2d({0x1p600, 0x1p600}, {0x1p-500, 0}, {0, -0x1p-500}), -1);
    EXPECT_EQ(exact_orient2d({0x1p600, 0x1p600}, {0, -0x1p-500}, {0x1p-500, 0}), 1);
    EXPECT_EQ(exact_orient2d({0x1p600, 0x1p600}, {0x1p-500, 0x1p-500}, {0, 0}), 0);
    EXPECT_EQ(exact_orient2d({0x1p1000, 0x1p1000}, {0x1p-1074, 0}, {0, -0x1p-1074}), -1);
    // In-circle: (tiny, -1) lies outside the unit circle by tiny² alone, which is 2^-1200 for the
    // smaller tiny, below every double: only the big integers see it.
    const Vec2 p{1, 0}, q{0, 1}, r{-1, 0};
    for (const double tiny : {0x1p-300, 0x1p-600}) {
        EXPECT_EQ(exact_incircle(p, q, r, {tiny, -1}), -1) << tiny;
        EXPECT_EQ(exact_incircle(r, q, p, {tiny, -1}), 1) << tiny;
        EXPECT_EQ(exact_incircle(0x1p400 * p, 0x1p400 * q, 0x1p400 * r, 0x1p400 * Vec2{tiny, -1}), -1) << tiny;
        EXPECT_EQ(exact_incircle(p, q, r, {0, -1}), 0);
    }
    EXPECT_EQ(detail::incircle_by_integers(p, q, r, {0, -1}), 0);
    EXPECT_EQ(detail::orient2d_by_integers({0, 0}, {0, 0}, {0, 0}), 0);
}

}  // namespace
}  // namespace norve::platform
