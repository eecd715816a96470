// geom/bernstein2.h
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

#include "geom/bernstein.h"
#include "math/control.h"
#include "platform/vec.h"

namespace norve::geom {

// The value of a one-variable Bernstein polynomial at x (de Casteljau); an empty vector gives 0.
inline double casteljau(std::span<const double> coefficients, double x) { return eval(coefficients, x); }

// A polynomial in (u, v) in tensor-product Bernstein form on the unit square: coefficient (i, j),
// i the u index and j the v index, at position i * (dv + 1) + j. Every operation returns a new value.
class Poly2 {
public:
    struct Degrees {
        std::size_t u = 0, v = 0;
        friend bool operator==(Degrees, Degrees) = default;
    };
    struct Halves;

    // Throws InternalFault unless the vector holds (du + 1) * (dv + 1) coefficients.
    Poly2(Degrees degrees, std::vector<double> coefficients);
    static Poly2 zero(Degrees degrees);
    // a(u) * b(v); an empty factor counts as degree 0.
    static Poly2 outer(std::span<const double> a, std::span<const double> b);
    // The linear combination on the flat storage, with the first term's degrees (at least one term).
    static Poly2 combine(std::span<const Term<Poly2>> terms);

    Degrees degrees() const { return degrees_; }
    std::span<const double> coefficients() const { return coefficients_; }
    double at(std::size_t i, std::size_t j) const { return coefficients_[i * (degrees_.v + 1) + j]; }

    double eval(double u, double v) const;
    // The restriction to the line u = t, a polynomial in v.
    std::vector<double> across(double t) const;

    Poly2 transposed() const;
    // Re-parametrisations of [0, t] and [t, 1] in one variable to [0, 1]; t outside extrapolates.
    Halves split_u(double t) const;
    Halves split_v(double t) const;
    // The polynomial re-parametrised to the box [u.first, u.second] x [v.first, v.second].
    Poly2 restricted(std::pair<double, double> u, std::pair<double, double> v) const;
    // The polynomial re-parametrised to [-1/8, 9/8] x [-1/8, 9/8].
    Poly2 grown() const;

    Poly2 du() const;
    Poly2 dv() const;
    Poly2 mul(const Poly2& other, const Binomials& binomials) const;
    // The quotient by (u - t) of a polynomial vanishing on u = t up to `residual` (a bound on the
    // coefficients of `across(t)`), with a bound on the quotient's error.
    std::pair<Poly2, double> over_linear(const Binomials& binomials, double t, double residual) const;

private:
    Degrees degrees_;
    std::vector<double> coefficients_;
};

struct Poly2::Halves {
    Poly2 lower, upper;
};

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
