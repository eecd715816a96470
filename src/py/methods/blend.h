// py/methods/blend.h: the blend methods of `Model` (`fillet`, `chamfer`).
#pragma once
#include <pybind11/pybind11.h>

namespace norve::py {

// Adds the methods to the `Model` class while it is being made.
void def_blends(pybind11::handle model_class);

}  // namespace norve::py
