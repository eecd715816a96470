// py/module.h
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace norve::py {

namespace pb = pybind11;

// Appends `name` to the module's `__all__` (made an empty list first when the module has none;
// TypeError when it is not a list), then sets the attribute. Throws pb::error_already_set.
void module_add(pb::handle module, const char* name, pb::handle value);

// The version text the module reports: a build version ending in "-dev" becomes "{}.dev0" (PEP
// 440); every other text is kept as it is.
std::string version_text(std::string_view build_version);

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

// The module body: fills a new module object. Throws pb::error_already_set on the first failure.
void init_module(pb::handle module);

}  // namespace norve::py

extern "C" PyObject* PyInit__norve();
