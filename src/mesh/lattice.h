// mesh/lattice.h
#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "geom/param.h"
#include "geom/region/polygon2.h"
#include "geom/region/side_index.h"
#include "geom/surface.h"
#include "math/control.h"
#include "mesh/mesh_error.h"
#include "platform/vec.h"
#include "topo/id.h"

namespace norve::mesh {

// The most interior points one face may ask for, counted before the lattice is filtered.
inline constexpr std::uint64_t kMaxInteriorPoints = std::uint64_t{1} << 20;

// Whether a parameter point may become an interior vertex of a face: the polygons' winding
// numbers sum to non-zero there and the point lies exactly on no side. The sides are indexed
// once in bands, so a test visits the sides near the point's height, not every side; the answer
// is the one a scan of every polygon gives.
class InsideTest {
public:
    explicit InsideTest(std::span<const geom::region::Polygon2> polygons);
    bool operator()(platform::Vec2 p) const;

private:
    geom::region::SideIndex index_;
};

// `x` as an unsigned count: NaN and negative values give 0, values of 2^64 and more the largest
// count; the fraction is cut off.
std::uint64_t saturating_count(double x);

// A lattice spaced by the chord steps over the face's parameter box, without the box's own
// border lines, keeping the points inside the face. A lattice above `kMaxInteriorPoints` points
// is `GridTooLarge`; an empty or infinite box, or a step that is not positive, gives no points.
// With a meter, its poll is asked once per lattice row (no step is charged: the tessellation
// counts its steps per point pushed), so a lattice of a million points stops on a cancel.
std::expected<std::vector<platform::Vec2>, MeshError> interior_grid(topo::FaceId face,
                                                                    std::span<const geom::region::Polygon2> polygons,
                                                                    const geom::ParamBox& box, double step_u,
                                                                    double step_v, math::Meter* meter = nullptr);

// Rings of constant v on a cone face toward the apex, at half, a quarter ... of the farther apex
// distance of the box down to the nearer one, so that triangles shrink with the radius. `count`
// is the number of interior points the face already has; together they may not pass
// `kMaxInteriorPoints`. Nothing for other surfaces or a box with an infinite bound.
std::expected<std::vector<platform::Vec2>, MeshError> cone_rings(topo::FaceId face, const geom::Surface& surface,
                                                                 std::span<const geom::region::Polygon2> polygons,
                                                                 double chord, const geom::ParamBox& box,
                                                                 std::uint64_t count);

// The factors (s_u, s_v) that stretch the parameter plane so that one parameter unit has about
// the same length on the surface both ways; along a straight direction (an infinite step) the
// box is squeezed to an eighth of a chord step of the curved direction.
std::pair<double, double> uv_scale(const geom::Surface& surface, const geom::ParamBox& box, double step_u,
                                   double step_v);

}  // namespace norve::mesh
