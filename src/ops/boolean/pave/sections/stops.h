// ops/boolean/pave/sections/stops.h: where a section curve is cut, the result vertices on it,
// and the segments between them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geom/curve.h"
#include "ops/boolean/pave/sections/sections.h"

namespace norve::ops::boolean::pave {

// A circle, an ellipse or a NURBS curve with a period: a closed curve.
bool is_closed(const geom::Curve& curve);

// The result vertices on the curve as its paves: the vertices at its finite ends (open curves
// only) and those whose centre projects onto it within their tolerance, sorted by parameter, ties
// by vertex.
std::vector<Pave> stops_of(const topo::Model& model, const Meetings& meetings, const std::vector<VertexBuild>& vertices,
                           SectionPass& pass, std::size_t pair, std::size_t index, const geom::Curve& curve);

// Consecutive stops, and on a closed curve the piece from the last stop round to the first.
std::vector<Segment> segments_of(std::span<const Pave> stops, bool closed, double period);

}  // namespace norve::ops::boolean::pave
