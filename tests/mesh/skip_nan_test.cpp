// The inline min and max give std::fmin's and std::fmax's exact bits for every pairing of the
// values that matter: NaN on either side, zeros of both signs, infinities, equal and unequal values.
#include "mesh/skip_nan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace norve::mesh {
namespace NORVE_TEST_NAMESPACE {

TEST(SkipNan, MatchesTheLibraryBitForBit) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> values{nan, -nan, 0.0, -0.0, 1.0, -1.0, 2.5, inf, -inf,
                                     std::numeric_limits<double>::denorm_min(), 1e308};
    for (const double x : values)
        for (const double y : values) {
            SCOPED_TRACE(::testing::Message() << x << " " << y);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(skip_nan_min(x, y)), std::bit_cast<std::uint64_t>(std::fmin(x, y)));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(skip_nan_max(x, y)), std::bit_cast<std::uint64_t>(std::fmax(x, y)));
        }
}

TEST(SkipNan, PassesOverANaNOperand) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(skip_nan_min(nan, 3.0), 3.0);
    EXPECT_EQ(skip_nan_min(3.0, nan), 3.0);
    EXPECT_EQ(skip_nan_max(nan, -3.0), -3.0);
    EXPECT_EQ(skip_nan_max(-3.0, nan), -3.0);
    EXPECT_EQ(skip_nan_min(2.0, 1.0), 1.0);
    EXPECT_EQ(skip_nan_max(2.0, 1.0), 2.0);
}

}  // namespace
}  // namespace norve::mesh
