// py/values/imported.h: the `Imported` class, what `Model.read_body` and `Model.read_body_json` return.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include "io/body/compose.h"
#include "py/core/model.h"

namespace norve::py {

namespace pb = pybind11;

// The class (borrowed; made once). It has no constructor.
pb::handle imported_type();

// A new `Imported` holding the import record and the reading model.
pb::object imported_object(io::body::Imported imported, SharedPtr model);

}  // namespace norve::py
