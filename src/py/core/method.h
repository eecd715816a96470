// py/core/method.h: how every function and method of the module is attached. A docstring begins
// with its text signature; the parameter list is read from it once, when the callable is made,
// and every call is bound against it here rather than by pybind11: a missing, repeated, unknown
// or surplus argument is a TypeError naming the parameter, and `...` passed for a parameter
// whose signature spells its default `...` means "left out". The body gets one Python object per
// parameter, in order, converts each with py/core/argument.h and returns its result.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/fault.h"

namespace norve::py {

namespace pb = pybind11;

// One parameter as a text signature shows it.
struct Parameter {
    // What a left-out argument becomes: a required one cannot be left out; `None` stands for
    // itself; every other default (`...`, `0.0`, `"norve"`) arrives as `omitted()`, so that the
    // body tells "left out" from an explicit value and refuses an explicit None.
    enum class Default : std::uint8_t { Required, None, Omitted };

    std::string name;
    Default standard = Default::Required;
    bool ellipsis = false;         // the default is spelled `...`: an explicit Ellipsis is "left out"
    bool positional_only = false;  // before a `/`
    bool keyword_only = false;     // after a `*` or `*name`
    bool variadic = false;         // `*name`: the surplus positional arguments, as a tuple
};

// The parameter list of one callable, read from the first line of its docstring.
class Signature {
public:
    // Reads "name(a, b=..., *, c=None)\n--\n\n..."; InternalFault when the docstring does not
    // begin with such a line (a fault of this layer, found at import).
    static Signature parse(std::string_view doc);

    const std::string& name() const { return name_; }
    const std::vector<Parameter>& parameters() const { return parameters_; }

    // Fills `out` (one empty object per parameter) with the call's arguments in parameter order,
    // left-out ones as their default. TypeError for a missing required argument (naming it), an
    // unexpected keyword, a second value for one parameter or too many positional arguments.
    // `kwargs` may be null.
    void bind(pb::handle args, pb::handle kwargs, std::span<pb::object> out) const;

    // The constructor's list: `self` dropped (pybind11 supplies it), errors named after the class.
    Signature for_constructor(std::string class_name) const;

private:
    std::string name_;
    std::vector<Parameter> parameters_;
};

namespace detail {

template <class F>
struct Arity : Arity<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct Arity<R (C::*)(A...) const> : std::integral_constant<std::size_t, sizeof...(A)> {};

template <class R>
pb::object to_object(R&& value) {
    if constexpr (std::is_base_of_v<pb::handle, std::decay_t<R>>)
        return pb::reinterpret_borrow<pb::object>(value);
    else
        return pb::cast(std::forward<R>(value));
}

// One call's bound arguments: on the stack, as a call must not take a list from the heap.
template <std::size_t N>
using Bound = std::array<pb::object, N>;

template <class F, std::size_t N, std::size_t... I>
auto call_values(const F& body, const Bound<N>& a, std::index_sequence<I...>) {
    return body(a[I]...);
}

template <class F, std::size_t N, std::size_t... I>
pb::object call_with(const F& body, const Bound<N>& a, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<decltype(body(a[I]...))>) {
        body(a[I]...);
        return pb::none();
    } else {
        return to_object(body(a[I]...));
    }
}

// InternalFault unless the body takes one argument per parameter.
void check_arity(const Signature& signature, std::size_t arity);

// The signature, checked against the body's arity, and a caller that binds and calls.
template <class F>
auto binder(const char* doc, F body) {
    constexpr std::size_t n = Arity<F>::value;
    auto signature = std::make_shared<const Signature>(Signature::parse(doc));
    check_arity(*signature, n);
    return [signature, body = std::move(body)](const pb::args& args, const pb::kwargs& kwargs) {
        Bound<n> bound;
        signature->bind(args, kwargs, bound);
        return call_with(body, bound, std::make_index_sequence<n>{});
    };
}

// pybind11 must not prepend its own signature to the docstring.
struct HandWrittenDoc {
    pb::options options;
    HandWrittenDoc() { options.disable_function_signatures(); }
};

}  // namespace detail

// The constructor of a pybind11 class: the body gets the parameters after `self` and returns the
// new value.
template <class Class, class F>
void def_init(Class& cls, const char* doc, F body) {
    detail::HandWrittenDoc hand_written;
    constexpr std::size_t n = detail::Arity<F>::value;
    const std::string class_name = pb::str(cls.attr("__name__"));
    auto signature = std::make_shared<const Signature>(Signature::parse(doc).for_constructor(class_name));
    detail::check_arity(*signature, n);
    cls.def(pb::init([signature, body = std::move(body)](const pb::args& args, const pb::kwargs& kwargs) {
                detail::Bound<n> bound;
                signature->bind(args, kwargs, bound);
                return detail::call_values(body, bound, std::make_index_sequence<n>{});
            }),
            doc);
}

// A method of `cls` named by its docstring's signature, whose first parameter is `self`, written
// `name(self, /, ...)`: pybind11's function objects carry a capsule as `__self__`, so `inspect`
// would drop a `$self` parameter twice.
template <class F>
void def_method(pb::handle cls, const char* doc, F body) {
    detail::HandWrittenDoc hand_written;
    auto call = detail::binder(doc, std::move(body));
    const std::string name = Signature::parse(doc).name();
    cls.attr(name.c_str()) = pb::cpp_function(std::move(call), pb::name(name.c_str()), pb::is_method(cls), doc);
}

// A static method of `cls`.
template <class F>
void def_static(pb::handle cls, const char* doc, F body) {
    detail::HandWrittenDoc hand_written;
    auto call = detail::binder(doc, std::move(body));
    const std::string name = Signature::parse(doc).name();
    cls.attr(name.c_str()) =
        pb::staticmethod(pb::cpp_function(std::move(call), pb::name(name.c_str()), pb::scope(cls), doc));
}

// A function of `module` (not yet added to it).
template <class F>
pb::object function(pb::handle module, const char* doc, F body) {
    detail::HandWrittenDoc hand_written;
    auto call = detail::binder(doc, std::move(body));
    const std::string name = Signature::parse(doc).name();
    return pb::cpp_function(std::move(call), pb::name(name.c_str()), pb::scope(module), doc);
}

}  // namespace norve::py
