// tests/platform/boxed_test.cpp: a boxed value shares its value across copies, stays whole when
// moved from, compares by value, lets a variant holding it be as small as its other kinds, and is
// seen through by visitors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "platform/boxed.h"
#include "platform/overload.h"

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

struct Small {
    double a = 0.0;
    friend bool operator==(const Small&, const Small&) = default;
};
struct Large {
    double values[12] = {};
    friend bool operator==(const Large&, const Large&) = default;
};

Large large(double first) {
    Large l;
    l.values[0] = first;
    return l;
}

using Kinds = std::variant<Small, Boxed<Large>>;

static_assert(sizeof(Kinds) <= 2 * sizeof(void*) + sizeof(Small));

TEST(Boxed, CopiesShareTheValueAndAMovedFromBoxStaysWhole) {
    const Boxed<Large> a = large(3.0);
    Boxed<Large> copy = a;
    EXPECT_TRUE(copy.shares_with(a));
    EXPECT_EQ(copy->values[0], 3.0);

    Boxed<Large> moved = std::move(copy);
    EXPECT_TRUE(moved.shares_with(a));
    EXPECT_EQ(copy->values[0], 3.0);  // NOLINT: a moved-from box still holds its value

    Boxed<Large> other = large(4.0);
    other = a;
    EXPECT_TRUE(other.shares_with(a));
    EXPECT_EQ((*other).values[0], 3.0);
    other = std::move(moved);
    EXPECT_EQ(moved.get().values[0], 3.0);  // NOLINT
}

TEST(Boxed, EqualityComparesValuesNeverIdentity) {
    const Boxed<Large> a = large(1.0);
    EXPECT_EQ(a, Boxed<Large>(large(1.0)));
    EXPECT_NE(a, Boxed<Large>(large(2.0)));
    // A shared value holding NaN is not equal to itself, as the unboxed value is not.
    const Boxed<Large> nan = large(std::numeric_limits<double>::quiet_NaN());
    const Boxed<Large> same = nan;
    ASSERT_TRUE(same.shares_with(nan));
    EXPECT_FALSE(nan == same);
    EXPECT_FALSE(large(std::numeric_limits<double>::quiet_NaN()) == *nan);
}

TEST(Boxed, VariantsSeeThroughTheBox) {
    const Kinds small = Small{2.0};
    const Kinds boxed = large(5.0);  // a Large converts into its box
    ASSERT_EQ(boxed.index(), 1u);
    EXPECT_EQ(get_if_unboxed<Large>(&boxed)->values[0], 5.0);
    EXPECT_EQ(get_if_unboxed<Large>(&small), nullptr);
    EXPECT_EQ(get_if_unboxed<Small>(&small)->a, 2.0);
    EXPECT_EQ(get_if_unboxed<Small>(&boxed), nullptr);

    // A visitor taking the value itself is called through the box; a generic one unboxes.
    struct Visitor {
        double operator()(const Small& s) const { return s.a; }
        double operator()(const Large& l) const { return l.values[0]; }
    };
    EXPECT_EQ(std::visit(Visitor{}, boxed), 5.0);
    EXPECT_EQ(std::visit(Visitor{}, small), 2.0);
    EXPECT_EQ(std::visit([](const auto& k) { return Visitor{}(unbox(k)); }, boxed), 5.0);

    // visit_unboxed hands over the value: a generic case never takes a box for a kind named.
    auto named = Overload{[](const Large& l) { return l.values[0]; }, [](const auto&) { return -1.0; }};
    EXPECT_EQ(visit_unboxed(named, boxed), 5.0);
    EXPECT_EQ(visit_unboxed(named, small), -1.0);
    EXPECT_EQ(visit_unboxed([](const auto& k) { return sizeof(k); }, boxed), sizeof(Large));
    // A reference the visitor returns comes back as that reference, into the shared value.
    auto first = Overload{[](const Small& s) -> const double& { return s.a; },
                          [](const Large& l) -> const double& { return l.values[0]; }};
    EXPECT_EQ(&visit_unboxed(first, boxed), &std::get<Boxed<Large>>(boxed)->values[0]);
    EXPECT_EQ(&visit_unboxed(first, small), &std::get<Small>(small).a);

    // Copying a variant shares the boxed value; equality still compares values.
    const Kinds copy = boxed;
    EXPECT_TRUE(std::get<Boxed<Large>>(copy).shares_with(std::get<Boxed<Large>>(boxed)));
    EXPECT_EQ(copy, boxed);
    EXPECT_NE(copy, Kinds(large(6.0)));
    EXPECT_NE(copy, small);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::platform
