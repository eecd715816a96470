// py/core/method.cpp
#include "py/core/method.h"

#include "py/core/argument.h"

namespace norve::py {

namespace {

// Turns the signature text of a docstring into a list of parameters and fills one slot per
// parameter from a call's tuple and dict. Signature::parse builds the list, for_constructor drops
// `self` from a copy, and check_arity compares its length with the body's argument count, all
// before the first call. Signature::bind then only reads the list. A bad signature or body is an
// InternalFault, while a caller's mistake becomes a Python TypeError through raise_call.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

[[noreturn]] void raise_call(const std::string& name, const std::string& detail) {
    const std::string text = name + "() " + detail;
    PyErr_SetString(PyExc_TypeError, text.c_str());
    throw pb::error_already_set();
}

}  // namespace

Signature Signature::parse(std::string_view doc) {
    const auto open = doc.find('(');
    // The whole marker ends the list, not a bare `)`, so a default may contain parentheses. It
    // must not contain a comma, because items are split there.
    const auto close = doc.find(")\n--\n\n");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        throw InternalFault("a docstring does not begin with its text signature: " +
                            std::string(doc.substr(0, doc.find('\n'))));
    Signature s;
    s.name_ = std::string(doc.substr(0, open));
    std::string_view rest = doc.substr(open + 1, close - open - 1);
    bool keyword_only = false;
    while (!trimmed(rest).empty()) {
        const auto comma = rest.find(',');
        const std::string_view item = trimmed(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (item == "/") {
            // The `/` comes after the parameters it governs, so those already read are marked; in
            // `f(self, /, tol=...)` that is `self` alone.
            for (Parameter& p : s.parameters_) p.positional_only = true;
            continue;
        }
        if (item == "*") {
            keyword_only = true;
            continue;
        }
        Parameter p;
        p.keyword_only = keyword_only;
        std::string_view name = item;
        // Unlike a bare `*`, `*name` is a parameter itself and takes a slot in the call. Both make
        // what follows keyword-only.
        if (name.starts_with('*')) {
            p.variadic = true;
            name.remove_prefix(1);
            keyword_only = true;
        }
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            const std::string_view value = trimmed(name.substr(eq + 1));
            name = trimmed(name.substr(0, eq));
            // `a=None` gives None, `a=0.0` gives Omitted, and `a=...` gives Omitted with
            // `ellipsis` set as well.
            p.standard = value == "None" ? Parameter::Default::None : Parameter::Default::Omitted;
            p.ellipsis = value == "...";
        }
        // Reached by a list such as `a,,b`; a trailing comma ends the loop instead.
        if (name.empty()) throw InternalFault("an empty parameter in the signature of " + s.name_);
        p.name = std::string(name);
        s.parameters_.push_back(std::move(p));
    }
    return s;
}

Signature Signature::for_constructor(std::string class_name) const {
    Signature s = *this;
    if (s.parameters_.empty() || s.parameters_.front().name != "self")
        throw InternalFault("the signature of " + class_name + "'s constructor does not begin with self");
    // Removing `self` lines the remaining parameters up with the body's arguments.
    s.parameters_.erase(s.parameters_.begin());
    s.name_ = std::move(class_name);
    return s;
}

namespace detail {

void check_arity(const Signature& signature, std::size_t arity) {
    if (signature.parameters().size() != arity)
        throw InternalFault("the body of " + signature.name() + " takes " + std::to_string(arity) +
                            " arguments, its text signature lists " +
                            std::to_string(signature.parameters().size()));
}

}  // namespace detail

// Works in three passes: positional arguments, keywords, defaults. A null entry in `out` means
// "not filled yet", so every entry must be null on entry.
void Signature::bind(pb::handle args, pb::handle kwargs, std::span<pb::object> out) const {
    if (out.size() != parameters_.size()) throw InternalFault("a call binds one object per parameter");
    const Py_ssize_t given = PyTuple_GET_SIZE(args.ptr());
    // Positional arguments fill the parameters that take them, in order; a `*name` takes the rest.
    Py_ssize_t next = 0;
    for (std::size_t i = 0; i < parameters_.size() && next < given; ++i) {
        const Parameter& p = parameters_[i];
        if (p.variadic) {
            // `next < given` holds here, so this slice has at least one item; the last pass
            // supplies the empty tuple.
            out[i] = pb::reinterpret_steal<pb::object>(PyTuple_GetSlice(args.ptr(), next, given));
            if (!out[i]) throw pb::error_already_set();
            next = given;
            break;
        }
        if (p.keyword_only) break;
        out[i] = pb::reinterpret_borrow<pb::object>(PyTuple_GET_ITEM(args.ptr(), next++));
    }
    // For `f(a, b, *, c)` called with three positional arguments, `takes` is 2 and one argument is
    // left over.
    if (next < given) {
        std::size_t takes = 0;
        for (const Parameter& p : parameters_)
            if (!p.keyword_only && !p.variadic) ++takes;
        raise_call(name_, "takes at most " + std::to_string(takes) + " positional argument" +
                              (takes == 1 ? "" : "s") + " (" + std::to_string(given) + " given)");
    }
    if (kwargs && PyDict_GET_SIZE(kwargs.ptr()) > 0) {
        PyObject *key, *value;
        Py_ssize_t at = 0;
        while (PyDict_Next(kwargs.ptr(), &at, &key, &value)) {
            const char* k = PyUnicode_AsUTF8(key);
            if (!k) throw pb::error_already_set();
            std::size_t i = 0;
            // Positional-only and variadic parameters are skipped, so their names are reported as
            // unexpected keywords.
            while (i < parameters_.size() &&
                   (parameters_[i].positional_only || parameters_[i].variadic || parameters_[i].name != k))
                ++i;
            if (i == parameters_.size())
                raise_call(name_, std::string("got an unexpected keyword argument '") + k + "'");
            // Dict keys are unique, so a filled entry came from the positional pass, as in `f(1,
            // a=2)` for `f(a)`.
            if (out[i]) raise_call(name_, std::string("got multiple values for argument '") + k + "'");
            out[i] = pb::reinterpret_borrow<pb::object>(value);
        }
    }
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        const Parameter& p = parameters_[i];
        if (out[i]) {
            // Done after both passes, so `...` counts as left out whether passed by position or by
            // keyword. For a default such as `0.0` it reaches the body unchanged.
            if (p.ellipsis && out[i].ptr() == Py_Ellipsis) out[i] = pb::reinterpret_borrow<pb::object>(omitted());
            continue;
        }
        switch (p.standard) {
            case Parameter::Default::Required:
                if (p.variadic) {
                    out[i] = pb::tuple();
                    break;
                }
                // raise_call does not return, so control cannot fall into the next case.
                raise_call(name_, "missing required argument '" + p.name + "'");
            case Parameter::Default::None: out[i] = pb::none(); break;
            case Parameter::Default::Omitted: out[i] = pb::reinterpret_borrow<pb::object>(omitted()); break;
        }
    }
}

}  // namespace norve::py
