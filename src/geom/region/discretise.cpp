// geom/region/discretise.cpp
#include "geom/region/discretise.h"

#include <utility>
#include <vector>

namespace norve::geom::region {

Polygon2 discretise(std::span<const Piece> pieces, double tol) {
    // Counts first, so that the points are allocated once.
    std::vector<Chords> chords;
    chords.reserve(pieces.size());
    std::size_t total = 1;
    for (const Piece& piece : pieces) {
        chords.push_back(piece.chords(tol));
        total += chords.back().count;
    }
    std::vector<Vec2> points;
    points.reserve(total);
    std::vector<std::pair<Vec2, Vec2>> ends;
    ends.reserve(pieces.size());
    double sag = 0.0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        const std::uint32_t count = chords[i].count;
        if (chords[i].sag > sag) sag = chords[i].sag;
        const Vec2 first = piece.sample_point(0, count);
        const Vec2 last = piece.sample_point(count, count);
        ends.emplace_back(first, last);
        // Every later piece starts where the one before ended: its first sample is not repeated.
        for (std::uint32_t k = i == 0 ? 0 : 1; k <= count; ++k) {
            const Vec2 p = k == 0 ? first : (k == count ? last : piece.sample_point(k, count));
            if (points.empty() || !(points.back() == p)) points.push_back(p);
        }
    }
    // The last point closes the chain onto the first; it goes without being compared.
    if (points.size() > 1) points.pop_back();
    return Polygon2(std::move(points), std::move(ends), sag);
}

}  // namespace norve::geom::region
