// The fixed-width in-circle stage against big-integer evaluation, alone and behind exact_incircle.
#include "platform/exact/predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

Vec2 scaled(Vec2 p, int shift) { return {std::ldexp(p.x, shift), std::ldexp(p.y, shift)}; }

// The determinant of rows a, b, c is the in-circle determinant of a, b, c about the origin.
int by_integers(Vec2 a, Vec2 b, Vec2 c) { return detail::incircle_by_integers(a, b, c, {0, 0}); }

TEST(IncircleOfDifferences, AgreesWithBigIntegersAtTheWidestRows) {
    // Coordinates up to (2^53 − 1)·2^9 over a unit of 1: integers just below 2^62, where the lifts,
    // cross products and their products reach the top of the fixed widths.
    std::mt19937_64 rng(11);
    auto coordinate = [&] {
        const double sign = (rng() & 1) ? 1.0 : -1.0;
        switch (rng() % 4) {
            case 0: return sign * std::ldexp(static_cast<double>((std::uint64_t{1} << 53) - 1), 9);
            case 1: return sign * std::ldexp(static_cast<double>(rng() >> 11), 9);
            case 2: return sign * static_cast<double>(rng() % 1000);
            default: return sign * std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 10));
        }
    };
    int checked = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        Vec2 r[3];
        for (Vec2& p : r) p = {coordinate(), coordinate()};
        r[0].x = 1.0;  // an odd integer fixes the unit at 1
        const auto sign = detail::incircle_of_differences(r[0], r[1], r[2]);
        ASSERT_TRUE(sign.has_value()) << trial;
        ASSERT_EQ(*sign, by_integers(r[0], r[1], r[2])) << trial;
        ++checked;
    }
    EXPECT_EQ(checked, 3000);
}

TEST(IncircleOfDifferences, SpreadLimitAndSpecialRows) {
    struct Case {
        Vec2 a, b, c;
        bool fits;
    };
    const double kInf = INFINITY;
    const Case cases[] = {
        {{0x1p61, 1}, {0, 1}, {1, 0}, true},          // 61 bits between the largest and the unit
        {{0x1p62, 1}, {0, 1}, {1, 0}, false},         // 62: beyond the fixed widths
        {{0x1p-1074, 0x1p-1013}, {0, 0x1p-1020}, {0x1p-1050, 0}, true},
        {{0x1p900, 0x1p890}, {0x1p899, 0}, {0, 0x1p850}, true},
        {{0x1p900, 0}, {0x1p-100, 0}, {0, 1}, false},
        {{kInf, 0}, {0, 1}, {1, 0}, false},
        {{NAN, 0}, {0, 1}, {1, 0}, false},
    };
    for (const Case& c : cases) {
        const auto sign = detail::incircle_of_differences(c.a, c.b, c.c);
        ASSERT_EQ(sign.has_value(), c.fits) << c.a.x;
        if (c.fits) {
            EXPECT_EQ(*sign, by_integers(c.a, c.b, c.c)) << c.a.x;
        }
    }
    EXPECT_EQ(detail::incircle_of_differences({0, 0}, {0, 0}, {0, 0}), 0);
    // Unit circle about the origin through (1, 0): rows from d = (1, 0) to (-1, 0), (0, 1), (0, -1).
    EXPECT_EQ(detail::incircle_of_differences({-2, 0}, {-1, 1}, {-1, -1}), 0);
    EXPECT_EQ(detail::incircle_of_differences({-2, 0}, {-1, -1}, {-1, 1}), 0);
    // d moved inside: counter-clockwise rows give 1, clockwise -1.
    EXPECT_EQ(detail::incircle_of_differences({-1.5, 0}, {-0.5, -1}, {-0.5, 1}), 1);
    EXPECT_EQ(detail::incircle_of_differences({-1.5, 0}, {-0.5, 1}, {-0.5, -1}), -1);
}

// The lattice points of x² + y² = 5²·13² = 4225 (the radius is a product of primes 1 mod 4, so
// the circle holds many of them).
std::vector<Vec2> lattice_circle() {
    std::vector<Vec2> points;
    for (int x = -65; x <= 65; ++x)
        for (int y = -65; y <= 65; ++y)
            if (x * x + y * y == 4225) points.push_back({static_cast<double>(x), static_cast<double>(y)});
    return points;
}

TEST(ExactIncircle, CocircularLatticePointsAtEveryScale) {
    const std::vector<Vec2> circle = lattice_circle();
    ASSERT_GE(circle.size(), 20u);
    std::mt19937_64 rng(12);
    const Vec2 centres[] = {{0, 0}, {3, -7}, {0x1p40, 1}, {1e6, -2e6}};
    const int shifts[] = {-1000, -700, -268, -30, 0, 30, 250, 600, 900};
    int zeros = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const Vec2 centre = centres[trial % 4];
        const int shift = shifts[trial % 9];
        Vec2 p[4];
        for (Vec2& q : p) q = scaled(centre + circle[rng() % circle.size()], shift);
        if (trial % 3 == 1) p[3].x = std::nextafter(p[3].x, 0.0);  // off the circle by one ulp
        const int expected = detail::incircle_by_integers(p[0], p[1], p[2], p[3]);
        zeros += expected == 0;
        ASSERT_EQ(exact_incircle(p[0], p[1], p[2], p[3]), expected) << trial;
    }
    EXPECT_GT(zeros, 1000);
}

TEST(ExactIncircle, AgreesWithBigIntegersOnCloseAndRoundedCirclePoints) {
    // Points a chord apart on a rounded circle (as along a tessellated circular edge), whose
    // differences are mostly exact, and points spread around it, whose differences round; both
    // nearly cocircular, scaled by powers of two.
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int shifts[] = {-1000, -268, -250, 0, 250, 280, 900};
    for (int trial = 0; trial < 6000; ++trial) {
        const double radius = 2.0 + unit(rng);
        const double start = M_PI * unit(rng);
        const double step = trial % 2 == 0 ? std::ldexp(1.0, -static_cast<int>(rng() % 20)) : M_PI * unit(rng);
        Vec2 p[4];
        for (int i = 0; i < 4; ++i) {
            const double angle = start + step * (i + 0.25 * unit(rng));
            p[i] = scaled(Vec2{radius * std::cos(angle), radius * std::sin(angle)}, shifts[trial % 7]);
        }
        ASSERT_EQ(exact_incircle(p[0], p[1], p[2], p[3]), detail::incircle_by_integers(p[0], p[1], p[2], p[3]))
            << trial;
        ASSERT_EQ(exact_incircle(p[2], p[1], p[0], p[3]), detail::incircle_by_integers(p[2], p[1], p[0], p[3]))
            << trial;
    }
}

}  // namespace
}  // namespace norve::platform
