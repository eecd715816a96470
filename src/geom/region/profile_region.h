// geom/region/profile_region.h
#pragma once
#include <cstddef>
#include <expected>
#include <optional>
#include <vector>

#include "geom/region/polygon2.h"
#include "geom/region/profile.h"

// The region tests of a sketch's loops (profile_validate.cpp runs them): each loop's polygon and
// its own faults, and the judgement of loops that are full circles from their centres and radii.
namespace norve::geom::region {

// A loop's polygon with the segment number of every vertex.
struct LoopPolygon {
    Polygon2 polygon;
    std::vector<std::size_t> segments;
};

// The loop's edges chorded within `tol`, each edge's samples from its start, a sample equal to
// the one before it dropped.
LoopPolygon polygon_of(const std::vector<ProfileEdge>& edges, double tol);

// A loop's own region faults: no area (2|A|/P, about the radius of a round loop and the width of
// a long strip, within the tolerance), then the first pair of crossing sides.
std::expected<void, ProfileError> check_loop(std::size_t loop, const LoopPolygon& p, const SweptSides& sides,
                                             double tol);

// What the polygon tests give a sketch none of whose loops or pairs they refuse: the number of
// pairs of loops whose polygons' boxes meet (the pairs they visit), and each loop's sense as
// drawn (counter-clockwise or not).
struct RoundVerdict {
    std::size_t pairs = 0;
    std::vector<bool> counter_clockwise;
};

// That verdict for the loops' edges as drawn, found without chording the loops that are full
// circles; none when no loop is one, when some loop or pair would be refused, or when something
// lies too close to tell by the margins (see profile_region.cpp).
std::optional<RoundVerdict> judge_round(const std::vector<std::vector<ProfileEdge>>& edges, double tol);

}  // namespace norve::geom::region
