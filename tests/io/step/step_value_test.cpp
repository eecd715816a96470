// tests/io/step/step_value_test.cpp
#include "io/step/value.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/ieee.h"

namespace norve::io::step {
namespace NORVE_TEST_NAMESPACE {

using topo::VertexId;

using norve::platform::kInf;

// Numbers are written without an exponent and with a point even when whole. Negative zero loses
// its sign, so equal values give equal text.
TEST(StepValue, RealsArePositionalWithAPoint) {
    struct Case {
        double in;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0."}, {-0.0, "0."}, {1.0, "1."}, {123.0, "123."}, {-2.5, "-2.5"}, {0.1, "0.1"},
        {1e-7, "0.0000001"}, {2.5e-5, "0.000025"}, {1e21, "1000000000000000000000."}, {5.0, "5."},
    };
    for (const Case& c : cases) EXPECT_EQ(real(c.in, VertexId{0, 0}).value(), c.text);
    // The digits are the shortest that identify the double, padded with zeros. The double nearest
    // 1e300 is not exactly that power of ten, so its full expansion would differ.
    EXPECT_EQ(real(1e300, VertexId{0, 0}).value(), "1" + std::string(300, '0') + ".");
}

TEST(StepValue, NonFiniteNumbersNameTheId) {
    const double bad[] = {kInf, -kInf, std::numeric_limits<double>::quiet_NaN()};
    for (const double v : bad) {
        const auto r = real(v, VertexId{3, 0});
        ASSERT_FALSE(r.has_value());
        ASSERT_NE(r.error().get_if<StepError::NonFinite>(), nullptr);
        EXPECT_EQ(r.error().get_if<StepError::NonFinite>()->id, topo::AnyId(VertexId{3, 0}));
        EXPECT_EQ(r.error().message(), "v3: a non-finite number cannot be written");
    }
    // One bad element refuses the whole list, even after a good one.
    const double list[] = {1.0, kInf};
    const auto r = reals(list, topo::SurfaceId{2, 1});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "S2g1: a non-finite number cannot be written");
}

TEST(StepValue, ListsOfRealsAndReferences) {
    const double axis[] = {0.0, -0.0, 1.0};
    EXPECT_EQ(reals(axis, VertexId{0, 0}).value(), "(0.,0.,1.)");
    // reals brings its own parentheses, so an empty list is still a valid one. refs returns the
    // bare items, and its caller has to add the parentheses.
    EXPECT_EQ(reals({}, VertexId{0, 0}).value(), "()");
    const double one[] = {0.25};
    EXPECT_EQ(reals(one, VertexId{0, 0}).value(), "(0.25)");
    const std::size_t numbers[] = {3, 17};
    EXPECT_EQ(refs(numbers), "#3,#17");
    EXPECT_EQ(refs({}), "");
    const std::size_t single[] = {21};
    EXPECT_EQ(refs(single), "#21");
}

TEST(StepValue, StringsEscapeEachCharacter) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"it's", "it''s"},
        {"\n", "\\X4\\0000000A\\X0\\"},
        {"\xc3\xa9", "\\X4\\000000E9\\X0\\"},
        {"\\", "\\\\"},
        {"norve", "norve"},
        {"", ""},
        {"~ \x7f", "~ \\X4\\0000007F\\X0\\"},
        {"a\xf0\x9f\x99\x82z", "a\\X4\\0001F642\\X0\\z"},
        {"\xe2\x82\xac\xe2\x82\xac", "\\X4\\000020AC\\X0\\\\X4\\000020AC\\X0\\"},
        {"x\xff", "x\\X4\\0000FFFD\\X0\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(string(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace norve::io::step
