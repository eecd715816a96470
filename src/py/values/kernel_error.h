// py/values/kernel_error.h: kernel errors as exceptions. A mapper turns a kernel error into a Mapped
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
#include "mesh/mesh_error.h"
#include "ops/op_error.h"
#include "py/core/control.h"
#include "py/core/error.h"
#include "py/core/model.h"
#include "topo/error.h"
#include "topo/handle.h"

namespace norve::py {

namespace pb = pybind11;

// One attribute value: nothing, a text, a count, a number, an entity, an id, a list of entities
// or a checker report. Entities become handles of the call's model (their texts without one).
struct Attr {
    struct None {};
    using Value = std::variant<None, std::string, std::uint64_t, double, topo::Shape, topo::AnyId,
                               std::vector<topo::Shape>, check::SharedReport>;
    Value value;
};

class Mapped {
public:
    Mapped(Class c, std::string message) : class_(c), message_(std::move(message)) {}

    Mapped& text(const char* name, std::string value);
    Mapped& count(const char* name, std::uint64_t value);
    Mapped& number(const char* name, double value);
    Mapped& none(const char* name);
    Mapped& entity(const char* name, topo::Shape value);
    Mapped& id(const char* name, topo::AnyId value);
    Mapped& entities(const char* name, std::vector<topo::Shape> value);
    Mapped& report(const char* name, check::SharedReport value);

    Class error_class() const { return class_; }
    const std::string& message() const { return message_; }
    const std::vector<std::pair<const char*, Attr>>& attributes() const { return attributes_; }

    // The exception with its attributes set in order, entities as handles of `model` (or texts
    // when it is null); a failure while building it is raised instead. Needs the interpreter lock.
    [[noreturn]] void raise(const SharedPtr& model = nullptr) const;

private:
    Attr& add(const char* name);

    Class class_;
    std::string message_;
    std::vector<std::pair<const char*, Attr>> attributes_;
};

// A shape as Python sees it: a new handle of `model`, or the shape's text ("+f12") without one.
// The id is not looked up.
pb::object entity(const SharedPtr& model, const topo::Shape& shape);

// An interruption: `Interrupted` with `by` ("budget" or "poll") and `steps`.
Mapped interrupted(const math::Interrupted& stop);
// An operation's error, one class per variant.
Mapped op_error(const ops::OpError& error);
// A topology error: `StaleHandleError` with `entity`, or `TopoPrecisionError` with `precision`.
Mapped topo_error(const topo::TopoError& error);

// The outcome step of an operation's error after a limited run: when the poll saw a signal and
// stopped the call, KeyboardInterrupt for Ctrl-C or the exception a handler raised; else the
// mapped exception with entities of `model`.
[[noreturn]] void raise_failure(const ops::OpError& error, const Signalled& signalled, const SharedPtr& model);
// The same for a tessellation's error (defined with the mesh mapper, py/values/mesh.cpp).
[[noreturn]] void raise_failure(const mesh::MeshError& error, const Signalled& signalled, const SharedPtr& model);

}  // namespace norve::py
