/*
 * Checks the two geometric sign tests, orient2d for the turn of three points and incircle for a
 * fourth point against the circle through three. A float filter answers the clear calls, an exact
 * stage takes the rest and falls back on big integers when coordinates are spread too widely. The
 * tests go from hand-made cases through NaN, infinity, overflow and underflow to a random
 * comparison with integer arithmetic, and end with the cost that each stage adds to a caller's
 * counter.
 */
#include "math/predicates.h"

#include "platform/exact/big_integer.h"
#include "platform/exact/predicates.h"
#include "platform/ieee.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include "support/numbers.h"

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec2;

using norve::platform::kInf;
using norve::testing::numbers::kNaN;

}  // namespace

// Lets failures print names instead of raw values. It stands outside the test namespace because
// gtest finds PrintTo through the namespace of the argument's type.
void PrintTo(Sign s, std::ostream* os) {
    *os << (s == Sign::Negative ? "Negative" : (s == Sign::Zero ? "Zero" : "Positive"));
}

namespace NORVE_TEST_NAMESPACE {

// A cast would be wrong here: the integer routines return 0 for a zero determinant, while 0 as a
// Sign is Negative.
Sign from_int(int s) { return s > 0 ? Sign::Positive : (s < 0 ? Sign::Negative : Sign::Zero); }

TEST(Sign, ValuesInOrder) {
    EXPECT_EQ(static_cast<int>(Sign::Negative), 0);
    EXPECT_EQ(static_cast<int>(Sign::Zero), 1);
    EXPECT_EQ(static_cast<int>(Sign::Positive), 2);
    EXPECT_EQ(sizeof(Sign), 1u);
}

TEST(Orient2d, Examples) {
    struct Case {
        Vec2 a, b, c;
        Sign sign;
    };
    // Positive means counterclockwise. Points with x equal to y are exactly collinear however 0.1
    // or 0.3 is rounded, and two coinciding points give Zero.
    const Case cases[] = {
        {{0, 0}, {1, 0}, {0, 1}, Sign::Positive},
        {{0, 0}, {0, 1}, {1, 0}, Sign::Negative},
        {{0, 0}, {1, 1}, {2, 2}, Sign::Zero},
        // The stored doubles miss the line by -2^-51: only the exact stage sees it.
        {{1, 1.1}, {2, 2.2}, {3, 3.3}, Sign::Negative},
        {{3, 3.3}, {2, 2.2}, {1, 1.1}, Sign::Positive},
        {{0.5, 0.5}, {12, 12}, {24, 24}, Sign::Zero},
        {{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}, Sign::Zero},
        {{1e-300, 0}, {0, 1e-300}, {0, 0}, Sign::Positive},
        {{2, 2}, {2, 2}, {5, -1}, Sign::Zero},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orient2d(c.a, c.b, c.c), c.sign) << c.a.x << "," << c.a.y << " " << c.b.x << " " << c.c.x;
        // The sign is a property of the triangle: a cyclic shift keeps it.
        EXPECT_EQ(orient2d(c.b, c.c, c.a), c.sign);
    }
}

TEST(Incircle, Examples) {
    struct Case {
        Vec2 a, b, c, d;
        Sign sign;
    };
    // The first three points lie on the circle about (0.5, 0.5) that also passes through (1, 1).
    // Moving that fourth point by a single double step must already change the sign.
    const Case cases[] = {
        {{0, 0}, {1, 0}, {0, 1}, {0.5, 0.5}, Sign::Positive},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, Sign::Zero},
        {{0, 0}, {1, 0}, {0, 1}, {2, 2}, Sign::Negative},
        {{0, 0}, {0, 1}, {1, 0}, {0.5, 0.5}, Sign::Negative},  // clockwise: inside reads Negative
        {{0, 0}, {1, 0}, {0, 1}, {1, std::nextafter(1.0, 0.0)}, Sign::Positive},
        {{0, 0}, {1, 0}, {0, 1}, {1, std::nextafter(1.0, 2.0)}, Sign::Negative},
        {{0, 0}, {1, 0}, {0, 1}, {0, 0}, Sign::Zero},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(incircle(c.a, c.b, c.c, c.d), c.sign) << c.d.x << "," << c.d.y;
        // Only the three circle points are rotated; d has its own role and stays last.
        EXPECT_EQ(incircle(c.b, c.c, c.a, c.d), c.sign);
    }
}

