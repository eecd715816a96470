// ops/blend/ends/corner.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "ops/blend/context.h"
#include "ops/edit/body_view.h"
#include "ops/op_error.h"
#include "topo/id.h"
#include "topo/model.h"

// The corner at the vertex V where a stripe along the blended edge E ends: the side edges A and
// B that follow E around V inside its faces F0 and F1 (side 0 and side 1), and the face or faces
// across beyond them, classified into the corners the end constructions have closed forms for.
namespace norve::ops::blend {

// A corner of one face across: the side edges [A, B], the face G and the side edge that
// continues its face tangentially (0: A, 1: B), if any.
struct LoneCorner {
    std::array<topo::EdgeId, 2> sides;
    topo::FaceId face;
    std::optional<std::size_t> tangent;
};

// What `corner_of` read at V. A plain corner (three edges) has one face across and perhaps a
// tangent side edge (a cusp); a fan has the faces G_0 … G_n met walking around V from A to B with
// the edges between them; a twice corner has one face across that touches V twice around a face
// bounded by the two extra edges.
struct CornerAt {
    std::optional<std::size_t> tangent;  // plain corners only
    std::vector<topo::FaceId> faces;
    std::vector<topo::EdgeId> fan_edges;  // in walking order
    std::vector<topo::EdgeId> extras;     // a twice corner's two, in id order
    std::array<topo::EdgeId, 2> sides;    // [A, B]

    // The corner of one face across and no extra edges; any other is refused naming E and V.
    std::expected<LoneCorner, OpError> lone(topo::EdgeId edge, topo::VertexId vertex) &&;
};

// The corner at `vertex` of `edge`, whose two uses are `uses` in section order; `at_start` when
// `vertex` is the edge's start. A corner no end construction covers is refused naming the edge
// and the vertex; a tangent side edge that does not make a cusp with the other, as a tangent
// dihedral naming the edge, that side edge and the vertex.
std::expected<CornerAt, OpError> corner_of(const BlendCtx& ctx, topo::EdgeId edge,
                                           const std::array<edit::UseAt, 2>& uses, topo::VertexId vertex,
                                           bool at_start);

// The faces across and the edges between them when walking around `vertex` from A to B crosses
// every extra edge once, each a sharp edge of the blended edge's convexity; none otherwise.
struct Fan {
    std::vector<topo::FaceId> faces;
    std::vector<topo::EdgeId> fan_edges;
};
std::expected<std::optional<Fan>, OpError> fan_at(const BlendCtx& ctx, const std::array<topo::FaceId, 2>& faces,
                                                  const std::array<topo::EdgeId, 2>& sides,
                                                  const std::set<topo::EdgeId>& extras, topo::VertexId vertex,
                                                  std::optional<bool> convex);

// The one face across A and B when the two extra edges bound a face lying inside its corner at
// `vertex` (around V: F0, A, G, Y1, H, Y2, G, B, F1); none otherwise.
std::expected<std::optional<topo::FaceId>, OpError> twice_at(const BlendCtx& ctx,
                                                             const std::array<topo::FaceId, 2>& faces,
                                                             const std::array<topo::EdgeId, 2>& sides,
                                                             const std::set<topo::EdgeId>& extras,
                                                             topo::VertexId vertex);

// The edge that follows `edge` around `vertex` inside `face`; none when the face's loops do not
// name one edge there.
std::expected<std::optional<topo::EdgeId>, OpError> beside_at(const topo::Model& model, topo::FaceId face,
                                                              topo::EdgeId edge, topo::VertexId vertex);

}  // namespace norve::ops::blend
