// py/methods/native.h: the native-format methods of `Model`: `to_native`, `to_native_json` and
// the static `from_native`, `from_native_json`, and the mapper of the native format's errors.
#pragma once
#include <pybind11/pybind11.h>

#include "io/native/native.h"
#include "py/values/kernel_error.h"

namespace norve::py {

// `NativeVersionError` (found, supported), `NativeEncodeError` or `NativeDecodeError` (detail).
Mapped native_error(const io::native::NativeError& error);

// Adds the methods to the `Model` class while it is being made.
void def_native(pybind11::handle model_class);

}  // namespace norve::py
