/*
 * Checks the reduction of periodic parameters: an angle into [0, 2 pi), an offset into [-p/2,
 * p/2), and a uv pair to the whole periods nearest to it. The tables concentrate on the ends of
 * these ranges, where rounding decides.
 */
#include "math/periodic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using norve::platform::kInf;
using norve::testing::numbers::kPi;

TEST(WrapAngle, MapsIntoOneTurn) {
    struct Case { double in, out; };
    // Adding a full turn to -1e-20 rounds to 2 pi itself, which lies outside the range, so 0 is
    // expected. The last double below 2 pi must come back unchanged.
    const Case cases[] = {
        {7.0, 7.0 - 2 * kPi}, {-kPi / 2, 3 * kPi / 2}, {2 * kPi, 0.0}, {-1e-20, 0.0},
        {0.0, 0.0}, {1.0, 1.0}, {-2 * kPi, 0.0}, {4 * kPi + 1, std::fmod(4 * kPi + 1, 2 * kPi)},
        {std::nextafter(2 * kPi, 0.0), std::nextafter(2 * kPi, 0.0)},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_angle(c.in), c.out) << "input " << c.in;
    for (double a : {-1e-20, -1e300, 1e300, -3.0, 100.0}) {
        const double w = wrap_angle(a);
        EXPECT_GE(w, 0.0) << a;
        EXPECT_LT(w, kTwoPi) << a;
    }
}

TEST(WrapAngle, KeepsSignedZeroAndNonFinite) {
    // An equality check cannot tell -0.0 from 0.0, hence signbit.
    EXPECT_TRUE(std::signbit(wrap_angle(-0.0)));
    EXPECT_TRUE(std::isnan(wrap_angle(kNaN)));
    EXPECT_EQ(wrap_angle(kInf), kInf);
    EXPECT_EQ(wrap_angle(-kInf), -kInf);
}

TEST(WrapOffset, MapsIntoHalfOpenHalfPeriods) {
    struct Case { double d, p, out; };
    // The upper end is excluded: with period 4, an offset of 2 becomes -2, and 10 becomes 10 - 12
    // = -2.
    const Case cases[] = {
        {kPi, 2 * kPi, -kPi}, {-kPi, 2 * kPi, -kPi}, {0.0, 2 * kPi, 0.0},
        {1.0, 4.0, 1.0}, {2.0, 4.0, -2.0}, {-2.0, 4.0, -2.0}, {5.0, 4.0, 1.0}, {-7.0, 4.0, 1.0},
        {10.0, 4.0, -2.0},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_offset(c.d, c.p), c.out) << c.d << " mod " << c.p;
    EXPECT_NEAR(wrap_offset(3 * kPi / 2, 2 * kPi), -kPi / 2, 1e-15);
    EXPECT_EQ(wrap_offset(kInf, 2 * kPi), kInf);
    EXPECT_TRUE(std::isnan(wrap_offset(kNaN, 2 * kPi)));
}

TEST(ShiftNearestUv, WholePeriodsRoundedHalfAway) {
    struct Case { platform::Vec2 uv; std::optional<double> pu, pv; platform::Vec2 shift; };
    // Each result is a shift, not a wrapped position. For -13 with period 4, -3.25 rounds to -3
    // and gives -12; for 25 with period 10, 2.5 rounds away from zero to 3 and gives 30. A
    // direction without a period gets 0.
    const Case cases[] = {
        {{7, 1}, 2 * kPi, std::nullopt, {2 * kPi, 0}},
        {{1.5, -1.5}, 1.0, 1.0, {2, -2}},
        {{0.4, -0.4}, 1.0, 1.0, {0, -0.0}},
        {{100, 100}, std::nullopt, std::nullopt, {0, 0}},
        {{-13, 25}, 4.0, 10.0, {-12, 30}},
    };
    for (const auto& c : cases) EXPECT_EQ(shift_nearest_uv(c.uv, c.pu, c.pv), c.shift) << c.uv.x;
}

}  // namespace
}  // namespace norve::math
