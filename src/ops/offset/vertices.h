// ops/offset/vertices.h
#pragma once
#include <expected>
#include <map>
#include <optional>
#include <vector>

#include "math/control.h"
#include "ops/edit/body_view.h"
#include "ops/offset/chain.h"
#include "ops/offset/meet.h"
#include "ops/offset/moves.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::ops::offset {

// The new point of every vertex of a moving face.
using MovedVertices = std::map<topo::VertexId, platform::Vec3>;

// A plane as n · X = d, n unit.
struct PlaneEq {
    platform::Vec3 normal;
    double offset = 0.0;

    static PlaneEq of(const geom::Plane& plane) {
        const platform::Vec3 n = plane.frame.z();
        return {n, n.dot(plane.frame.origin())};
    }
};

// Where the surfaces around each vertex of a moving face meet again near the old point, one
// meter tick per vertex in ascending id order. Vertices among planes only are one linear solve;
// any other goes through `meet_near`. A vertex whose surfaces no longer meet is refused as
// `split_or_gap` decides.
std::expected<MovedVertices, OpError> moved_vertices(const topo::Model& model, const edit::BodyView& view,
                                                     const Moves& moves, const CarriedEdges& carried,
                                                     math::Meter& meter, double linear, double angular);

// The point nearest p on the first (up to three) planes whose normals are independent within
// `tolerance`, or none when no plane is.
std::optional<platform::Vec3> nearest_on(platform::Vec3 p, const std::vector<PlaneEq>& planes, double tolerance);

// Appends, for every seam edge at `vertex` (two uses on one face), the plane holding the seam
// near `point`. A degenerate seam, or one without such a plane, has no closed form.
std::expected<void, OpError> seams_at(const topo::Model& model, const edit::BodyView& view, topo::VertexId vertex,
                                      platform::Vec3 point, double linear, double angular,
                                      std::vector<Constraint>& constraints);

// Why the faces at `vertex` do not meet once moved: `Gap` naming the first edge (ascending)
// between a dragged face and a staying one whose surfaces miss each other near `point`, else
// `VertexSplits` naming the vertex; or an error met on the way.
OpError split_or_gap(const topo::Model& model, const edit::BodyView& view, const Moves& moves, topo::VertexId vertex,
                     double linear, double angular, double residual, platform::Vec3 point);

}  // namespace norve::ops::offset
