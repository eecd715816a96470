// check/classify/domain/loop_pieces.h
#pragma once
#include <expected>
#include <optional>
#include <vector>

#include "geom/curve2.h"
#include "geom/region/piece.h"
#include "topo/error.h"
#include "topo/kept.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::check {

// The pcurves that region pieces borrow, one address per id.
using KeptPcurves = topo::Kept<geom::Curve2, topo::Curve2Id>;

// The pieces of a loop when every range is finite and strictly increasing, borrowing the loop
// pieces' pcurves (which must outlive them); none for a loop without pieces.
std::optional<std::vector<geom::region::Piece>> usable(const std::vector<topo::LoopPiece<geom::Curve2>>& pieces);

// A loop's pieces (pcurve, its edge's range, reversed when the coedge is), or none when the loop
// has none or a range is empty or not finite: only such loops can be integrated over. The
// pieces borrow their pcurves from `pcurves`, which must outlive them.
std::expected<std::optional<std::vector<geom::region::Piece>>, topo::NotFound> bounded_pieces(
    const topo::Model& model, const topo::record::Loop& loop, KeptPcurves& pcurves);

}  // namespace norve::check
