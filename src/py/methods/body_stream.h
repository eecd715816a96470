// py/methods/body_stream.h: the body-stream methods of `Model`: `write_body`, `write_body_json`,
// `read_body` and `read_body_json`, and the mapper of the stream's error.
#pragma once
#include <pybind11/pybind11.h>

#include "io/body/body_error.h"
#include "py/core/control.h"
#include "py/values/kernel_error.h"

namespace norve::py {

// One class per variant: `BodyMagicError`, `BodyVersionError` (found, newest), `BodyEncodeError`
// and `BodyDecodeError` (detail), the topology error's classes, `BodyPrecisionError` (entity as a
// text, tolerance, min, max), `BodyRejectedError` (report) and `Interrupted`.
Mapped body_error(const io::body::BodyError& error);

// The outcome step of a body read: Ctrl-C or a handler's exception when the poll saw a signal,
// else the mapped error. Its entities are no live handles of this model (a precision error names
// the writer's id, a topology error the stream model's, a rejection the refused copy's, which
// the rollback removed), so they stay texts and `model` is not used.
[[noreturn]] void raise_failure(const io::body::BodyError& error, const Signalled& signalled, const SharedPtr& model);

// Adds the methods to the `Model` class while it is being made.
void def_body_stream(pybind11::handle model_class);

}  // namespace norve::py
