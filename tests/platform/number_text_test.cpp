/*
 * Pins how a double becomes text in four layouts and how decimal text becomes a double again. The
 * tables compare whole strings, so a changed sign, point or exponent fails even when the number
 * would still read back equal. The round-trip test takes the opposite view: it ignores the
 * spelling and asks only that strtod recovers the same value. Reading returns an optional, where
 * an empty result means a refusal.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ieee.h"
#include "support/numbers.h"

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

using norve::platform::kInf;
using norve::testing::numbers::kNaN;

struct Case {
    double in;
    // Doubles as the failure label for its row, since the input alone would not identify a NaN or
    // a negative zero well.
    const char* plain;
    const char* debug;
    const char* exponent;
};

TEST(NumberText, LayoutsAgreeOnTheExamples) {
    const Case cases[] = {
        {1.0, "1", "1.0", "1e0"},
        {0.5, "0.5", "0.5", "5e-1"},
        {-2.0, "-2", "-2.0", "-2e0"},
        {1e-7, "0.0000001", "1e-7", "1e-7"},
        {0.01, "0.01", "0.01", "1e-2"},
        {0.0001, "0.0001", "0.0001", "1e-4"},
        {1e16, "10000000000000000", "1e16", "1e16"},
        {1e20, "100000000000000000000", "1e20", "1e20"},
        {250.0, "250", "250.0", "2.5e2"},
        {12.5, "12.5", "12.5", "1.25e1"},
        {1.5e-7, "0.00000015", "1.5e-7", "1.5e-7"},
        {0.0, "0", "0.0", "0e0"},
        {-0.0, "-0", "-0.0", "-0e0"},
        {kInf, "inf", "inf", "inf"},
        {-kInf, "-inf", "-inf", "-inf"},
        {kNaN, "NaN", "NaN", "NaN"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "3.0000000000000004e-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plain(c.in), c.plain) << c.plain;
        EXPECT_EQ(debug(c.in), c.debug) << c.plain;
        EXPECT_EQ(exponent(c.in), c.exponent) << c.plain;
    }
}

// Both edges are covered from either side: 1e-5 stays "0.00001" while 1e-6 turns into "1e-6", and
// 2e15 stays positional while 1e16 becomes "1e+16". Large exponents carry a plus sign here, unlike
// the "1e16" of debug().
TEST(NumberText, JsonSwitchesToExponentOutsideMinusFiveToFifteen) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},        {12.5, "12.5"},    {0.01, "0.01"},       {1e-5, "0.00001"},
        {1e-6, "1e-6"},      {1e-7, "1e-7"},    {1e-12, "1e-12"},     {2e15, "2000000000000000.0"},
        {1e16, "1e+16"},     {1e20, "1e+20"},   {0.0, "0.0"},         {-0.0, "-0.0"},
        {-1.5e300, "-1.5e+300"}, {5e-324, "5e-324"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(json(in), out) << out;
}

TEST(NumberText, ShortestDigitsRoundTrip) {
    for (double v : {0.1, 1.0 / 3.0, 123456789.125, 2.2250738585072014e-308, 1.7976931348623157e308}) {
        const std::string text = exponent(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
}

TEST(NumberText, DecimalsReadCorrectlyRoundedUnderflowToZeroAndRefuseOverflow) {
    const std::pair<const char*, double> cases[] = {
        {"1.", 1.0},          {"+7.5", 7.5},         {"-0.5E-3", -0.0005},      {"1.E2", 100.0},
        {"0.1", 0.1},         {"12", 12.0},          {"4.9E-324", 5e-324},      {"1.7976931348623157E308", 1.7976931348623157e308},
        {"1.0E-400", 0.0},    {"0.0000E99999", 0.0}, {"1e-99999999999", 0.0},
    };
    for (const auto& [in, out] : cases) {
        const std::optional<double> v = read_decimal(in);
        ASSERT_TRUE(v.has_value()) << in;
        EXPECT_EQ(*v, out) << in;
    }
    // Negative zero compares equal to zero, so the table above cannot see a lost sign. signbit
    // shows that underflow keeps the sign of the text.
    EXPECT_TRUE(std::signbit(read_decimal("-1.0E-400").value()));
    EXPECT_FALSE(std::signbit(read_decimal("+1.0E-400").value()));
    // The eleven-digit exponent exceeds 32 bits and must still count as overflow, just as its
    // negative twin above reads as zero. ".5" is refused although "1." is accepted: a digit has to
    // precede the point.
    for (const char* bad : {"1.0E400", "-1.E309", "1e99999999999", "", "-", "inf", "nan", "1.0x", ".5"})
        EXPECT_FALSE(read_decimal(bad).has_value()) << bad;
}

}  // namespace
}  // namespace norve::platform
