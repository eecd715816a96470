// ops/boolean/pave/sections/stops.h: where a section curve is cut, the result vertices on it,
// and the segments between them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "geom/curve.h"
#include "math/boxes/aabb.h"
#include "ops/boolean/pave/sections/sections.h"

namespace norve::ops::boolean::pave {

// A circle, an ellipse or a NURBS curve with a period: a closed curve.
bool is_closed(const geom::Curve& curve);

// The two faces of the pair a curve is a section of, and how far the traced curve may run off
// their true section (the pair's tolerance).
struct SectionFaces {
    const FaceInfo& a;
    const FaceInfo& b;
    double slack = 0.0;
};

// Where a piece of a line section of the pair can be anything but dropped (inside both faces, or
// along a boundary edge of either): the box of both faces' boundary edges, each grown by more than
// the band in which a point is taken as on it, when one face is a plane, whose face lies within
// its edges' box. None for any other curve or pair, and when an edge gives no finite box.
std::optional<math::Aabb> section_reach(const Paired& paired, std::size_t pair, const geom::Curve& curve);

// The result vertices on the curve as its paves: the vertices at its finite ends (open curves
// only) and those whose centre projects onto it within their tolerance, sorted by parameter, ties
// by vertex. A vertex where a boundary edge of one face hits the other lies on their true section,
// which the traced curve follows only within `faces.slack`: it is a stop within its tolerance plus
// that slack, as the hit search took the edge as crossing the other face there. With a `reach` (of
// a line), only the stops whose feet lie on the line's stretch across it and the nearest stop
// beyond either end of that stretch: the segments between the others all lie outside the reach. A
// line down a row of boxes meets every box's vertices.
std::vector<Pave> stops_of(const topo::Model& model, const Meetings& meetings, const std::vector<VertexBuild>& vertices,
                           SectionPass& pass, std::size_t pair, std::size_t index, const geom::Curve& curve,
                           const SectionFaces& faces, const std::optional<math::Aabb>& reach = std::nullopt);

// Consecutive stops, and on a closed curve the piece from the last stop round to the first.
std::vector<Segment> segments_of(std::span<const Pave> stops, bool closed, double period);

}  // namespace norve::ops::boolean::pave
