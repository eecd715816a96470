/*
 * Exercises Interval::make, which yields either an interval or an IntervalError carrying the
 * refused ends, a kind and a finished message. Accepted and refused ends are covered by separate
 * tables.
 */
#include "math/interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using norve::platform::kInf;

TEST(Interval, MakeKeepsValidEnds) {
    struct Case { double lo, hi; };
    // Only lo > hi counts as reversed, so a single point such as {2, 2} passes. Both orders of
    // -0.0 and 0.0 pass too, because signed zeros compare equal.
    const Case cases[] = {{0, 1}, {2, 2}, {-kInf, kInf}, {-kInf, 0}, {5, kInf}, {-0.0, 0.0}, {0.0, -0.0}};
    for (const auto& c : cases) {
        const auto i = Interval::make(c.lo, c.hi);
        ASSERT_TRUE(i.has_value()) << c.lo << " " << c.hi;
        EXPECT_EQ(i->lo(), c.lo);
        EXPECT_EQ(i->hi(), c.hi);
    }
    EXPECT_EQ(Interval::make(-1, 3)->length(), 4.0);
}

TEST(Interval, RefusalsAndTheirTexts) {
    struct Case { double lo, hi; IntervalError::Kind kind; const char* text; };
    // Ends appear in plain digits without an exponent, even 1e20 and 1e-7. NaN needs its own kind,
    // since each ordered comparison with NaN is false and a lo > hi test would let it through.
    const Case cases[] = {
        {2, 1, IntervalError::Kind::Reversed, "interval [2, 1] is reversed"},
        {1e20, 1e-7, IntervalError::Kind::Reversed, "interval [100000000000000000000, 0.0000001] is reversed"},
        {kInf, -kInf, IntervalError::Kind::Reversed, "interval [inf, -inf] is reversed"},
        {0.5, -2, IntervalError::Kind::Reversed, "interval [0.5, -2] is reversed"},
        {kNaN, 1, IntervalError::Kind::NanEnd, "interval end is NaN"},
        {1, kNaN, IntervalError::Kind::NanEnd, "interval end is NaN"},
        {kNaN, -kNaN, IntervalError::Kind::NanEnd, "interval end is NaN"},
    };
    for (const auto& c : cases) {
        const auto i = Interval::make(c.lo, c.hi);
        ASSERT_FALSE(i.has_value());
        EXPECT_EQ(i.error().kind(), c.kind);
        EXPECT_EQ(i.error().message(), c.text);
    }
    const IntervalError reversed = Interval::make(2, 1).error();
    EXPECT_EQ(reversed.lo(), 2.0);
    EXPECT_EQ(reversed.hi(), 1.0);
    // The numeric values are pinned, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(IntervalError::Kind::Reversed), 0);
    EXPECT_EQ(static_cast<int>(IntervalError::Kind::NanEnd), 1);
}

}  // namespace
}  // namespace norve::math
