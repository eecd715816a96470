// ops/offset/moves.h
#pragma once
#include <expected>
#include <map>
#include <set>

#include "geom/surface.h"
#include "ops/op_error.h"
#include "topo/id.h"
#include "topo/model.h"

// Offsetting moves chosen faces of a solid along their outward normals by one distance, drags
// every face joined to them across a smooth edge along, and extends or trims the faces beside
// them so the solid stays closed. The stages run in this order: the chains of moving faces and
// the edges carried with them (chain.h), the moved vertices (vertices.h, solving for meeting
// points with meet.h), the moved edges and the rewrite of the faces; each reads the `Moves` of
// this header.
namespace norve::ops::offset {

// The moving faces of one offset and the surface each lies on once moved.
struct Moves {
    // The offset surface of every moving face, chosen or dragged.
    std::map<topo::FaceId, geom::Surface> surfaces;
    // The faces that move only because a smooth edge joins them to a chosen face; each is a key
    // of `surfaces`.
    std::set<topo::FaceId> dragged;
    // The distance as the caller gave it.
    double distance = 0.0;

    // The surface `face` lies on after the move: its offset surface when it moves, its own
    // surface otherwise.
    std::expected<geom::Surface, OpError> surface_of(const topo::Model& model, topo::FaceId face) const;

    // Whether one of the two faces is dragged and the other does not move at all: a tangent
    // neighbour's move may have pulled them apart.
    bool gap_between(topo::FaceId a, topo::FaceId b) const;
};

}  // namespace norve::ops::offset
