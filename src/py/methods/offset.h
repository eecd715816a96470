// py/methods/offset.h: the offset and shell methods of `Model` (`offset_faces`, `shell`).
#pragma once
#include <pybind11/pybind11.h>

namespace norve::py {

// Adds the methods to the `Model` class while it is being made.
void def_offsets(pybind11::handle model_class);

}  // namespace norve::py
