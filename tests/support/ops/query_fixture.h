// tests/support/ops/query_fixture.h: made boxes, cylinders and a plate with holes for the query tests, with their faces
// and vertices found by role, and the reason an operation error carries.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "math/axis.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/op_error.h"
#include "topo/model.h"
#include "topo/provenance/role.h"

namespace norve::ops::testing {

inline Made made_box(topo::Model& model, platform::Vec3 min, platform::Vec3 max) {
    math::Meter meter;
    auto made = primitive_box(model, min, max, meter);
    if (!made) throw std::runtime_error(made.error().message());
    return *made;
}

// The cylinder of `radius` and `height` standing on the z axis through `base`.
inline Made made_cylinder(topo::Model& model, platform::Vec3 base, double radius, double height) {
    math::Meter meter;
    auto made = primitive_cylinder(model, *math::Axis::make(base, {0, 0, 1}), radius, height, meter);
    if (!made) throw std::runtime_error(made.error().message());
    return *made;
}

// A plate [0, 6]² × [0, 2] with a 3 × 3 grid of holes of radius 0.5 about (1 + 2i, 1 + 2j).
inline Made holed_plate(topo::Model& model) {
    const Made plate = made_box(model, {0, 0, 0}, {6, 6, 2});
    std::vector<topo::Body> tools;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) tools.push_back(made_cylinder(model, {1.0 + 2 * i, 1.0 + 2 * j, -1}, 0.5, 4).body);
    math::Meter meter;
    auto cut = boolean::cut_many(model, plate.body, tools, meter);
    if (!cut) throw std::runtime_error(cut.error().message());
    return *cut;
}

// The one entity of `made` generated from `role`, as the handle of its kind.
template <class IdT>
topo::Handle<IdT> generated(const Made& made, const topo::Role& role) {
    const auto found = made.provenance.generated_from(role);
    if (found.size() != 1) throw std::runtime_error("a role names one entity");
    const IdT* id = found[0].id.get_if<IdT>();
    if (!id) throw std::runtime_error("the role names an entity of another kind");
    return {*id, found[0].orientation};
}

inline topo::Face box_face(const Made& made, topo::Coord coord, topo::Side side) {
    return generated<topo::FaceId>(made, topo::Role::box(topo::BoxPart::Face{coord, side}));
}

inline topo::Vertex box_vertex(const Made& made, topo::Side x, topo::Side y, topo::Side z) {
    return generated<topo::VertexId>(made, topo::Role::box(topo::BoxPart::Vertex{{x, y, z}}));
}

inline topo::Face cylinder_face(const Made& made, topo::CylinderPart part) {
    return generated<topo::FaceId>(made, topo::Role::cylinder(part));
}

// The text of a degenerate result's reason, or a note saying the error is of another kind.
inline std::string reason_of(const OpError& error) {
    const auto* d = error.get_if<OpError::Degenerate>();
    return d ? d->reason.text() : "not degenerate: " + error.message();
}

}  // namespace norve::ops::testing
