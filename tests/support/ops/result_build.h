// tests/support/ops/result_build.h: result builds filled by hand for the result stage's tests.
#pragma once
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geom/surface.h"

#include "ops/boolean/interferences.h"
#include "ops/boolean/result/build.h"
#include "ops/boolean/result/prepare.h"
#include "topo/handle.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::ops::testing {

// An empty result build over `model` and `paving` for `selection`: the paving's operands, no
// operand lists, the model's precision and one false witness flag per operand.
inline boolean::result::Build result_build(topo::Model& model, const boolean::Interferences& paving,
                                           boolean::Selection selection) {
    return boolean::result::empty_build(model, paving, selection);
}

// The body's face, as its shell uses it, whose surface passes through `point` (the first one in
// walk order): pick a point inside the face wanted.
inline topo::Face face_through(const topo::Model& model, topo::Body body, platform::Vec3 point) {
    const auto faces = topo::faces(model, body);
    if (!faces) throw std::runtime_error("the body does not resolve");
    for (const topo::Face& f : *faces) {
        const geom::Surface& surface = **model.surface((*model.face(f.id))->surface);
        if (const auto foot = surface.project(point); foot && foot->distance < 1e-9) return f;
    }
    throw std::runtime_error("no face of the body passes through the point");
}

// Per operand, its faces in walk order with their orientations: what the result driver lists.
inline std::vector<std::vector<topo::Face>> operand_faces(const topo::Model& model,
                                                          const std::vector<topo::Body>& operands) {
    std::vector<std::vector<topo::Face>> out;
    for (const topo::Body& body : operands) out.push_back(topo::faces(model, body).value());
    return out;
}

}  // namespace norve::ops::testing
