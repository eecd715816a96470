// py/values/role.h: the Python `Role`, a frozen kernel role.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include "topo/provenance/role.h"

namespace norve::py {

namespace pb = pybind11;

// The class (borrowed; made once).
pb::handle role_type();

// A new `Role` holding the role.
pb::object role_object(const topo::Role& role);

// The role a `Role` object holds, or null for any other object; TypeError for a `Role` made by
// `Role.__new__` alone.
const topo::Role* role_of(pb::handle object);

}  // namespace norve::py
