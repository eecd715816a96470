// platform/boxed.h
#pragma once
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace norve::platform {

// An immutable value kept behind a shared pointer: a variant alternative much larger than the
// common ones goes in a Boxed so that the variant, and every slot holding one, stays the size of
// the small alternatives. Copies share the value; a Boxed is never empty (a move copies the
// pointer rather than leaving the source without a value). Equality compares the values.
template <class T>
class Boxed {
public:
    using value_type = T;

    Boxed(const T& value) : value_(std::make_shared<const T>(value)) {}  // NOLINT: a box stands for its value
    Boxed(T&& value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT
    Boxed(const Boxed&) = default;
    Boxed& operator=(const Boxed&) = default;

    const T& get() const { return *value_; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    operator const T&() const { return *value_; }  // NOLINT: visitors take the value itself

    // Whether two boxes share one value (copies do), for tests.
    bool shares_with(const Boxed& other) const { return value_ == other.value_; }

    // Values, never identity: a shared value holding a NaN is not equal to itself, as unboxed.
    friend bool operator==(const Boxed& a, const Boxed& b) { return *a.value_ == *b.value_; }

private:
    std::shared_ptr<const T> value_;
};

template <class T>
struct IsBoxed : std::false_type {};
template <class T>
struct IsBoxed<Boxed<T>> : std::true_type {};

// The value type a variant alternative stands for: T itself, or the boxed type.
template <class T>
struct Unboxed {
    using type = T;
};
template <class T>
struct Unboxed<Boxed<T>> {
    using type = T;
};
template <class T>
using unboxed_t = typename Unboxed<T>::type;

// A value itself, or the value in a box: lets a generic visitor see the kinds, never the boxes.
template <class T>
const unboxed_t<T>& unbox(const T& v) {
    if constexpr (IsBoxed<T>::value) return v.get();
    else return v;
}

// The alternative of `v` holding a T (boxed or not), or null: std::get_if that sees through a box.
template <class T, class... Ts>
const T* get_if_unboxed(const std::variant<Ts...>* v) {
    if constexpr ((std::is_same_v<T, Ts> || ...)) {
        return std::get_if<T>(v);
    } else {
        const Boxed<T>* b = std::get_if<Boxed<T>>(v);
        return b ? &b->get() : nullptr;
    }
}

// std::visit over one variant handing the visitor each alternative's value, never its box: a
// visitor with a generic case (`const auto&`) would otherwise take a box for a kind it names.
// The result type is named, not deduced, so that std::visit's dispatch table does not instantiate
// the visitor's body while the table is being built (clang then leaves the virtual members of a
// box's shared block undefined).
template <class F, class T0, class... Ts>
decltype(auto) visit_unboxed(F&& visitor, const std::variant<T0, Ts...>& v) {
    using R = std::invoke_result_t<F&, const unboxed_t<T0>&>;
    return std::visit([&](const auto& alternative) -> R { return visitor(unbox(alternative)); }, v);
}

}  // namespace norve::platform
