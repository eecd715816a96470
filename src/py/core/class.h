// py/core/class.h: what every class of the module shares: the scope that names it "norve.X", the
// sealing that leaves it final and without weak references, and the check that an instance
// holds its value.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <string>

namespace norve::py {

namespace pb = pybind11;

// The scope every class of the module is made in: a scratch module named "norve", so that each
// type is named "norve.X" and reports `__module__` "norve". The real module gets the type through
// `module_add`.
pb::handle class_scope();

// Finishes a class made by pybind11: instances accept no weak references, and a class without
// a constructor cannot be instantiated at all, `X.__new__(X)` included.
void seal_class(pb::handle type);

// Whether an instance of one of the module's classes holds its value. Only an object made by
// `X.__new__(X)` without `__init__` does not; every member refuses it.
bool holds_value(pb::handle object);
// TypeError "{type} object is not initialised", prefixed "argument '{param}': " when a parameter
// is named.
[[noreturn]] void raise_uninitialised(pb::handle object, const char* param = nullptr);

// The value of `self`, an instance of exactly `type` (TypeError "expected a norve.{name}" for any
// other object) that holds its value.
template <class T>
const T& instance_value(pb::handle self, pb::handle type, const char* name) {
    if (Py_TYPE(self.ptr()) != reinterpret_cast<PyTypeObject*>(type.ptr()))
        throw pb::type_error(std::string("expected a norve.") + name);
    if (!holds_value(self)) raise_uninitialised(self);
    return self.cast<const T&>();
}

// Python's `NotImplemented`, what a comparison returns for an operand of another type.
pb::object not_implemented();

// Defines `__eq__` as `same` over the values of two instances of the class (Python derives
// `!=`); NotImplemented for an object of any other class.
template <class T, class Same>
void def_equality(pb::class_<T>& cls, pb::handle (*type)(), Same same) {
    cls.def("__eq__", [type, same](pb::handle self, pb::handle other) -> pb::object {
        if (Py_TYPE(other.ptr()) != Py_TYPE(self.ptr())) return not_implemented();
        const pb::handle t = type();
        return pb::bool_(same(instance_value<T>(self, t, ""), instance_value<T>(other, t, "")));
    });
}

}  // namespace norve::py
