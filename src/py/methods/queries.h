// py/methods/queries.h: the query methods of `Model`, which ask questions of bodies and never change the
// model: `check`, `ray_fire`, `mass_properties`, `distance`, `interference`, `interference_many`,
// `face_frame`, `frame_at`.
#pragma once
#include <pybind11/pybind11.h>

namespace norve::py {

// Adds the methods to the `Model` class while it is being made.
void def_queries(pybind11::handle model_class);

}  // namespace norve::py
