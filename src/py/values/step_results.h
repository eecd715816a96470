// py/values/step_results.h: what `Model.read_step` returns: `StepRead`, with its `StepSolid`,
// `Refusal` and `Occurrence` objects. Each holds its own copy of the kernel's result and never
// locks the reading model.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include "io/step/read/read.h"
#include "py/core/model.h"

namespace norve::py {

namespace pb = pybind11;

// The classes (borrowed; made once). None has a constructor.
pb::handle refusal_type();
pb::handle step_solid_type();
pb::handle occurrence_type();
pb::handle step_read_type();

// A new `StepRead` holding the read and the reading model.
pb::object step_read_object(io::step::reader::Read read, SharedPtr model);

}  // namespace norve::py
