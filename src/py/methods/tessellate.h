// py/methods/tessellate.h: the tessellation methods of `Model`: `tessellate` and
// `tessellate_faces`.
#pragma once
#include <pybind11/pybind11.h>

namespace norve::py {

// Adds the methods to the `Model` class while it is being made.
void def_tessellation(pybind11::handle model_class);

}  // namespace norve::py
