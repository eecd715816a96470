// platform/variant_wrapper.h
#pragma once
#include <compare>
#include <cstddef>
#include <variant>

namespace norve::platform {

// The accessors of a class that wraps one std::variant: the wrapper derives from
// `VariantWrapper<itself>` and offers `variant()`, the variant it holds; the base reads the
// alternatives through it. The base holds nothing, so a wrapper stays the size of its variant,
// and it compares equal and equivalent, so a wrapper's defaulted comparisons stay those of its
// own members. A wrapper whose own `index()` means something else hides this one.
template <class Derived>
class VariantWrapper {
public:
    // Whether the alternative held is a T.
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(held());
    }
    // The alternative held when it is a T, else null.
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&held());
    }
    // The variant index: the alternatives' declaration order.
    std::size_t index() const { return held().index(); }

    friend constexpr bool operator==(const VariantWrapper&, const VariantWrapper&) = default;
    friend constexpr std::strong_ordering operator<=>(const VariantWrapper&, const VariantWrapper&) = default;

protected:
    VariantWrapper() = default;

private:
    const auto& held() const { return static_cast<const Derived&>(*this).variant(); }
};

}  // namespace norve::platform
