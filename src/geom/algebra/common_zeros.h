// geom/algebra/common_zeros.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "geom/algebra/bernstein2.h"
#include "math/control.h"
#include "platform/vec.h"

namespace norve::geom {

// The common zeros of two polynomials on the unit square, found by breadth-first subdivision:
// cells that provably hold no zero are dropped, a zero proven unique in a cell by an interval
// Newton (Krawczyk) test is polished by Newton's method, and cells that can be neither dropped
// nor resolved come back as unresolved boxes.

// A further condition at a zero: poly <= bound (one-sided) or |poly| <= bound.
struct Gate {
    const Poly2& poly;
    double bound;
    bool one_sided;
};

struct Range {
    double lo, hi;
    friend bool operator==(Range, Range) = default;
};

// Row f then row g; column u then column v.
using Jacobian = std::array<std::array<Range, 2>, 2>;

// The inverse M of the midpoint matrix of a `Jacobian`, and the row norms of |I - M J|.
struct Preconditioner {
    std::array<std::array<double, 2>, 2> m;
    std::array<double, 2> row_sums;
};

// One result entry, in unit-square coordinates (x is u, y is v). Isolated: a zero proven unique in
// the box lo..hi and polished. Otherwise an unresolved box, with `point` its centre.
struct Zero2 {
    platform::Vec2 point, lo, hi;
    bool isolated;
    friend bool operator==(const Zero2&, const Zero2&) = default;
};

// The merged zeros, the generations started after the first and the cells examined.
struct CommonZeros {
    std::vector<Zero2> zeros;
    std::uint64_t generations = 0;
    std::uint64_t cells_examined = 0;
};

// A generation grew beyond 1024 cells, as along a curve common to f and g: the entries recorded so
// far (unmerged), one box per cell of that generation, and the generations started.
struct Continuum {
    std::vector<Zero2> found;
    std::vector<Zero2> open;
    std::uint64_t generations = 0;
};

using ZeroSearch = std::variant<CommonZeros, Continuum>;

// Tolerances are absolute bounds on coefficient magnitudes, scaled by the caller to its data. The
// meter is ticked once per cell examined; a stop drops every result.
std::expected<ZeroSearch, math::Interrupted> common_zeros_with(const Poly2& f, const Poly2& g, double tol_f,
                                                               double tol_g, std::span<const Gate> gates,
                                                               bool score_split, math::Meter& meter);

// A period P with a margin w for `merge`: boxes within w of each other join, shifts by ±P count.
struct Periodic {
    double period, margin;
};

// Drops duplicate zeros, joins touching boxes and sorts by u, then v, then box area.
std::vector<Zero2> merge(std::vector<Zero2> zeros, std::optional<Periodic> periodic);

// The ranges of the partial derivatives' coefficients, each widened by twice the degree times the
// polynomial's error bound.
Jacobian jacobian(const Poly2& f, const Poly2& g, double error_f, double error_g);

// Absent when the midpoint matrix has no finite inverse.
std::optional<Preconditioner> preconditioned(const Jacobian& j);

enum class Direction { U, V };

// One cell of the subdivision, with f, g and the gates re-parametrised to it.
struct Cell {
    Poly2 f, g;
    std::vector<Poly2> gates;
    platform::Vec2 origin, size;
    std::array<unsigned, 2> depth;
    bool score_split;

    // The direction to split in, or none when both depths are at the limit of 48.
    static std::optional<Direction> direction(const Cell& cell, bool contracting);
    // The lower and the upper child.
    static std::pair<Cell, Cell> halves(const Cell& cell, Direction d);
};

}  // namespace norve::geom
