// py/kernel_error.cpp
#include "py/kernel_error.h"

namespace norve::py {

// Stores the pointer `name`, not a copy, so it must outlive the `Mapped`, as a string literal
// does. The returned reference holds only until the next `add`, which may move the vector's
// elements.
Attr& Mapped::add(const char* name) {
    attributes_.emplace_back(name, Attr{});
    return attributes_.back().second;
}

Mapped& Mapped::text(const char* name, std::string value) {
    add(name).value.emplace<std::string>(std::move(value));
    return *this;
}

Mapped& Mapped::count(const char* name, std::uint64_t value) {
    add(name).value.emplace<std::uint64_t>(value);
    return *this;
}

Mapped& Mapped::number(const char* name, double value) {
    add(name).value.emplace<double>(value);
    return *this;
}

Mapped& Mapped::none(const char* name) {
    // A fresh `Attr` already holds `None`, the variant's first alternative, so nothing is left to
    // assign.
    add(name);
    return *this;
}

namespace {

pb::object to_python(const Attr& a) {
    struct Visit {
        pb::object operator()(const Attr::None&) const { return pb::none(); }
        pb::object operator()(const std::string& s) const { return pb::str(s); }
        pb::object operator()(std::uint64_t v) const {
            return pb::reinterpret_steal<pb::object>(PyLong_FromUnsignedLongLong(v));
        }
        pb::object operator()(double v) const { return pb::float_(v); }
    };
    pb::object out = std::visit(Visit{}, a.value);
    // `PyLong_FromUnsignedLongLong` reports failure as null with the Python error set; this turns
    // that into a throw.
    if (!out) throw pb::error_already_set();
    return out;
}

}  // namespace

void Mapped::raise() const {
    pb::object exception = new_err(class_, message_);
    for (const auto& [name, value] : attributes_) {
        if (PyObject_SetAttrString(exception.ptr(), name, to_python(value).ptr()) < 0)
            throw pb::error_already_set();
    }
    // The qualifier is needed: inside the class, plain `raise` would find this member and hide the
    // namespace's function.
    py::raise(exception);
}

Mapped interrupted(const math::Interrupted& stop) {
    Mapped m(Class::Interrupted, stop.message());
    // Every cause other than `Budget` reads as "poll".
    m.text("by", stop.cause == math::StopCause::Budget ? "budget" : "poll");
    m.count("steps", stop.steps);
    return m;
}

}  // namespace norve::py
