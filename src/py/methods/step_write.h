// py/methods/step_write.h: `Model.write_step` and the mapper of the STEP writer's errors.
#pragma once
#include <pybind11/pybind11.h>

#include "io/step/step_error.h"
#include "py/values/kernel_error.h"

namespace norve::py {

// One class per variant: `StaleHandleError` (entity), `StepUnsupportedError` (body, what),
// `StepLumpsError` (body, detail), `StepNonFiniteError` (id), `StepNoBodiesError`,
// `StepTreeError` (detail) and `Interrupted`.
Mapped step_error(const io::step::StepError& error);

// Adds `write_step` to the `Model` class while it is being made.
void def_step_write(pybind11::handle model_class);

}  // namespace norve::py
