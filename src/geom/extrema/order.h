// geom/extrema/order.h
#pragma once
#include <compare>
#include <cstdint>
#include <vector>

#include "geom/curve.h"
#include "geom/surface.h"

// The canonical order of two curves or two surfaces, by which the extrema searches take a pair in
// one fixed order whatever the order the caller names them in.
namespace norve::geom::extrema::order {

// A curve's or a surface's kind byte, then its defining numbers in the IEEE total order, a prefix
// first. Curves: lines by origin and direction; conics by centre, frame z, frame x and radii;
// NURBS by degree, knots, control points and weights. Surfaces: analytic ones by frame origin,
// frame z, frame x and their radii and angle; NURBS by degrees, knots, control points and weights.
struct Key {
    std::uint8_t kind = 0;
    std::vector<double> values;

    friend std::strong_ordering operator<=>(const Key& a, const Key& b);
    friend bool operator==(const Key& a, const Key& b) { return (a <=> b) == 0; }
};

Key key(const Curve& curve);
Key key(const Surface& surface);

}  // namespace norve::geom::extrema::order
