// ops/boolean/pieces/cycle_box.h
#pragma once
#include <optional>
#include <span>

#include "geom/region/piece.h"
#include "geom/region/polygon2.h"
#include "platform/vec.h"

namespace norve::ops::boolean::pieces {

// A box around a polygon's points, when every coordinate is finite.
struct CycleBox {
    platform::Vec2 lo, hi;
    // Whether p lies below, above, left or right of every point: no side then crosses p's
    // height on p's right with a nonzero sum, whatever the winding rule's half-open ends.
    bool beyond(platform::Vec2 p) const { return p.y < lo.y || p.y > hi.y || p.x < lo.x || p.x > hi.x; }
};

// The box of the polygon's points; none when it has none or one is not finite.
std::optional<CycleBox> finite_box(const geom::region::Polygon2& polygon);

// A box holding every point of a cycle's polygon (chorded from `pieces`) without reading them
// all: a line piece's points are its two ends, a circle's lie within its radius of its centre
// (grown by far more than their rounding). Any other kind, or a piece or bound that is not
// finite, takes `finite_box`: a circle piece with a non-finite range or centre has points that
// are not numbers, and gets no box. A larger box only spares fewer winding scans: a point beyond
// it is beyond every point too.
std::optional<CycleBox> cycle_box(std::span<const geom::region::Piece> pieces, const geom::region::Polygon2& polygon);

}  // namespace norve::ops::boolean::pieces
