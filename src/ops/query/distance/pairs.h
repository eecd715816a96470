// ops/query/distance/pairs.h
#pragma once
#include <expected>
#include <vector>

#include "ops/op_error.h"
#include "ops/query/distance/candidates.h"
#include "ops/query/distance/distance.h"
#include "topo/handle.h"

// The candidate pairs of two edges, an edge and a face, and two faces: the boundary pairs first
// (vertices and edges against the other entity), then the interior extrema of the geometry, then,
// for two faces that may cut each other, the points of their section at distance 0. That order
// decides exact ties in `choose`. A pair of geometries without a closed form fails with the
// no-closed-form error naming the two entities (faces forward).
namespace norve::ops::query::distance {

// Two edges or faces, `a`'s end on the first.
std::expected<void, OpError> entity_vs(Query& query, const Entity& a, const Entity& b, std::vector<Candidate>& out);

std::expected<void, OpError> edge_edge(Query& query, topo::EdgeId a, topo::EdgeId b, std::vector<Candidate>& out);

// The edge against the face, the face named by `face` (with the operand's orientation).
std::expected<void, OpError> edge_face(Query& query, topo::EdgeId edge, topo::Face face, std::vector<Candidate>& out);

std::expected<void, OpError> face_face(Query& query, topo::Face a, topo::Face b, std::vector<Candidate>& out);

}  // namespace norve::ops::query::distance
