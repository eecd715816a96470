// py/methods/boolean.h: the boolean methods of `Model` (`cut`, `fuse`, `common`, `cut_many`, `fuse_many`, `split`,
// `section`) and the cutting plane of the two plane methods.
#pragma once
#include <pybind11/pybind11.h>

#include <expected>
#include <optional>
#include <string_view>

#include "math/frame.h"
#include "ops/op_error.h"
#include "platform/vec.h"

namespace norve::py {

// The cutting plane through `origin` with the given `normal` (any non-zero length), its x axis the component of `x`
// across the normal, or a perpendicular of the normal's own choosing when `x` is absent. `operation` ("split"
// or "section") names the plane in the one refusal the checks before it leave unreachable. Every refusal is a
// degenerate result with an input reason and no entities.
std::expected<math::Frame, ops::OpError> plane_of(std::string_view operation, platform::Vec3 origin,
                                                  platform::Vec3 normal, std::optional<platform::Vec3> x);

// Adds the methods to the `Model` class while it is being made.
void def_booleans(pybind11::handle model_class);

}  // namespace norve::py
