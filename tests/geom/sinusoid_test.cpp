/*
 * Checks the least and greatest value of p cos t + q sin t over an interval, comparing exactly and
 * without a tolerance.
 */
#include "geom/sinusoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include "support/numbers.h"

namespace norve::geom {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kPi;

TEST(SinusoidRange, CrestsTroughsAndEnds) {
    struct Case {
        double p, q, t0, t1;
        ParamRange expected;
    };
    // Crests inside the interval count, not just its ends: 3 and 4 reach 5, their hypotenuse. Ends
    // given backwards, 1 to 0, span the same interval.
    const Case cases[] = {
        {1, 0, 0, 2 * kPi, {-1, 1}},
        {1, 0, 0.1, 0.2, {std::cos(0.2), std::cos(0.1)}},
        {1, 0, 0, kPi, {-1, 1}},
        {1, 0, 1, 0, {std::cos(1.0), 1}},
        {0, 2, 0, kPi / 2, {0, 2}},
        {3, 4, -10, 10, {-5, 5}},
        {0, 0, 0, 7, {-0.0, 0}},
    };
    for (const Case& c : cases) {
        const ParamRange r = sinusoid_range(c.p, c.q, c.t0, c.t1);
        EXPECT_EQ(r.lo, c.expected.lo) << c.p << " " << c.q << " over " << c.t0 << ".." << c.t1;
        EXPECT_EQ(r.hi, c.expected.hi) << c.p << " " << c.q << " over " << c.t0 << ".." << c.t1;
    }
}

}  // namespace
}  // namespace norve::geom
