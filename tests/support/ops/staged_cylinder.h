// tests/support/ops/staged_cylinder.h: a cylinder staged by the builder's Euler operators with the
// same geometry, in the same order, as `primitive_cylinder` gives, but without its checks, for
// tests that need a body the primitive refuses (a rod so long, or a disc so wide, that the
// rounding across it passes its thinnest extent).
#pragma once
#include <stdexcept>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/axis.h"
#include "math/frame.h"
#include "math/interval.h"
#include "math/periodic.h"
#include "topo/build/builder.h"
#include "topo/model.h"

namespace norve::ops::testing {

// Makes the bottom disc, splits the wall off it, raises the seam, then closes the top, giving two
// vertices, three edges and three faces: 2 - 3 + 3 = 2, as for a sphere. A refused step throws, so
// a body is returned only when each step succeeded.
inline topo::Body staged_cylinder(topo::Model& model, const math::Axis& axis, double radius, double height) {
    using Along = topo::record::EdgeGeometry::Curve;
    // Returns the unwrapped value by copy, so the structured bindings below never refer into a
    // temporary.
    const auto must = [](auto made) {
        if (!made) throw std::runtime_error("the staged cylinder is refused");
        return *made;
    };
    const auto line2 = [](platform::Vec2 from, platform::Vec2 along) { return geom::Curve2(geom::Line2{from, along}); };
    const math::Frame bottom = must(math::Frame::from_z(axis.origin(), axis.direction()));
    // Reusing the bottom frame's x and y puts angle 0 of both circles on one line along the axis,
    // where the seam runs.
    const math::Frame top =
        must(math::Frame::from_orthonormal(axis.at(height), bottom.x(), bottom.y(), bottom.z()));
    const platform::Vec3 p0 = bottom.origin() + radius * bottom.x(), p1 = p0 + height * bottom.z();
    const math::Interval around = must(math::Interval::make(0.0, math::kTwoPi));
    const math::Interval rise = must(math::Interval::make(0.0, height));

    topo::Builder builder(model.precision().default_tolerance);
    const topo::SurfaceId wall = model.add_surface(geom::Surface(geom::Cylinder{bottom, radius}));
    const topo::SurfaceId bottom_plane = model.add_surface(geom::Surface(geom::Plane{bottom}));
    const topo::SurfaceId top_plane = model.add_surface(geom::Surface(geom::Plane{top}));
    const auto [bottom_vertex, bottom_face] = must(builder.mvfs(p0, bottom_plane, true));

    const topo::CurveId bottom_circle = model.add_curve(geom::Curve(geom::Circle{bottom, radius}));
    const topo::Curve2Id bottom_on_wall = model.add_curve2(line2({0, 0}, {1, 0}));
    const geom::Curve2 cap_circle(geom::Circle2{math::Frame2::identity(), radius});
    const topo::Curve2Id bottom_on_cap = model.add_curve2(cap_circle);
    const topo::Position start = must(builder.find_position(bottom_face, 0, bottom_vertex));
    // Start and end are the same corner, so the new edge is a closed circle from the bottom vertex
    // to itself. The first curve of the pair lies on the new face's surface, here the wall.
    const auto [bottom_rim, wall_face] =
        must(builder.mef(start, start, Along{bottom_circle, around}, {bottom_on_wall, bottom_on_cap}, wall, false));

    const topo::CurveId seam_line = model.add_curve(geom::Curve(geom::Line{p0, bottom.z()}));
    // The wall's loop passes the seam twice, so it needs two curves a full turn apart: up at 2π,
    // where the bottom rim ends, and back at 0. Both are drawn upwards, like the line in space, so
    // one parameter gives the same height on all three.
    const topo::Curve2Id seam_up = model.add_curve2(line2({math::kTwoPi, 0}, {0, 1}));
    const topo::Curve2Id seam_down = model.add_curve2(line2({0, 0}, {0, 1}));
    const topo::Position foot = must(builder.find_position(wall_face, 0, bottom_vertex));
    const auto [top_vertex, seam] = must(builder.mev(foot, Along{seam_line, rise}, {seam_up, seam_down}, p1));

    const topo::CurveId top_circle = model.add_curve(geom::Curve(geom::Circle{top, radius}));
    const topo::Curve2Id top_on_wall = model.add_curve2(line2({0, height}, {1, 0}));
    const topo::Curve2Id top_on_cap = model.add_curve2(cap_circle);
    const topo::Position head = must(builder.find_position(wall_face, 0, top_vertex));
    // The cap's curve now comes first, because the cap is the new face.
    must(builder.mef(head, head, Along{top_circle, around}, {top_on_cap, top_on_wall}, top_plane, false));
    return must(std::move(builder).finish(model, topo::record::BodyKind::Solid)).body;
}

}  // namespace norve::ops::testing
