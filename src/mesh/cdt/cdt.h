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
#include "mesh/cdt/cdt_mesh.h"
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
// ticked before each point and each segment insertion. At most `kMaxPoints` − 3 points.
std::expected<Triangulation2, CdtError> triangulate_metered(std::span<const geom::region::Polygon2> polygons,
                                                            std::span<const Vec2> interior, math::Meter& meter);

// What `triangulate_metered` works in, kept from one triangulation to the next so that the faces
// of one tessellation reuse its buffers. After a successful `run` it holds that triangulation:
// `for_each_triangle` gives the triangles `Triangulation2::triangles` would list.
class Triangulator {
public:
    std::expected<void, CdtError> run(std::span<const geom::region::Polygon2> polygons, std::span<const Vec2> interior,
                                      math::Meter& meter);

    // The number of input points and `Triangulation2::starts` of the last run.
    std::size_t point_count() const { return mesh_.input_count(); }
    std::span<const std::size_t> starts() const { return starts_; }

    // Calls f(a, b, c) for each triangle of the last run, in slot order, counter-clockwise and
    // rotated to start at its smallest index.
    template <class F>
    void for_each_triangle(F&& f) const {
        const std::size_t n = point_count();
        for (std::size_t t = 0; t < mesh_.tris.size(); ++t) {
            const Tri& tri = mesh_.tris[t];
            const auto& v = tri.vertices;
            if (!tri.alive || v[0] >= n || v[1] >= n || v[2] >= n) continue;
            if (winding_[t] == Mesh::kUnreached || winding_[t] == 0) continue;
            const std::size_t first = v[1] < v[0] ? (v[2] < v[1] ? 2 : 1) : (v[2] < v[0] ? 2 : 0);
            f(std::size_t{v[first]}, std::size_t{v[(first + 1) % 3]}, std::size_t{v[(first + 2) % 3]});
        }
    }
    std::size_t triangle_count() const;

private:
    Mesh mesh_;
    std::vector<std::size_t> starts_;
    std::vector<std::int32_t> winding_;
    std::vector<Index> queue_;
};

}  // namespace norve::mesh::cdt
