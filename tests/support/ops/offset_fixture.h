// tests/support/ops/offset_fixture.h: solids for the offset stages, built in code, and the faces
// and edges of a body found by where they lie.
#pragma once
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geom/region/profile.h"
#include "geom/surface.h"
#include "math/axis.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/sweep/extrude.h"
#include "ops/sweep/revolve.h"
#include "ops/edit/body_view.h"
#include "support/ops/expect_ok.h"
#include "support/ops/sheet_fixture.h"
#include "topo/build/assembly.h"
#include "topo/held.h"

namespace norve::ops::testing {

inline topo::Body made_or_throw(std::expected<Made, OpError> made) {
    if (!made) throw std::runtime_error(made.error().message());
    return made->body;
}


// The solid bounded by planar polygons, each a cycle of corner indices counter-clockwise seen
// from outside.
inline topo::Body polyhedron(topo::Model& model, const std::vector<platform::Vec3>& points,
                             const std::vector<std::vector<std::uint64_t>>& polygons) {
    auto staged = topo::Builder::assemble(model, planar_assembly(model, points, polygons), 1e-7);
    if (!staged) throw std::runtime_error(staged.error().message());
    auto built = std::move(staged->first).finish(model, topo::record::BodyKind::Solid);
    if (!built) throw std::runtime_error(built.error().message());
    return built->body;
}

// The box from the origin to `max`, and the cylinder of radius 1 and height 2 on the z axis.
inline topo::Body box(topo::Model& model, platform::Vec3 max) {
    math::Meter meter;
    return made_or_throw(primitive_box(model, {0, 0, 0}, max, meter));
}
inline topo::Body cylinder(topo::Model& model) {
    math::Meter meter;
    return made_or_throw(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1, 2, meter));
}

// The square pyramid over (±1, ±1, 0) with its apex at (0, 0, 1); the apex is corner 4.
inline topo::Body pyramid(topo::Model& model) {
    return polyhedron(model, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1}},
                      {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
}

// The octahedron with corners at ±1 on each axis: four faces at every corner.
inline topo::Body octahedron(topo::Model& model) {
    return polyhedron(model, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
                      {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {1, 0, 5}, {2, 1, 5}, {3, 2, 5}, {0, 3, 5}});
}

using geom::region::Profile;
using geom::region::ProfileLoop;
using geom::region::ProfileSegment;

inline ProfileSegment line_to(platform::Vec2 to) { return {ProfileSegment::LineTo{to}}; }
inline ProfileSegment arc_to(platform::Vec2 to, platform::Vec2 via) { return {ProfileSegment::ArcTo{to, via}}; }

// The block (0, 0, 0)-(4, 4, 3) with its vertical edge at x = y = 4 rounded by a fillet of radius
// 2: the cylinder face about x = y = 2 is tangent to the faces x = 4 and y = 4.
inline topo::Body filleted_block(topo::Model& model) {
    math::Meter meter;
    const double s = std::sqrt(0.5);
    const ProfileLoop loop{ProfileLoop::Path{
        {0, 0}, {line_to({4, 0}), line_to({4, 2}), arc_to({2, 4}, {2 + 2 * s, 2 + 2 * s}), line_to({0, 4}), line_to({0, 0})}}};
    return made_or_throw(sweep::extrude(model, Profile{loop, {}, math::Frame::world()}, {0, 0, 1}, 3, meter));
}

// The solid of revolution about the y axis of the cylinder of radius 1 from y = 0 to y = 2 and the
// sphere cap of radius 1 about (0, 2, 0) on it, the cap cut flat at the height 2 + `cut` when `cut`
// is below 1 (its top disc of radius sqrt(1 - cut²)), whole up to its pole otherwise.
inline topo::Body capsule(topo::Model& model, double cut = 1.0) {
    math::Meter meter;
    const double s = std::sqrt(0.5);
    std::vector<ProfileSegment> segments{line_to({1, 0}), line_to({1, 2})};
    if (cut < 1.0) {
        const double r = std::sqrt(1 - cut * cut), half = std::atan2(cut, r) / 2;
        segments.push_back(arc_to({r, 2 + cut}, {std::cos(half), 2 + std::sin(half)}));
        segments.push_back(line_to({0, 2 + cut}));
    } else {
        segments.push_back(arc_to({0, 3}, {s, 2 + s}));
    }
    segments.push_back(line_to({0, 0}));
    const Profile profile{ProfileLoop{ProfileLoop::Path{{0, 0}, segments}}, {}, math::Frame::world()};
    return made_or_throw(sweep::revolve(model, profile, *math::Axis::make({0, 0, 0}, {0, 1, 0}), 2 * M_PI, meter));
}

// The frustum about the y axis from radius 2 at y = 0 to radius 1 at y = 2: a cone face whose
// generators make the angle atan(1/2) with the axis, between two discs.
inline topo::Body frustum(topo::Model& model) {
    math::Meter meter;
    const ProfileLoop loop{ProfileLoop::Path{{0, 0}, {line_to({2, 0}), line_to({1, 2}), line_to({0, 2}), line_to({0, 0})}}};
    return made_or_throw(sweep::revolve(model, Profile{loop, {}, math::Frame::world()},
                                        *math::Axis::make({0, 0, 0}, {0, 1, 0}), 2 * M_PI, meter));
}

// The prism of height 1 over the ellipse with semi-axes 2 (along x) and 1: a side face on an
// elliptic cylinder between two discs.
inline topo::Body elliptic_prism(topo::Model& model) {
    math::Meter meter;
    const ProfileLoop loop{ProfileLoop::Ellipse{{0, 0}, {2, 0}, 1}};
    return made_or_throw(sweep::extrude(model, Profile{loop, {}, math::Frame::world()}, {0, 0, 1}, 1, meter));
}

// A body made by `make` in a model of its own, with its view.
struct Solid {
    topo::Model model;
    topo::Body body;
    edit::BodyView view;
};

template <class Make>
Solid solid(Make make) {
    Solid s;
    s.body = make(s.model);
    s.view = ok(edit::BodyView::of(s.model, s.body));
    return s;
}

// The face of the view whose surface passes through `point` with outward normal `normal` there.
inline topo::FaceId face_at(const topo::Model& model, const edit::BodyView& view, platform::Vec3 point,
                            platform::Vec3 normal) {
    for (topo::FaceId face : view.faces) {
        const auto surface = *model.surface((*model.face(face))->surface);
        const auto foot = surface->project(point);
        if (!foot || foot->distance > 1e-9) continue;
        const auto outward = view.outward(model, face, foot->uv);
        if (outward && (*outward - normal).norm() < 1e-9) return face;
    }
    throw std::runtime_error("no face there");
}

// The edges used by both faces, ascending.
inline std::vector<topo::EdgeId> edges_between(const edit::BodyView& view, topo::FaceId a, topo::FaceId b) {
    std::vector<topo::EdgeId> found;
    for (const auto& [edge, uses] : view.uses)
        if (uses.size() == 2 && ((uses[0].face == a && uses[1].face == b) || (uses[0].face == b && uses[1].face == a)))
            found.push_back(edge);
    return found;
}

// The vertex of the view at `point`.
inline topo::VertexId vertex_at(const topo::Model& model, const edit::BodyView& view, platform::Vec3 point) {
    for (const auto& [vertex, edges] : view.edges_at)
        if (((*model.vertex(vertex))->point - point).norm() < 1e-9) return vertex;
    throw std::runtime_error("no vertex there");
}

}  // namespace norve::ops::testing
