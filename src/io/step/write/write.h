// io/step/write/write.h
#pragma once
#include <expected>
#include <span>
#include <string>

#include "io/step/step_error.h"
#include "topo/handle.h"
#include "topo/model.h"

namespace norve::io::step {

// The STEP text (ISO 10303-21, AP214) of solid bodies of `model`: one product whose shape
// representation holds a solid entity per lump of each body, bodies in the order given. Lengths
// are written as they stand and declared millimetres. The same model and bodies give the same
// bytes on every run; the model is only read. `NoBodies` for an empty list.
std::expected<std::string, StepError> write(const topo::Model& model, std::span<const topo::Body> bodies);

}  // namespace norve::io::step
