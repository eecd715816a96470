// tests/support/mesh/tessellate_fixture.h: bodies to tessellate, made by the primitives.
#pragma once
#include <expected>
#include <stdexcept>

#include "math/axis.h"
#include "math/control.h"
#include "mesh/mesh_error.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "topo/handle.h"
#include "topo/model.h"

namespace norve::mesh::fixture {

// The value of a result the test expects to succeed; a failure throws its message.
template <class T, class E>
T ok(std::expected<T, E> r) {
    if (!r) throw std::runtime_error(r.error().message());
    return std::move(*r);
}

inline topo::Body make_box(topo::Model& model, platform::Vec3 min = {0, 0, 0}, platform::Vec3 max = {1, 2, 3}) {
    math::Meter meter;
    return ok(ops::primitive_box(model, min, max, meter)).body;
}

// A cylinder about the z axis through `origin`.
inline topo::Body make_cylinder(topo::Model& model, double radius = 2, double height = 5,
                                platform::Vec3 origin = {0, 0, 0}) {
    math::Meter meter;
    return ok(ops::primitive_cylinder(model, *math::Axis::make(origin, {0, 0, 1}), radius, height, meter)).body;
}

}  // namespace norve::mesh::fixture
