// py/values/profile.h: the Python `Segment`, `Loop` and `Profile`, frozen kernel sketch values.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include "geom/region/profile.h"

namespace norve::py {

namespace pb = pybind11;

// Adds `Segment`, `Loop` and `Profile` to the module, in this order.
void add_profile_classes(pb::handle module);

// The sketch a `Profile` object holds; TypeError naming `param` for any other object.
const geom::region::Profile& profile_of(pb::handle object, const char* param);

}  // namespace norve::py
