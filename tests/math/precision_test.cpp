/*
 * Pins the default tolerances and the exact debug text of Precision and Tolerance. Both texts
 * write the type name, then the fields in declared order with one shared style for numbers.
 */
#include "math/precision.h"

#include <gtest/gtest.h>

#include <limits>

#include "math/tolerance.h"

namespace norve::math {
namespace NORVE_TEST_NAMESPACE {

TEST(Precision, DefaultHoldsTheModelTolerances) {
    const Precision& p = Precision::DEFAULT;
    EXPECT_EQ(p.default_tolerance, 1e-7);
    EXPECT_EQ(p.min_tolerance, 1e-12);
    EXPECT_EQ(p.max_tolerance, 0.01);
    EXPECT_EQ(p.angular_tolerance, 1e-12);
    EXPECT_EQ(p.parametric_tolerance, 1e-7);
    EXPECT_EQ(p.check_samples, 23u);
}

TEST(Precision, DebugTextWritesFieldsInOrderInTheDebugLayout) {
    struct Case { Precision precision; const char* text; };
    const double inf = std::numeric_limits<double>::infinity();
    // The rows probe the number style: whole values keep ".0", 0.0001 stays plain while 2.5e-5 and
    // 1e16 take an exponent, and NaN and infinities are words. The largest 64-bit count would lose
    // digits if it passed through a double.
    const Case cases[] = {
        {Precision::DEFAULT,
         "Precision { default_tolerance: 1e-7, min_tolerance: 1e-12, max_tolerance: 0.01, "
         "angular_tolerance: 1e-12, parametric_tolerance: 1e-7, check_samples: 23 }"},
        {{1.0, 0.0001, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 18446744073709551615u},
         "Precision { default_tolerance: 1.0, min_tolerance: 0.0001, max_tolerance: inf, "
         "angular_tolerance: -inf, parametric_tolerance: NaN, check_samples: 18446744073709551615 }"},
        {{1e16, 0.5, 2.5e-5, 1234.5, 0.0, 0},
         "Precision { default_tolerance: 1e16, min_tolerance: 0.5, max_tolerance: 2.5e-5, "
         "angular_tolerance: 1234.5, parametric_tolerance: 0.0, check_samples: 0 }"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.precision.debug_text(), c.text);
}

TEST(Tolerance, DebugTextWritesBothFields) {
    // The parentheses are needed because the preprocessor would otherwise split the macro
    // arguments at the comma inside the braces.
    EXPECT_EQ((Tolerance{1e-7, 1e-12}).debug_text(), "Tolerance { linear: 1e-7, angular: 1e-12 }");
    EXPECT_EQ((Tolerance{0.01, -1.0}).debug_text(), "Tolerance { linear: 0.01, angular: -1.0 }");
}

}  // namespace
}  // namespace norve::math
