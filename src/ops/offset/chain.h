// ops/offset/chain.h
#pragma once
#include <array>
#include <expected>
#include <map>
#include <optional>
#include <set>

#include "geom/curve.h"
#include "ops/edit/body_view.h"
#include "ops/offset/meet.h"
#include "ops/op_error.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::ops::offset {

// Which faces an offset moves: the chosen ones and every face reached from them across smooth
// edges.
struct Chains {
    std::set<topo::FaceId> moving;
    std::set<topo::FaceId> dragged;  // `moving` minus the chosen faces
    // Every edge whose two faces count as tangent for this offset, whether they move or not.
    std::set<topo::EdgeId> smooth;
};

// The moved curve (a line or a circle) of every smooth edge that travels with its chain.
using CarriedEdges = std::map<topo::EdgeId, geom::Curve>;

// Grows the chosen faces across every edge whose faces are tangent at its middle for a move of
// |d|. Edges with other than two uses on two faces, and degenerate edges, never join faces.
std::expected<Chains, OpError> chain(const topo::Model& model, const edit::BodyView& view,
                                     const std::set<topo::FaceId>& chosen, double d, double linear, double angular);

// The moved curve of every smooth edge whose first use's face moves: a line shifted by d along
// its faces' common normal, or a circle whose radius and centre follow its faces' rotationally
// symmetric normals. Any other smooth edge in a moving chain has no exact offset of its own kind
// (`NoExactOffset`); a circle driven to a point `Vanishes`.
std::expected<CarriedEdges, OpError> carried(const topo::Model& model, const edit::BodyView& view,
                                             const Chains& chains, double d, double linear, double angular);

// Two surfaces meeting along a moved curve, both standing for `face`: two perpendicular planes
// through a line, or a circle's plane and the cylinder through it. None for any other curve, or
// a frame that cannot be placed.
std::optional<std::array<Constraint, 2>> constraints_of(const geom::Curve& curve, topo::FaceId face);

}  // namespace norve::ops::offset
