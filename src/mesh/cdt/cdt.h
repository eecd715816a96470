// mesh/cdt/cdt.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "geom/region/polygon2.h"
#include "math/control.h"
#include "mesh/cdt/cdt_error.h"
#include "platform/vec.h"

// The constrained Delaunay triangulation of a face's parameter region, on the working mesh of
// cdt_mesh.h, refusing with the errors of cdt_error.h.
namespace norve::mesh::cdt {

using platform::Vec2;

// The triangles inside a region of the plane. Point indices run over the polygons' points
// (polygon 0's first), then the interior points; `starts` holds each polygon's first index and,
// last, the number of polygon points.
struct Triangulation2 {
    std::vector<Vec2> points;
    // Counter-clockwise, each rotated so that its smallest index comes first; in slot order.
    std::vector<std::array<std::size_t, 3>> triangles;
    std::vector<std::size_t> starts;
    friend bool operator==(const Triangulation2&, const Triangulation2&) = default;
};

// The insertion order of n points: for i = 0 … p − 1 (p the smallest power of two ≥ n), i with
// its log2 p low bits reversed, keeping those below n. Consecutive indices land far apart.
std::vector<std::size_t> bit_reversal(std::size_t n);

// The constrained Delaunay triangulation of the polygons (closed, by their points only) and the
// loose interior points: every polygon segment is an edge, and the triangles of non-zero winding
// number are returned, so clockwise holes stay empty. Exact and deterministic. The meter is
// ticked before each point and each segment insertion.
std::expected<Triangulation2, CdtError> triangulate_metered(std::span<const geom::region::Polygon2> polygons,
                                                            std::span<const Vec2> interior, math::Meter& meter);

}  // namespace norve::mesh::cdt
