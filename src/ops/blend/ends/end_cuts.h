// ops/blend/ends/end_cuts.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <optional>

#include "geom/surface.h"
#include "ops/blend/ends.h"
#include "ops/edit/body_view.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"
#include "topo/model.h"

// Where a stripe's end meets the edges and faces of its corner: contact lines pierced through
// round faces, and side or fan edges cut where the blend leaves its face.
namespace norve::ops::blend {

// The parameter s at which the line origin + s·direction meets a cylinder or a cone, the root
// nearer `near` (a tie takes the first); none for another surface, a line that misses or only
// touches it (roots within `tolerance`), and a cone's root on the mirrored nappe.
std::optional<double> pierce(platform::Vec3 origin, platform::Vec3 direction, const geom::Surface& surface,
                             double near, double tolerance);

// The cut of the corner edge `corner` at the point where the blend along `edge` leaves its face
// at `vertex`. A point off the edge is a fault; one that is not on the edge strictly between the
// vertex and its far vertex is refused: the blend would leave through another edge.
std::expected<Trim, OpError> cut_corner(const topo::Model& model, topo::EdgeId edge, topo::EdgeId corner,
                                        topo::VertexId vertex, platform::Vec3 point);

// The point on the face across of the corner edge at its parameter `t`, by the edge's use on it.
std::expected<platform::Vec2, OpError> at_cut_corner(const topo::Model& model, const edit::BodyView& view,
                                                     topo::FaceId face, topo::EdgeId corner, double t);

// The cuts of the side edges A (side 0) and B (side 1) of a corner of one face across.
struct CornerTrims {
    // The side whose cut lies on the extension of its side edge beyond V (1 when both do).
    std::optional<std::size_t> extended;
    std::array<Trim, 2> trims;
    bool mixed = false;  // not both side edges have the blended edge's convexity
};

// The trims of a cusp's side edges at the end points: both plain cuts, never extended.
std::expected<CornerTrims, OpError> cusp_trims(const topo::Model& model, topo::EdgeId edge,
                                               const std::array<topo::EdgeId, 2>& sides, topo::VertexId vertex,
                                               const std::array<platform::Vec3, 2>& points);

}  // namespace norve::ops::blend
