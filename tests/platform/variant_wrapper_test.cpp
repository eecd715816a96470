// tests/platform/variant_wrapper_test.cpp: the wrapper base reads the alternative its wrapper
// holds, whether the variant is a private member behind `variant()` or a public one, adds nothing
// to the wrapper's size, leaves its comparisons to the wrapper's members, and gives way to a
// wrapper's own `index()`.
#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "platform/variant_wrapper.h"

namespace norve::platform {
namespace NORVE_TEST_NAMESPACE {

struct Circle {
    int radius = 0;
    friend auto operator<=>(const Circle&, const Circle&) = default;
};
struct Label {
    std::string text;
    friend auto operator<=>(const Label&, const Label&) = default;
};

// The variant private, as the errors and ids keep it.
class Shape : public VariantWrapper<Shape> {
public:
    using Variant = std::variant<Circle, Label>;
    Shape(Circle c) : value_(c) {}              // NOLINT
    Shape(Label l) : value_(std::move(l)) {}    // NOLINT
    const Variant& variant() const { return value_; }
    friend bool operator==(const Shape&, const Shape&) = default;
    friend std::strong_ordering operator<=>(const Shape&, const Shape&) = default;

private:
    Variant value_;
};

// The variant public, as the answers of the intersections keep it.
struct Answer : VariantWrapper<Answer> {
    using Value = std::variant<Label, Circle, std::uint32_t>;
    Value value;
    template <class T>
    Answer(T v) : value(std::move(v)) {}  // NOLINT
    const Value& variant() const { return value; }
};

// An own `index()` that means something else, as a tagged id's slot index.
class Tagged : public VariantWrapper<Tagged> {
public:
    using Variant = std::variant<std::uint32_t, std::uint64_t>;
    template <class T>
    Tagged(T v) : value_(v) {}  // NOLINT
    const Variant& variant() const { return value_; }
    std::uint64_t index() const { return std::visit([](auto i) { return std::uint64_t(i); }, value_); }

private:
    Variant value_;
};

static_assert(sizeof(Shape) == sizeof(Shape::Variant));
static_assert(sizeof(Answer) == sizeof(Answer::Value));
static_assert(sizeof(Tagged) == sizeof(Tagged::Variant));

TEST(VariantWrapper, ReadsTheAlternativeThroughAPrivateVariant) {
    struct Case {
        Shape shape;
        std::size_t index;
    };
    const Case cases[] = {{Circle{3}, 0}, {Label{"a"}, 1}, {Label{""}, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.shape.index(), c.index);
        EXPECT_EQ(c.shape.is<Circle>(), c.index == 0);
        EXPECT_EQ(c.shape.is<Label>(), c.index == 1);
        EXPECT_EQ(c.shape.get_if<Circle>(), std::get_if<Circle>(&c.shape.variant()));
        EXPECT_EQ(c.shape.get_if<Label>(), std::get_if<Label>(&c.shape.variant()));
        EXPECT_EQ(c.shape.get_if<Circle>() != nullptr, c.index == 0);
        EXPECT_EQ(c.shape.get_if<Label>() != nullptr, c.index == 1);
    }
}

TEST(VariantWrapper, ReadsTheAlternativeThroughAPublicVariant) {
    struct Case {
        Answer answer;
        std::size_t index;
    };
    const Case cases[] = {{Label{"x"}, 0}, {Circle{1}, 1}, {std::uint32_t{7}, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer.index(), c.index);
        EXPECT_EQ(c.answer.is<Label>(), c.index == 0);
        EXPECT_EQ(c.answer.is<Circle>(), c.index == 1);
        EXPECT_EQ(c.answer.is<std::uint32_t>(), c.index == 2);
        EXPECT_EQ(c.answer.get_if<Circle>(), std::get_if<Circle>(&c.answer.value));
        EXPECT_EQ(c.answer.get_if<std::uint32_t>(), std::get_if<std::uint32_t>(&c.answer.value));
    }
}

TEST(VariantWrapper, ComparisonsAreTheWrappersMembers) {
    struct Case {
        Shape a, b;
        std::strong_ordering order;
    };
    const Case cases[] = {
        {Circle{1}, Circle{1}, std::strong_ordering::equal},
        {Circle{1}, Circle{2}, std::strong_ordering::less},
        {Label{"b"}, Label{"a"}, std::strong_ordering::greater},
        {Label{"a"}, Circle{9}, std::strong_ordering::greater},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a <=> c.b, c.order);
        EXPECT_EQ(c.a == c.b, c.order == std::strong_ordering::equal);
    }
}

TEST(VariantWrapper, AWrappersOwnIndexHidesTheVariantIndex) {
    struct Case {
        Tagged tagged;
        std::uint64_t index;
        bool narrow;
    };
    const Case cases[] = {{std::uint32_t{12}, 12, true}, {std::uint64_t{0}, 0, false}, {std::uint64_t{40}, 40, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.tagged.index(), c.index);
        EXPECT_EQ(c.tagged.is<std::uint32_t>(), c.narrow);
        EXPECT_EQ(c.tagged.get_if<std::uint64_t>() != nullptr, !c.narrow);
    }
}

}  // namespace
}  // namespace norve::platform
