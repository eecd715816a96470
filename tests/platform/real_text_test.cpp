// tests/platform/real_text_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/number_text.h"

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

// Whole numbers end in a bare point, as in "123.", and both zeros give "0.", so the sign of
// negative zero is dropped here. Infinities and NaN take no point.
TEST(RealText, PositionalWithATrailingPoint) {
    struct Case {
        double in;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0."},
        {-0.0, "0."},
        {1.0, "1."},
        {123.0, "123."},
        {5.0, "5."},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.5, "0.5"},
        {-0.25, "-0.25"},
        {1e-7, "0.0000001"},
        {2.5e-5, "0.000025"},
        {1e21, "1000000000000000000000."},
        {1e16, "10000000000000000."},
        {12.5, "12.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(real(c.in), c.text) << c.text;
}

TEST(RealText, HugeValuesWriteEveryDigit) {
    EXPECT_EQ(real(1e300), "1" + std::string(300, '0') + ".");
    // The first significant digit of 1e-308 stands in decimal place 308, which leaves 307 zeros
    // before it.
    EXPECT_EQ(real(-1e-308), "-0." + std::string(307, '0') + "1");
    const std::string max = real(std::numeric_limits<double>::max());
    // The largest double has 309 digits before the point, and the point makes 310.
    EXPECT_EQ(max.size(), 310u);
    EXPECT_EQ(max.substr(0, 17), "17976931348623157");
    EXPECT_EQ(max.back(), '.');
}

TEST(RealText, TheLongestTextsFitTheBound) {
    const double longest[] = {-std::numeric_limits<double>::denorm_min(), -2.2250738585072014e-308,
                              -std::numeric_limits<double>::max(), -1.2345678901234567e-300};
    std::size_t most = 0;
    for (const double v : longest) most = std::max(most, real(v).size());
    // Two of the values reach this length: the smallest subnormal as "-0." plus 323 zeros plus one
    // digit, and -2.2250738585072014e-308 as "-0." plus 307 zeros plus 17 digits. Both add up to
    // 327, whereas the negated maximum needs just 311.
    EXPECT_EQ(most, 327u);
    EXPECT_LE(most, kRealMaxLength);
    EXPECT_EQ(real(-std::numeric_limits<double>::denorm_min()), "-0." + std::string(323, '0') + "5");
}

TEST(RealText, ReadsBackToTheSameValue) {
    const double values[] = {1.0 / 3.0, -123456.789e10, 5e-324, 2.2250738585072014e-308, 6.02214076e23, 1 - 1e-16};
    for (const double v : values) {
        const std::string t = real(v);
        EXPECT_EQ(t.find('e'), std::string::npos) << t;
        // from_chars leaves its output untouched on failure. Starting from zero, which is not
        // among the values, turns a failed parse into a mismatch.
        double back = 0;
        std::from_chars(t.data(), t.data() + t.size(), back);
        EXPECT_EQ(back, v) << t;
        // The non-empty start shows that append_real adds to the string instead of replacing it.
        std::string appended = "x";
        append_real(appended, v);
        EXPECT_EQ(appended, "x" + t);
    }
}

}  // namespace
}  // namespace norve::platform
