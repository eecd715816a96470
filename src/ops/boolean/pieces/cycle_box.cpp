// ops/boolean/pieces/cycle_box.cpp
#include "ops/boolean/pieces/cycle_box.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geom/curve2.h"

namespace norve::ops::boolean::pieces {

// Computes axis-aligned bounds for a polygon in one of two ways. The cheap way grows one running
// box from the source pieces, at a cost set by their number and not by the number of chorded
// points. As soon as a piece cannot be bounded like that, the partial box is dropped and the full
// point scan decides alone, so an empty result comes only from that scan.
std::optional<CycleBox> finite_box(const geom::region::Polygon2& polygon) {
    const std::vector<platform::Vec2>& points = polygon.points();
    if (points.empty()) return std::nullopt;
    CycleBox box{points.front(), points.front()};
    for (const platform::Vec2 q : points) {
        if (!q.is_finite()) return std::nullopt;
        box.lo = {std::min(box.lo.x, q.x), std::min(box.lo.y, q.y)};
        box.hi = {std::max(box.hi.x, q.x), std::max(box.hi.y, q.y)};
    }
    return box;
}

std::optional<CycleBox> cycle_box(std::span<const geom::region::Piece> pieces, const geom::region::Polygon2& polygon) {
    const std::vector<std::pair<platform::Vec2, platform::Vec2>>& ends = polygon.piece_ends();
    // Piece i is matched to its ends by index, so unequal counts leave the pairs meaningless.
    if (pieces.empty() || ends.size() != pieces.size()) return finite_box(polygon);
    CycleBox box{ends.front().first, ends.front().first};
    const auto take = [&box](platform::Vec2 lo, platform::Vec2 hi) {
        box.lo = {std::min(box.lo.x, lo.x), std::min(box.lo.y, lo.y)};
        box.hi = {std::max(box.hi.x, hi.x), std::max(box.hi.y, hi.y)};
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const geom::Curve2* curve = pieces[i].curve;
        if (curve == nullptr) return finite_box(polygon);
        if (curve->get_if<geom::Line2>() != nullptr) {
            // std::min passes over a NaN second argument: such an end is refused here.
            if (!ends[i].first.is_finite() || !ends[i].second.is_finite()) return finite_box(polygon);
            take(ends[i].first, ends[i].first);
            take(ends[i].second, ends[i].second);
        } else if (const geom::Circle2* circle = curve->get_if<geom::Circle2>()) {
            const platform::Vec2 o = circle->frame.origin();
            if (!std::isfinite(pieces[i].t0) || !std::isfinite(pieces[i].t1) || !o.is_finite() ||
                !std::isfinite(circle->radius))
                return finite_box(polygon);
            // The second term keeps a margin when the centre's coordinates dwarf the radius.
            // Radius 2 about (3, -4) gives 2.000000002 + 7e-12.
            const double reach = std::abs(circle->radius) * (1.0 + 1e-9) + 1e-12 * (std::abs(o.x) + std::abs(o.y));
            take({o.x - reach, o.y - reach}, {o.x + reach, o.y + reach});
        } else {
            return finite_box(polygon);
        }
    }
    // Circle pieces never check their ends, so a NaN seed from the first end survives every min
    // and max until here, as does an overflowed bound.
    if (!box.lo.is_finite() || !box.hi.is_finite()) return finite_box(polygon);
    return box;
}

}  // namespace norve::ops::boolean::pieces
