// ops/shell/rim.h
#pragma once
#include <cstddef>
#include <expected>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "ops/edit/body_view.h"
#include "ops/edit/rewrite.h"
#include "ops/op_error.h"
#include "topo/build/assembly.h"
#include "topo/id.h"
#include "topo/model.h"

namespace norve::ops::shell {

// A piece of an opening's edge between the body's vertex and the skin's, where two openings meet
// along that edge: it lies within the edge (which is modified into it) or beyond it (which
// generates it).
struct RimPiece {
    topo::EdgeSpec spec;
    topo::EdgeId edge;
    bool modified = false;
};

// The rim pieces of one shell call, shared by its openings: piece k is the EdgeSpec at slot
// `base` + k, and the two openings meeting at an edge find its pieces by (edge, body vertex).
struct RimPieces {
    std::vector<RimPiece> list;
    std::size_t base = 0;
    std::map<std::pair<topo::EdgeId, topo::VertexId>, std::size_t> index;
};

// A rim face: its outer loop, then its holes.
using RimFace = std::vector<edit::StoredLoop>;

// The rim faces closing the wall at `opening` between the body's loops and the skin's: one face
// of both loops where every edge of the opening borders a wall (the body's loop outside when
// hollowing inward, the skin's when outward); otherwise the loops walked item by item around the
// edges that border only openings, sharing the pieces of such an edge with the other opening,
// and grouped into faces with holes. An opening none of whose edges moved has none.
std::expected<std::vector<RimFace>, OpError> rim_faces(const topo::Model& model, const edit::Rewrite& rewrite,
                                                       const edit::BodyView& view,
                                                       const std::set<topo::FaceId>& openings, topo::FaceId opening,
                                                       bool outward, double linear, double angular,
                                                       RimPieces& pieces);

// The loops of a planar opening grouped into faces: each counter-clockwise loop starts a face, and
// each other loop is a hole of the smallest face around its first point. A loop's slots name the
// rewrite's edges or, past them, the rim pieces.
std::expected<std::vector<RimFace>, OpError> group(const topo::Model& model, const edit::Rewrite& rewrite,
                                                   const RimPieces& rim_pieces, topo::FaceId opening, double linear,
                                                   std::vector<edit::StoredLoop> loops);

}  // namespace norve::ops::shell
