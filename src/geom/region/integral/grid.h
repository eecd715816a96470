// geom/region/integral/grid.h
#pragma once
#include <array>

#include "geom/region/integral/breaks.h"
#include "geom/surface.h"

namespace norve::geom::region {

// The breaks of one surface for a face integral: `inner` splits the inner integrals along u into
// panels, `lines` (u first, then v) split the boundary pieces where they cross them. A caller
// without a surface passes three empty `Breaks`.
struct Grid {
    Breaks inner;
    std::array<Breaks, 2> lines;

    friend bool operator==(const Grid&, const Grid&) = default;
};

// The grid of a surface of any kind: nothing on a plane; the quarter turns in u (period 2π) on a
// cylinder, cone, sphere or torus, the sixteenth turns on an elliptic cylinder; the knots of a
// NURBS surface in both directions, periodic where the surface closes, `inner` a copy of the u
// knots. Never fails.
Grid surface_grid(const Surface& surface);

}  // namespace norve::geom::region
