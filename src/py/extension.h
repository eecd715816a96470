// py/extension.h
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

namespace norve::py {

// The module body: fills a new module object with the classes, exceptions and functions of every
// family. Throws pybind11::error_already_set on the first failure.
void init_module(pybind11::handle module);

}  // namespace norve::py

extern "C" PyObject* PyInit__norve();