TEST(Predicates, NaNAnywhereIsZero) {
    const Vec2 pts[4] = {{0, 0}, {1, 0}, {0, 1}, {0.25, 0.25}};
    // Each k spoils one coordinate: k / 2 picks the point and k % 2 picks y over x, so k = 5 hits
    // y of the third point. For k of 6 and 7 the NaN sits in the fourth point, which orient2d does
    // not take.
    for (int k = 0; k < 8; ++k) {
        Vec2 p[4] = {pts[0], pts[1], pts[2], pts[3]};
        (k % 2 ? p[k / 2].y : p[k / 2].x) = kNaN;
        if (k < 6) {
            EXPECT_EQ(orient2d(p[0], p[1], p[2]), Sign::Zero) << k;
        }
        EXPECT_EQ(incircle(p[0], p[1], p[2], p[3]), Sign::Zero) << k;
    }
}

TEST(Predicates, InfiniteCoordinates) {
    // The orientation filter settles an infinite determinant whose bound is infinite too.
    EXPECT_EQ(orient2d({kInf, 0}, {0, 0}, {0, 1}), Sign::Negative);
    // Relative to c, the product of -inf and -1 is +inf and the other product is 0, so the sign is
    // already clear.
    EXPECT_EQ(orient2d({-kInf, 0}, {0, 0}, {0, 1}), Sign::Positive);
    // What the filter cannot settle has no exact determinant: Zero.
    EXPECT_EQ(orient2d({kInf, kInf}, {0, 0}, {1, 1}), Sign::Zero);
    // One infinite coordinate is enough for incircle to give Zero, whereas orient2d still finds a
    // sign in the first two calls.
    EXPECT_EQ(incircle({0, 0}, {1, 0}, {0, 1}, {kInf, 0}), Sign::Zero);
    EXPECT_EQ(incircle({-kInf, 0}, {1, 0}, {0, 1}, {0.5, 0.5}), Sign::Zero);
}

TEST(Predicates, FiniteOverflowIsStillExact) {
    // Products overflow in floats; the exact stage works on scaled points.
    EXPECT_EQ(orient2d({-1e300, -1e300}, {1e300, 1e300}, {0, 1}), Sign::Positive);
    EXPECT_EQ(orient2d({-1e300, -1e300}, {1e300, 1e300}, {1e300, 1e300}), Sign::Zero);
    // Here even the difference of the two x values, 3.4e308, is beyond the largest double.
    EXPECT_EQ(orient2d({1.7e308, 0}, {-1.7e308, 0}, {0, -1e-300}), Sign::Positive);
    EXPECT_EQ(incircle({0, 0}, {1e200, 0}, {0, 1e200}, {0.5e200, 0.5e200}), Sign::Positive);
    // Powers of two keep the square exact, so its fourth corner lies precisely on the circle and
    // must give Zero.
    EXPECT_EQ(incircle({0, 0}, {0x1p700, 0}, {0, 0x1p700}, {0x1p700, 0x1p700}), Sign::Zero);
    EXPECT_EQ(incircle({0, 0}, {0x1p700, 0}, {0, 0x1p700}, {0x1p701, 0x1p701}), Sign::Negative);
}

TEST(Predicates, UnderflowIsStillExact) {
    // Every float product underflows to zero here, so det = 0 and the bound is 0: the orientation
    // filter alone would call the triangles Zero.
    EXPECT_EQ(orient2d({0, 0}, {1e-200, 0}, {0, 1e-200}), Sign::Positive);
    EXPECT_EQ(orient2d({0, 0}, {0, 1e-200}, {1e-200, 0}), Sign::Negative);
    // 2^-1074 is the smallest positive double, so no smaller right triangle can be stored.
    EXPECT_EQ(orient2d({0, 0}, {0x1p-1074, 0}, {0, 0x1p-1074}), Sign::Positive);
    EXPECT_EQ(orient2d({0, 0}, {1e-200, 1e-200}, {2e-200, 2e-200}), Sign::Zero);
    EXPECT_EQ(incircle({0, 0}, {1e-100, 0}, {0, 1e-100}, {0.5e-100, 0.5e-100}), Sign::Positive);
    EXPECT_EQ(incircle({0, 0}, {0x1p-700, 0}, {0, 0x1p-700}, {0x1p-700, 0x1p-700}), Sign::Zero);
    EXPECT_EQ(incircle({0, 0}, {0x1p-700, 0}, {0, 0x1p-700}, {0x1p-699, 0x1p-699}), Sign::Negative);
}

