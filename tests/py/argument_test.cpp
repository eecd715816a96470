/*
 * Feeds Python objects to the argument converters of norve::py and checks either the C++ value
 * that comes back or the type and exact message of the exception. Inputs mostly come from short
 * Python expressions passed through eval. Calls that must fail run inside raised, whose result is
 * tested before its type and message are read. Converters that take a parameter name are expected
 * to put it in their own messages, which is why the tests pass names such as 'min' or 'budget'.
 */
#include "py/core/argument.h"

#include <gtest/gtest.h>

#include <cmath>

#include <pybind11/eval.h>

#include "support/py/raised.h"

namespace pb = pybind11;
using norve::py::testing::raised;

namespace NORVE_TEST_NAMESPACE {

// With no Python frame running, pb::globals() is the dictionary of __main__. A class that pb::exec
// defines there, such as Idx in the Float test, can therefore be named in a later expression.
pb::object eval(const char* expr) { return pb::eval(expr, pb::globals()); }

// An expression with the exception its conversion must raise. The type is the bare class name
// without its module, and the message is compared in full, so rewording a message in the converter
// breaks these rows.
struct Refusal {
    const char* expr;
    const char* type;
    const char* message;
};

TEST(Point3, AcceptsAnySequenceOfThreeNumbers) {
    struct Case { const char* expr; norve::platform::Vec3 v; };
    const Case cases[] = {
        {"[1, 2, 3]", {1, 2, 3}},
        {"(1, 2.5, -3)", {1, 2.5, -3}},
        {"range(3)", {0, 1, 2}},
        {"(float('inf'), True, float('nan'))", {INFINITY, 1, NAN}},
    };
    for (const auto& c : cases) {
        const auto v = norve::py::to_point3(eval(c.expr), "min");
        EXPECT_EQ(v.x, c.v.x) << c.expr;
        EXPECT_EQ(v.y, c.v.y) << c.expr;
        // NaN is unequal even to itself, so EXPECT_EQ would fail on the last row although the
        // conversion is right. Infinity equals itself and needs no such branch for x.
        if (std::isnan(c.v.z)) {
            EXPECT_TRUE(std::isnan(v.z));
        } else {
            EXPECT_EQ(v.z, c.v.z) << c.expr;
        }
    }
}

TEST(Point3, RefusesOtherShapesNamingTheParameter) {
    // The string 'abc' has the right length, so it is refused for its items and not for its count.
    // The set also holds three numbers, but a set has no order or indexing and is no sequence.
    const Refusal cases[] = {
        {"(1, 2)", "ValueError", "argument 'min': expected 3 numbers, not 2"},
        {"[1, 2, 3, 4]", "ValueError", "argument 'min': expected 3 numbers, not 4"},
        {"'abc'", "TypeError", "argument 'min': must be real number, not str"},
        {"5", "TypeError", "argument 'min': expected a sequence of 3 numbers, not int"},
        {"{1, 2, 3}", "TypeError", "argument 'min': expected a sequence of 3 numbers, not set"},
        {"(1, None, 3)", "TypeError", "argument 'min': must be real number, not NoneType"},
        // The platform's own error of another class than TypeError passes as raised.
        {"(1, 2, 10**400)", "OverflowError", "int too large to convert to float"},
    };
    for (const auto& c : cases) {
        auto r = raised([&] { norve::py::to_point3(eval(c.expr), "min"); });
        // Ends the whole test if nothing was raised, because the lines below read through r.
        ASSERT_TRUE(r) << c.expr;
        EXPECT_EQ(r->type, c.type) << c.expr;
        EXPECT_EQ(r->message, c.message) << c.expr;
    }
}

TEST(Point2, TakesExactlyTwo) {
    const auto v = norve::py::to_point2(eval("[0.5, 2]"), "uv");
    EXPECT_EQ(v.x, 0.5);
    EXPECT_EQ(v.y, 2.0);
    auto r = raised([&] { norve::py::to_point2(eval("(1, 2, 3)"), "uv"); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, "ValueError");
    EXPECT_EQ(r->message, "argument 'uv': expected 2 numbers, not 3");
}

TEST(Float, UsesThePythonConversion) {
    EXPECT_EQ(norve::py::to_float(eval("3"), "radius"), 3.0);
    EXPECT_EQ(norve::py::to_float(eval("2.5"), "radius"), 2.5);
    EXPECT_TRUE(std::isinf(norve::py::to_float(eval("float('-inf')"), "radius")));
    // Idx defines only __index__ and no __float__. Python's float conversion falls back to
    // __index__, so the result is 7.0.
    pb::exec("class Idx:\n    def __index__(self): return 7\n", pb::globals());
    EXPECT_EQ(norve::py::to_float(eval("Idx()"), "radius"), 7.0);
    // The numeric text '1' is refused: the conversion wants a number and does not parse strings,
    // unlike a call of Python's float().
    auto r = raised([&] { norve::py::to_float(eval("'1'"), "radius"); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, "TypeError");
    EXPECT_EQ(r->message, "argument 'radius': must be real number, not str");
}

TEST(Budget, TakesUnsigned64BitIntegers) {
    // None gives an empty optional, which differs from 0: a budget of 0 is a real limit that
    // allows no steps.
    EXPECT_EQ(norve::py::to_budget(eval("None"), "budget"), std::nullopt);
    EXPECT_EQ(norve::py::to_budget(eval("0"), "budget"), 0u);
    EXPECT_EQ(norve::py::to_budget(eval("2**64 - 1"), "budget"), UINT64_MAX);
    // bool is a subclass of int in Python, so True passes as 1.
    EXPECT_EQ(norve::py::to_budget(eval("True"), "budget"), 1u);
    // An integer outside the range raises OverflowError and quotes the value, while an object that
    // is no integer raises TypeError. 2**64 is one past the largest accepted value, and 1.5 is
    // refused, not truncated.
    const Refusal cases[] = {
        {"-1", "OverflowError", "argument 'budget': expected an integer from 0 to 18446744073709551615, not -1"},
        {"2**64", "OverflowError",
         "argument 'budget': expected an integer from 0 to 18446744073709551615, not 18446744073709551616"},
        {"1.5", "TypeError", "argument 'budget': 'float' object cannot be interpreted as an integer"},
        {"'3'", "TypeError", "argument 'budget': 'str' object cannot be interpreted as an integer"},
    };
    for (const auto& c : cases) {
        auto r = raised([&] { norve::py::to_budget(eval(c.expr), "budget"); });
        ASSERT_TRUE(r) << c.expr;
        EXPECT_EQ(r->type, c.type) << c.expr;
        EXPECT_EQ(r->message, c.message) << c.expr;
    }
}

TEST(Cancel, TakesATokenOrNone) {
    EXPECT_EQ(norve::py::to_cancel(eval("None"), "cancel"), nullptr);
    pb::object token = pb::module_::import("_norve").attr("Cancel")();
    // The flag is shared with the token, not a copy of its state: the set() call made after the
    // conversion is seen through it.
    auto flag = norve::py::to_cancel(token, "cancel");
    ASSERT_NE(flag, nullptr);
    EXPECT_FALSE(flag->load());
    token.attr("set")();
    EXPECT_TRUE(flag->load());
    // The run's reference keeps the flag alive after the token is gone.
    token = pb::none();
    EXPECT_TRUE(flag->load());
    auto r = raised([&] { norve::py::to_cancel(eval("object()"), "cancel"); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, "TypeError");
    EXPECT_EQ(r->message, "argument 'cancel': expected a norve.Cancel or None, not object");
}

TEST(Limits, ConvertsCancelBeforeBudget) {
    // Both arguments are bad. Converting -1 first would give an OverflowError, so the TypeError
    // shows that 1 was refused as a token before the budget was looked at.
    auto r = raised([&] { norve::py::to_limits(eval("1"), eval("-1")); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, "TypeError");
    auto limits = norve::py::to_limits(eval("None"), eval("5"));
    EXPECT_EQ(limits.budget, 5u);
    EXPECT_EQ(limits.cancel, nullptr);
}

TEST(Text, OnlyStrAndOnlyBytes) {
    // The doubled backslash leaves the escape for Python to decode. The result is UTF-8, where the
    // accented letter takes the two bytes c3 a9.
    EXPECT_EQ(norve::py::to_str(eval("'caf\\u00e9'"), "name"), "caf\xc3\xa9");
    // A size of 3 shows that the zero byte counts as data and does not end the value.
    EXPECT_EQ(norve::py::to_bytes(eval("b'ab\\x00'"), "data").size(), 3u);
    auto r1 = raised([&] { norve::py::to_str(eval("b'x'"), "name"); });
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->message, "argument 'name': expected str, not bytes");
    auto r2 = raised([&] { norve::py::to_bytes(eval("bytearray(b'x')"), "data"); });
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->message, "argument 'data': expected bytes, not bytearray");
}

TEST(Instances, AnySequenceButStrKeepingOrderAndRepeats) {
    pb::object token_type = pb::module_::import("_norve").attr("Cancel");
    pb::object a = token_type(), b = token_type();
    pb::tuple items = pb::make_tuple(a, b, a);
    const auto got = norve::py::to_instances(items, token_type, "tokens");
    ASSERT_EQ(got.size(), 3u);
    // is() compares object identity, so these lines check that the very objects come back, with a
    // repeated at both ends.
    EXPECT_TRUE(got[0].is(a));
    EXPECT_TRUE(got[1].is(b));
    EXPECT_TRUE(got[2].is(a));
    EXPECT_TRUE(norve::py::to_instances(pb::list(), token_type, "tokens").empty());
    pb::dict scope;
    scope["a"] = a;
    // A generator is refused because it has no length or indexing. Items are counted from zero, so
    // in [a, 1] the second one is reported as item 1.
    const Refusal cases[] = {
        {"(x for x in [a])", "TypeError",
         "argument 'tokens': expected a sequence of norve.Cancel, not generator"},
        {"'ab'", "TypeError", "argument 'tokens': expected a sequence of norve.Cancel, not str"},
        {"[a, 1]", "TypeError", "argument 'tokens': item 1 must be norve.Cancel, not int"},
    };
    for (const auto& c : cases) {
        auto r = raised([&] { norve::py::to_instances(pb::eval(c.expr, scope), token_type, "tokens"); });
        ASSERT_TRUE(r) << c.expr;
        EXPECT_EQ(r->type, c.type) << c.expr;
        EXPECT_EQ(r->message, c.message) << c.expr;
    }
}

TEST(Instance, ExactlyThisClass) {
    pb::object token_type = pb::module_::import("_norve").attr("Cancel");
    pb::object t = token_type();
    EXPECT_TRUE(norve::py::to_instance(t, token_type, "cancel").is(t));
    auto r = raised([&] { norve::py::to_instance(pb::int_(1), token_type, "cancel"); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, "argument 'cancel': expected norve.Cancel, not int");
}

TEST(Omitted, IsOneDistinctObject) {
    // None is not the omitted marker, so an explicit None can be told apart from it.
    EXPECT_TRUE(norve::py::is_omitted(norve::py::omitted()));
    EXPECT_FALSE(norve::py::is_omitted(pb::none()));
}

}  // namespace
