/*
 * Pins down how break positions are normalised and then cut to an open range (lo, hi). Breaks::at
 * sorts and filters a plain list, while a periodic set repeats its values by whole periods when
 * inside expands it. An empty list from inside means that no breaks are to be used in the range;
 * std::nullopt means that it declined to list them, because they are too many or because the range
 * or period is unusable.
 */
#include "geom/region/integral/breaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::geom::region {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;
using norve::testing::numbers::kNaN;
using norve::platform::kInf;

// Fills the struct directly, without the sorting and filtering of Breaks::at, so callers pass
// values already in order.
Breaks periodic(std::vector<double> values, double period) { return Breaks{period, std::move(values)}; }

const Breaks kQuarterTurns = periodic({0, kPi / 2, kPi, 3 * kPi / 2}, 2 * kPi);

std::vector<double> iota(int count) {
    std::vector<double> v;
    for (int i = 0; i < count; ++i) v.push_back(i);
    return v;
}

TEST(BreaksAt, KeepsFiniteValuesSortedAndDistinct) {
    struct Case {
        const char* name;
        std::vector<double> in, out;
    };
    const Case cases[] = {
        {"mixed", {3, kNaN, 1, 3, -kInf, 2}, {1, 2, 3}},
        {"empty", {}, {}},
        {"only non-finite", {kInf, kNaN, -kInf}, {}},
        {"knot vector", {0, 0, 0, 0.5, 1, 1, 1}, {0, 0.5, 1}},
        {"descending", {2, 1, 0, -1}, {-1, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        const Breaks b = Breaks::at(c.in);
        EXPECT_EQ(b.values, c.out) << c.name;
        EXPECT_FALSE(b.period.has_value()) << c.name;
    }
}

// The two zeros compare equal, so only one survives. EXPECT_EQ could not tell which, hence
// signbit.
TEST(BreaksAt, NegativeZeroSortsFirstAndTheEqualPositiveZeroGoes) {
    const Breaks b = Breaks::at({0.0, 1.0, -0.0});
    ASSERT_EQ(b.values.size(), 2u);
    EXPECT_TRUE(std::signbit(b.values[0]));
    EXPECT_EQ(b.values[1], 1.0);
}

// A period alone makes a set non-empty, even with no values to repeat.
TEST(BreaksEmpty, LooksAtPeriodAndValues) {
    EXPECT_TRUE(Breaks{}.empty());
    EXPECT_FALSE(Breaks::at({1}).empty());
    EXPECT_FALSE(periodic({}, 1).empty());
}

// In out, an empty vector and std::nullopt are different expectations: nothing to split at,
// against no usable list.
struct InsideCase {
    const char* name;
    Breaks breaks;
    double lo, hi;
    std::optional<std::vector<double>> out;
};

void check(const InsideCase& c) {
    EXPECT_EQ(c.breaks.inside(c.lo, c.hi), c.out) << c.name;
    // The 42 is stale content: the buffer overload has to replace it on success and leave the
    // buffer empty when it returns false.
    std::vector<double> buffer{42};
    EXPECT_EQ(c.breaks.inside(c.lo, c.hi, buffer), c.out.has_value()) << c.name;
    EXPECT_EQ(buffer, c.out.value_or(std::vector<double>{})) << c.name << " (buffer)";
}

// The limit is on values inside the range: 255 are listed, 256 give std::nullopt. A NaN end gives
// an empty list here, whereas a periodic set answers std::nullopt.
TEST(BreaksInside, NonPeriodicTakesTheValuesStrictlyInside) {
    const Breaks b = Breaks::at({0, 1, 2});
    const InsideCase cases[] = {
        {"ends excluded", b, 0, 2, std::vector<double>{1}},
        {"reversed range", b, 2, 0, std::vector<double>{}},
        {"all", b, -1, 3, std::vector<double>{0, 1, 2}},
        {"NaN end", b, kNaN, 3, std::vector<double>{}},
        {"infinite ends", b, -kInf, kInf, std::vector<double>{0, 1, 2}},
        {"no breaks", Breaks{}, -1, 1, std::vector<double>{}},
        {"255 values", Breaks::at(iota(255)), -1, 255, iota(255)},
        {"256 values", Breaks::at(iota(256)), -1, 256, std::nullopt},
    };
    for (const InsideCase& c : cases) check(c);
    // 255 of the 256 values lie strictly inside (0, 256): an answer, not the fallback.
    EXPECT_EQ(Breaks::at(iota(256)).inside(0, 300)->size(), 255u);
}

// A value b recurs at b + P·k. Over (−0.5, 3.5) the copy 3π/2 − 2π ≈ −1.57 falls short and 3π/2 ≈
// 4.71 lies beyond, which leaves 0, π/2 and π. Expected values in the negative range are written
// as that same sum because the comparison is exact, and −π/2 typed directly could differ in the
// last bit.
TEST(BreaksInside, PeriodicExpandsOverTheRange) {
    const InsideCase cases[] = {
        {"cylinder, k from -2 to 2", kQuarterTurns, -0.5, 3.5, std::vector<double>{0, kPi / 2, kPi}},
        {"one turn, ends excluded", kQuarterTurns, 0, 2 * kPi, std::vector<double>{kPi / 2, kPi, 3 * kPi / 2}},
        {"negative range, c = b + P·k", kQuarterTurns, -kPi - 0.5, -kPi / 2 + 0.5,
         std::vector<double>{kPi - 2 * kPi, 3 * kPi / 2 - 2 * kPi}},
        {"reversed range", kQuarterTurns, 3.5, -0.5, std::vector<double>{}},
        {"100 values over two periods", periodic(iota(100), 100), 0, 200, std::nullopt},
        {"infinite upper end", kQuarterTurns, 0, kInf, std::nullopt},
        {"infinite lower end", kQuarterTurns, -kInf, 0, std::nullopt},
        {"NaN end", kQuarterTurns, kNaN, 1, std::nullopt},
        {"zero period", periodic({0}, 0), 0, 1, std::nullopt},
    };
    for (const InsideCase& c : cases) check(c);
}

// The limit applies to candidates, values × (k1 − k0), before the range filters them. A periodic
// set can therefore be refused although fewer than 256 breaks would remain: 65 values over (0,
// 130) leave 129 inside but count as 260.
TEST(BreaksInside, PeriodicCountsCandidatesBeforeGenerating) {
    // 50 values per period over (0, 3): k runs from -1 to 4, 50·5 = 250 candidates, 149 inside.
    std::vector<double> fifty = iota(50);
    for (double& v : fifty) v /= 50;
    const auto three = periodic(fifty, 1).inside(0, 3);
    ASSERT_TRUE(three.has_value());
    EXPECT_EQ(three->size(), 149u);
    EXPECT_EQ(three->front(), 0.02);
    // 64 values, k1 − k0 = 4: 256 candidates is not more than 256, so the list is built.
    std::vector<double> sixty_four = iota(64);
    // 0 to 127 are the copies from 0 up to the end at 128; the open range drops 0, leaving 127.
    EXPECT_EQ(periodic(sixty_four, 64).inside(0, 128).value().size(), 127u);
    // 65 values, the same range: 260 candidates.
    EXPECT_EQ(periodic(iota(65), 65).inside(0, 130), std::nullopt);
}

// Doubles near 1e17 are 16 apart, so adding 1 to k changes nothing and a loop counting up to k1
// would not finish. These ranges answer with an empty list, not std::nullopt. Without values the
// candidate count is 0 however wide the range, so the limit does not refuse it.
TEST(BreaksInside, PeriodicRangesThatWouldNeverEndGiveNoBreaks) {
    const InsideCase cases[] = {
        // k0 = k1 − 2 in exact arithmetic, but k + 1 == k there.
        {"beyond 2^53 periods", periodic({0.5}, 1), 1e17, 1e17, std::vector<double>{}},
        {"beyond 2^53 periods, wide", periodic({0.5}, 1), 1e17, 1e17 + 64, std::vector<double>{}},
        {"far below zero", periodic({0.25, 0.5}, 1), -1e300, -1e300, std::vector<double>{}},
        // Nothing to generate, whatever the number of periods.
        {"no values, huge range", periodic({}, 1), -1e15, 1e15, std::vector<double>{}},
        {"no values, beyond 2^53", periodic({}, 2 * kPi), 1e300, 1e300, std::vector<double>{}},
    };
    for (const InsideCase& c : cases) check(c);
}

}  // namespace
}  // namespace norve::geom::region
