// geom/region/discretise.h
#pragma once
#include "geom/region/piece.h"
#include "geom/region/polygon2.h"

#include <span>

namespace norve::geom::region {

// The polygon of one closed chain of pieces at chord-height tolerance `tol`: each piece cut into
// its `segment_count` steps, the shared end of consecutive pieces and repeated points kept once,
// the closing point dropped. Records each piece's first and last sample and the largest chord
// sag (NaN estimates ignored). An empty chain gives an empty polygon.
Polygon2 discretise(std::span<const Piece> pieces, double tol);
// The same polygon from each piece's `chords(tol)` worked out before (`chords[i]` of `pieces[i]`).
Polygon2 discretise(std::span<const Piece> pieces, std::span<const Chords> chords);

}  // namespace norve::geom::region
