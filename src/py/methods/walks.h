// py/methods/walks.h: the walk methods of `Model`: `bodies`, the body walks, the incidence walks,
// `contains` and `retain`.
#pragma once
#include <pybind11/pybind11.h>

namespace norve::py {

// Adds the methods to the `Model` class while it is being made.
void def_walks(pybind11::handle model_class);

}  // namespace norve::py
