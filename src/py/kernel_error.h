// py/kernel_error.h: kernel errors as exceptions. A mapper turns a kernel error into a Mapped
// (class, message, ordered attributes) without touching Python; `raise` makes the exception.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "math/control.h"
#include "py/error.h"

namespace norve::py {

namespace pb = pybind11;

// One attribute value. More kinds (entities, ids, reports) join as their kernel types do.
struct Attr {
    struct None {};
    using Value = std::variant<None, std::string, std::uint64_t, double>;
    Value value;
};

class Mapped {
public:
    Mapped(Class c, std::string message) : class_(c), message_(std::move(message)) {}

    Mapped& text(const char* name, std::string value);
    Mapped& count(const char* name, std::uint64_t value);
    Mapped& number(const char* name, double value);
    Mapped& none(const char* name);

    Class error_class() const { return class_; }
    const std::string& message() const { return message_; }

    // The exception with its attributes set in order; a failure while building it is raised
    // instead. Needs the interpreter lock.
    [[noreturn]] void raise() const;

private:
    Attr& add(const char* name);

    Class class_;
    std::string message_;
    std::vector<std::pair<const char*, Attr>> attributes_;
};

// An interruption: `Interrupted` with `by` ("budget" or "poll") and `steps`.
Mapped interrupted(const math::Interrupted& stop);

}  // namespace norve::py
