// geom/extrema/bounded/system.h
#pragma once
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "geom/algebra/bernstein2.h"
#include "geom/algebra/common_zeros.h"
#include "geom/extrema/piece.h"

namespace norve::geom::extrema {

// The working lists of a curve/curve search: (s, t) pairs accepted as isolated extrema, and one
// representative pair for each equidistant family.
using Found = Collector;

// The two extremum conditions of a pair of pieces cut relative to one common anchor, as
// polynomials in their local parameters (s, t) on [0, 1]²: `first` is Wa³·Wb·(P − Q)·P′ and
// `second` is Wa·Wb³·(P − Q)·Q′, so their common zeros in the square are the pairs at which the
// pieces are at a distance extremum (the weights are positive there).
struct System {
    Poly2 first;
    Poly2 second;
    std::pair<const Piece*, const Piece*> pair;  // borrowed: (first piece, second piece)
    std::array<double, 2> slack;                 // coefficients within these count as zero

    static System of(const Piece& a, const Piece& b);

    // Every coefficient of both conditions within its slack (NaN is not): every pair of the two
    // pieces is critical up to rounding.
    bool degenerate() const;

    // Settles one connected component of zeros that the solver left unresolved: a point-like one
    // is polished from its box's centre, a wider one is sampled along its wider side (u on ties)
    // with the feet on the other curve, and becomes one continuum pair when the distance is
    // constant along it, else the isolated pairs at the roots of the distance's derivative.
    void settle(std::span<const Zero2> component, Found& found, double tolerance) const;
};

// Whether a solver zero lies in the unit square widened by 1e-9 on every side (rounding can put a
// zero just outside); a NaN coordinate does not.
bool in_square(const Zero2& zero);

// The connected components of a group of zeros whose closed cells overlap, directly or through
// other members: members in index order, components in the order of their smallest index.
std::vector<std::vector<Zero2>> components(std::span<const Zero2> group);

}  // namespace norve::geom::extrema
