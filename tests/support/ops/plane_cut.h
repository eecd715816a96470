// tests/support/ops/plane_cut.h: cutting planes and the model state a refused or interrupted cut must
// leave as it was, for the split and section tests.
#pragma once
#include "math/frame.h"
#include "platform/vec.h"
#include "topo/model.h"

namespace norve::ops::testing {

// The plane through `origin` with unit normal along `normal`.
inline math::Frame cutting_plane(platform::Vec3 origin, platform::Vec3 normal) {
    return *math::Frame::from_z(origin, normal);
}

// Every arena's length and free set, and the incidence lists.
struct ModelState {
    topo::Lengths lengths;
    topo::Indices indices;
    explicit ModelState(const topo::Model& model) : lengths(model.lengths()), indices(model.indices()) {}
    friend bool operator==(const ModelState&, const ModelState&) = default;
};

}  // namespace norve::ops::testing
