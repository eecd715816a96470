// py/methods/construct.h: the construction methods of `Model`: `primitive_box`, `primitive_cylinder`, `extrude`,
// `revolve`, `transform` and `mirror`.
#pragma once
#include <pybind11/pybind11.h>

namespace norve::py {

// Adds the methods to the `Model` class while it is being made.
void def_construction(pybind11::handle model_class);

}  // namespace norve::py
