// py/methods/step_read.h: `Model.read_step`, the parser of its `length_unit` argument and the mapper of
// the STEP reader's errors.
#pragma once
#include <pybind11/pybind11.h>

#include <string_view>

#include "io/step/read/read.h"
#include "io/step/read/units.h"
#include "py/core/control.h"
#include "py/values/kernel_error.h"

namespace norve::py {

// The unit a text names, exactly and case-sensitively: "um" or "micrometre", "mm" or
// "millimetre", "cm" or "centimetre", "m" or "metre", "in" or "inch", "ft" or "foot". Any other
// text raises ValueError "unknown length unit {}: one of \"um\", \"mm\", \"cm\", \"m\", \"in\",
// \"ft\"" with the text quoted.
io::step::reader::LengthUnit length_unit(std::string_view text);

// `StepParseError` (line, column, instance or None, detail) for a text that is not Part 21;
// `Interrupted` for a stop.
Mapped step_read_error(const io::step::reader::ReadError& error);

// The outcome step of a read: Ctrl-C or a handler's exception when the poll saw a signal, else
// the mapped error.
[[noreturn]] void raise_failure(const io::step::reader::ReadError& error, const Signalled& signalled,
                                const SharedPtr& model);

// Adds `read_step` to the `Model` class while it is being made.
void def_step_read(pybind11::handle model_class);

}  // namespace norve::py
