// py/model_class.h
#pragma once
#include <pybind11/pybind11.h>

namespace norve::py {

// Makes the Python class `Model` once, with the methods of every family in the order of its
// method table, and returns it (borrowed; `model_type()` gives it from then on).
pybind11::handle make_model_type();

}  // namespace norve::py
