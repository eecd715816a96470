// tests/support/check/shells_fixture.h: solids of several shells, assembled from made boxes and
// cylinders, for the volume and nesting tests.
#pragma once
#include <utility>
#include <vector>

#include "check/classify/body_faces.h"
#include "math/axis.h"
#include "math/control.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "topo/model.h"

namespace norve::testing {

// The one shell of a body made in `model` (its faces point out), used reversed when asked: a
// reversed shell is a cavity.
inline topo::Shell shell_of(const topo::Model& model, topo::Body made, bool reversed = false) {
    const topo::Shell s = (*model.body(made.id))->shells.at(0);
    return reversed ? s.reversed() : s;
}

inline topo::Shell box_shell(topo::Model& model, platform::Vec3 min, platform::Vec3 max, bool reversed = false) {
    math::Meter meter;
    return shell_of(model, ops::primitive_box(model, min, max, meter).value().body, reversed);
}

inline topo::Shell cylinder_shell(topo::Model& model, platform::Vec3 base, double radius, double height,
                                  bool reversed = false) {
    math::Meter meter;
    const math::Axis axis = math::Axis::make(base, {0, 0, 1}).value();
    return shell_of(model, ops::primitive_cylinder(model, axis, radius, height, meter).value().body, reversed);
}

// A new solid body whose shell list is `shells`, in that order.
inline topo::Body solid_of(topo::Model& model, std::vector<topo::Shell> shells,
                           topo::Orientation orientation = topo::Orientation::Forward) {
    topo::record::Body b;
    b.kind = topo::record::BodyKind::Solid;
    b.shells = std::move(shells);
    return {model.push_body(std::move(b)), orientation};
}

// The unit block [0, 1]³ and a second unit block touching it only at the block's own shell point
// (`BodyFaces::shell_point`, one of its corners): every ray from that corner grazes the second
// block, so only the contact test, which takes the corner for where the two meet, decides.
inline std::pair<topo::Shell, topo::Shell> corner_to_corner(topo::Model& model) {
    const topo::Shell first = box_shell(model, {0, 0, 0}, {1, 1, 1});
    const platform::Vec3 corner =
        check::BodyFaces::make(model, solid_of(model, {first})).value().shell_point(first.id).value();
    platform::Vec3 lo = corner, hi = corner;
    for (double* c : {&lo.x, &lo.y, &lo.z}) *c = *c > 0.5 ? *c : *c - 1;
    for (double* c : {&hi.x, &hi.y, &hi.z}) *c = *c > 0.5 ? *c + 1 : *c;
    return {first, box_shell(model, lo, hi)};
}

// A new shell of the faces of `shell` with `extra` used after them.
inline topo::Shell with_faces(topo::Model& model, topo::Shell shell, const std::vector<topo::Face>& extra) {
    topo::record::Shell s = **model.shell(shell.id);
    s.faces.insert(s.faces.end(), extra.begin(), extra.end());
    return {model.push_shell(std::move(s)), shell.orientation};
}

}  // namespace norve::testing
