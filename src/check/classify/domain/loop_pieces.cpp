// check/classify/domain/loop_pieces.cpp
#include "check/classify/domain/loop_pieces.h"

#include <cmath>

namespace norve::check {

using geom::region::Piece;

// Turns a loop's topological pieces into region pieces, accepting or rejecting the loop as a
// whole, since one bad range leaves its boundary incomplete. `usable` tests the ranges and points
// into the vector it was given; `bounded_pieces` calls it, then moves each pcurve into the keeper
// and repoints the piece there.
std::optional<std::vector<Piece>> usable(const std::vector<topo::LoopPiece<geom::Curve2>>& pieces) {
    if (pieces.empty()) return std::nullopt;
    std::vector<Piece> out;
    out.reserve(pieces.size());
    for (const auto& p : pieces) {
        if (!(std::isfinite(p.start) && std::isfinite(p.end) && p.start < p.end)) return std::nullopt;
        out.push_back({&*p.curve, p.start, p.end, p.orientation == topo::Orientation::Reversed});
    }
    return out;
}

std::expected<std::optional<std::vector<Piece>>, topo::NotFound> bounded_pieces(const topo::Model& model,
                                                                                const topo::record::Loop& loop,
                                                                                KeptPcurves& pcurves) {
    auto read = topo::loop_pieces(model, loop);
    if (!read) return std::unexpected(read.error());
    // `usable` keeps order and count, so index i names the same piece in `pieces` and `*read`.
    auto pieces = usable(*read);
    // Each piece borrows its pcurve from the keeper instead of the loop pieces, which go.
    if (pieces)
        for (std::size_t i = 0; i < pieces->size(); ++i)
            (*pieces)[i].curve = pcurves.keep(loop.coedges[i].pcurve, *std::move((*read)[i].curve));
    return pieces;
}

}  // namespace norve::check