// Against big-integer evaluation, over scales from tiny to huge, on points that are random,
// nearly collinear or nearly cocircular.
TEST(Predicates, AgreeWithBigIntegers) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int orient_shifts[] = {0, -30, 30, -600, 600, -1000};
    // The incircle determinant is of degree four in the coordinates and orient2d of degree two, so
    // smaller shifts suffice: 2^-280 to the fourth power is 2^-1120, below the smallest double,
    // just as 2^-600 squared is.
    const int incircle_shifts[] = {0, -30, 30, -250, 250, -280};
    int exact_zero = 0;
    for (int trial = 0; trial < 6000; ++trial) {
        const int os = orient_shifts[trial % 6], is = incircle_shifts[trial % 6];
        auto scale = [](Vec2 p, int s) { return Vec2{std::ldexp(p.x, s), std::ldexp(p.y, s)}; };
        const Vec2 a{unit(rng), unit(rng)}, b{unit(rng), unit(rng)};
        // The remainder by 4 chooses the kind of c: 0 is a random point, 3 a rounded point on the
        // line through a and b, 1 the same nudged by one step in y, and 2 the rounded midpoint.
        Vec2 c = trial % 4 == 0 ? Vec2{unit(rng), unit(rng)} : a + unit(rng) * (b - a);
        if (trial % 4 == 1) c.y = std::nextafter(c.y, 2.0);
        if (trial % 4 == 2) c = a + 0.5 * (b - a);
        const Vec2 sa = scale(a, os), sb = scale(b, os), sc = scale(c, os);
        // The integers judge the scaled points, since ldexp can round a tiny coordinate when it
        // becomes subnormal.
        const int expected = platform::detail::orient2d_by_integers(sa, sb, sc);
        exact_zero += expected == 0;
        ASSERT_EQ(orient2d(sa, sb, sc), from_int(expected)) << trial;

        const Vec2 centre{unit(rng), unit(rng)};
        const double radius = 0.75 + 0.25 * unit(rng);
        auto on_circle = [&] {
            const double angle = M_PI * unit(rng);
            // Rounding the cosine, sine and sum leaves the points slightly off the circle, which
            // gives the nearly cocircular input.
            return centre + radius * Vec2{std::cos(angle), std::sin(angle)};
        };
        const Vec2 p = scale(on_circle(), is), q = scale(on_circle(), is), r = scale(on_circle(), is);
        const Vec2 d = scale(trial % 4 == 0 ? Vec2{unit(rng), unit(rng)} : on_circle(), is);
        ASSERT_EQ(incircle(p, q, r, d), from_int(platform::detail::incircle_by_integers(p, q, r, d))) << trial;
    }
    // Makes sure that truly collinear triples did occur; without them the Zero answer would go
    // untested. The midpoint kind alone supplies 1500 trials.
    EXPECT_GT(exact_zero, 500);
}


// The cost each call adds, by the stage that decides it: the float filter, the exact stages
// (collinear points, a NaN), and the big integers of coordinates spread over 2^-1050 .. 2^2.
TEST(Predicates, CountTheirCostByStage) {
    struct Case {
        const char* name;
        std::uint64_t units;
        Vec2 a, b, c, d;
    };
    const double t = 0x1p-1050;
    // One set of points drives both predicates, so each row must land in the same stage for three
    // points and for four.
    const Case cases[] = {
        {"filter", kFilterUnits, {0, 0}, {1, 0}, {0, 1}, {0.25, 0.5}},
        {"collinear", kExactUnits, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
        {"NaN", kExactUnits, {kNaN, 0}, {1, 0}, {0, 1}, {1, 1}},
        {"widely spread", kBigIntegerUnits, {1, 0}, {2, t}, {3, 2 * t}, {4, 3 * t}},
    };
    for (const Case& c : cases) {
        // Non-zero starting values show that the calls add to the counter instead of overwriting
        // it.
        std::uint64_t orient_units = 5, incircle_units = 7;
        EXPECT_EQ(orient2d(c.a, c.b, c.c, orient_units), orient2d(c.a, c.b, c.c)) << c.name;
        EXPECT_EQ(incircle(c.a, c.b, c.c, c.d, incircle_units), incircle(c.a, c.b, c.c, c.d)) << c.name;
        EXPECT_EQ(orient_units, 5 + c.units) << c.name;
        EXPECT_EQ(incircle_units, 7 + c.units) << c.name;
    }
    // The exact stage says when its big integers decided.
    bool by_integers = true;
    // The flag starts as true, so this call has to write false for the next check to pass.
    EXPECT_EQ(platform::exact_incircle({0, 0}, {1, 0}, {1, 1}, {0, 1}, &by_integers), 0);
    EXPECT_FALSE(by_integers);
    EXPECT_EQ(platform::exact_orient2d({1, 0}, {2, t}, {3, 2 * t}, &by_integers), 0);
    EXPECT_TRUE(by_integers);
    EXPECT_EQ(platform::exact_incircle({1, 0}, {2, t}, {3, 2 * t}, {4, 3 * t}, &by_integers), 0);
    EXPECT_TRUE(by_integers);
}

}  // namespace
}  // namespace norve::math
