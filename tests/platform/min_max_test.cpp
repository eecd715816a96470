#include "platform/min_max.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/ieee.h"

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

// The inline bounds, one at a time and in pairs of lanes, give the library's bits for every bound
// of a table of values and every value (NaNs of either sign among them): signed zeros either way
// round, infinities, subnormals and plain numbers.
TEST(MinMax, InlineBoundsGiveTheLibrarysBits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bounds[] = {0.0,       -0.0,       1.0,   -1.0,   2.5, -2.5, kInf, -kInf,
                             0x1p-1074, -0x1p-1074, 1e308, -1e308, 3.0, 0x1.0000000000001p0};
    // Opaque to the compiler, so that the library is called rather than folded, with its
    // arguments in the order written (the compiler may swap them in a direct call).
    volatile double sink = 0.0;
    double (*volatile library_min)(double, double) = static_cast<double (*)(double, double)>(std::fmin);
    double (*volatile library_max)(double, double) = static_cast<double (*)(double, double)>(std::fmax);
    for (const double b : bounds) {
        std::vector<double> values(std::begin(bounds), std::end(bounds));
        values.push_back(nan);
        values.push_back(-nan);
        for (const double v : values) {
            sink = b;
            const double x = sink;
            sink = v;
            const double y = sink;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(lower_bound_with(x, y)),
                      std::bit_cast<std::uint64_t>(library_min(y, x)))
                << b << " " << v;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(upper_bound_with(x, y)),
                      std::bit_cast<std::uint64_t>(library_max(y, x)))
                << b << " " << v;
            // The same in either lane of a pair, the other lane holding other values.
            const Lanes2 low = lower_bound_with(Lanes2{x, 1.0}, Lanes2{y, -1.0});
            const Lanes2 high = upper_bound_with(Lanes2{-1.0, x}, Lanes2{1.0, y});
            EXPECT_EQ(std::bit_cast<std::uint64_t>(low[0]), std::bit_cast<std::uint64_t>(library_min(y, x)))
                << b << " " << v;
            EXPECT_EQ(low[1], -1.0);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(high[1]), std::bit_cast<std::uint64_t>(library_max(y, x)))
                << b << " " << v;
            EXPECT_EQ(high[0], 1.0);
        }
    }
}

}  // namespace
}  // namespace norve::platform
