// py/values/section.h: the Python `Section`, what a plane cuts out of a solid, with the model it names.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include "ops/boolean/section.h"
#include "py/core/model.h"

namespace norve::py {

namespace pb = pybind11;

// The class (borrowed; made once). It has no constructor.
pb::handle section_type();

// A new `Section` of the model, holding the kernel's section.
pb::object section_object(ops::boolean::Section section, SharedPtr model);

}  // namespace norve::py
