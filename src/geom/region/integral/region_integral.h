// geom/region/integral/region_integral.h
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

#include "geom/curve2.h"
#include "geom/region/integral/breaks.h"
#include "geom/region/integral/grid.h"
#include "geom/region/piece.h"

namespace norve::geom::region {

// One node of a Gauss-Legendre rule on [-1, 1] and its weight.
struct GaussNode {
    double x = 0.0, w = 0.0;
};

// The 16-point rule, nodes ascending, found by Newton's method on P16 from fixed starts and
// stopped when a step no longer moves the node, so the nodes are the same bits on every run.
std::array<GaussNode, 16> gauss_legendre();

// `gauss_legendre()`, computed once for the process.
const std::array<GaussNode, 16>& gauss_rule();

// The piece's own breaks strictly inside its range: the quarter turns of a circle or ellipse,
// the distinct knots of a NURBS curve; none for a line. A range that is not finite or runs over
// more than 4096 quarter turns gets none, so that input cannot make the list unbounded.
std::vector<double> breaks_of(const Piece& piece);

// `breaks` with the parameters where the piece crosses a line of `lines` (u = value of the
// first, v = value of the second), found by bisection between 32 samples per span between
// breaks, or a sample itself where it lies exactly on a line; sorted and distinct. `breaks`
// comes back unchanged when both lines are empty and non-periodic.
std::vector<double> crossings(const Piece& piece, std::vector<double> breaks, const std::array<Breaks, 2>& lines);

// The least u among nine evenly spaced samples of every piece (both ends included, the
// `reversed` flag disregarded), NaN samples skipped; +∞ for no pieces. A piece without a curve
// is a broken invariant.
double reference_abscissa(std::span<const Piece> pieces);

namespace integral {

using Rule = std::array<GaussNode, 16>;

// An integrand gives one number or a fixed array of them. Every step below works lane by lane,
// each lane taking exactly the operations, in the same order, that a single number would, so
// integrating several integrands in one pass gives each the bits of its own pass.
template <class T>
inline constexpr std::size_t kLanes = 1;
template <std::size_t N>
inline constexpr std::size_t kLanes<std::array<double, N>> = N;

inline double& lane(double& x, std::size_t) { return x; }
inline double lane(const double& x, std::size_t) { return x; }
template <std::size_t N>
double& lane(std::array<double, N>& x, std::size_t i) { return x[i]; }
template <std::size_t N>
double lane(const std::array<double, N>& x, std::size_t i) { return x[i]; }

template <class F>
using Value = std::remove_cvref_t<std::invoke_result_t<F&, double, double>>;

// sum += value, lane by lane.
template <class T>
void add(T& sum, const T& value) {
    for (std::size_t i = 0; i < kLanes<T>; ++i) lane(sum, i) += lane(value, i);
}

// ((q − p)/2)·Σ w·f(x·(q − p)/2 + (p + q)/2, v) over the rule's nodes in order.
template <class F>
Value<F> panel(const Rule& rule, double p, double q, double v, F& f) {
    using T = Value<F>;
    const double half = (q - p) / 2, mid = (p + q) / 2;
    T sum{};
    for (const GaussNode& n : rule) {
        const T value = f(n.x * half + mid, v);
        for (std::size_t i = 0; i < kLanes<T>; ++i) lane(sum, i) += n.w * lane(value, i);
    }
    for (std::size_t i = 0; i < kLanes<T>; ++i) lane(sum, i) = half * lane(sum, i);
    return sum;
}

// ∫ f(s, v) ds from lo to hi, in panels between the inner breaks, or in 256 equal panels when
// the breaks cannot be listed. `scratch` is reused from node to node.
template <class F>
Value<F> inner(const Rule& rule, const Breaks& breaks, double lo, double hi, double v, F& f,
               std::vector<double>& scratch) {
    Value<F> total{};
    if (breaks.inside(lo, hi, scratch)) {
        double p = lo;
        for (double b : scratch) {
            add(total, panel(rule, p, b, v, f));
            p = b;
        }
        add(total, panel(rule, p, hi, v, f));
        return total;
    }
    const double o = (hi - lo) / 256;
    for (int i = 0; i < 256; ++i) {
        const double s = i * o + lo;
        add(total, panel(rule, s, o + s, v, f));
    }
    return total;
}

// ∫ F(u, v) dv along the piece's curve over [a, b], F the inner integral from u0.
template <class F>
Value<F> arc(const Rule& rule, const Curve2& curve, double a, double b, double u0, const Breaks& breaks, F& f,
             std::vector<double>& scratch) {
    using T = Value<F>;
    const double half = (b - a) / 2, mid = (a + b) / 2;
    T c{};
    for (const GaussNode& n : rule) {
        const Curve2Eval e = curve.eval(n.x * half + mid);
        const double u = e.point.x;
        double lo = u0, hi = u0;
        if (!std::isnan(u)) {
            lo = std::min(u0, u);
            hi = std::max(u0, u);
        }
        // Where the piece does not move in v, or the row has no width (w is then +0) and v moves
        // finitely, the node adds (±w)·(±0) or ±0·y′: nothing at all when w is finite, as the sum
        // starts at +0 and so is never −0. An integrand that can vouch for that row spares its
        // inner integral.
        if constexpr (requires { f.finite_row(lo, hi, e.point.y); })
            if ((e.d1.y == 0 || (lo == hi && std::isfinite(e.d1.y))) && f.finite_row(lo, hi, e.point.y)) continue;
        const T value = inner(rule, breaks, lo, hi, e.point.y, f, scratch);
        for (std::size_t i = 0; i < kLanes<T>; ++i) {
            const double w = lane(value, i);
            lane(c, i) += n.w * ((u >= u0 ? w : -w) * e.d1.y);
        }
    }
    for (std::size_t i = 0; i < kLanes<T>; ++i) lane(c, i) = half * lane(c, i);
    return c;
}

}  // namespace integral

// ∬ f(u, v) du dv over the region the pieces bound (counter-clockwise outer boundary, holes
// clockwise), by Green's theorem: the loop integral of F dv with F(u, v) = ∫ f(s, v) ds from the
// reference abscissa, both by 16-point Gauss-Legendre, the pieces split at their breaks and
// grid-line crossings and the inner integrals at the grid's inner breaks. `f(u, v)` returns a
// double, or a `std::array` of them to integrate several functions in one pass, and must be
// defined over the pieces' bounding box, not only inside the region. 0 when there is no finite
// reference abscissa (no pieces among them); a NaN on the way comes out as NaN, so callers that
// report a measure must check the result. An `f` with `finite_row(lo, hi, v)` true only where
// its inner integral from lo to hi at v is certainly finite lets the nodes where a piece runs
// along u, and those on the reference abscissa, skip that integral, with the same bits.
template <class F>
integral::Value<F> region_integral(std::span<const Piece> pieces, const Grid& grid, F&& f) {
    using T = integral::Value<F>;
    const integral::Rule& rule = gauss_rule();
    const double u0 = reference_abscissa(pieces);
    if (!std::isfinite(u0)) return T{};
    std::vector<double> scratch;
    T total{};
    for (const Piece& piece : pieces) {
        const std::vector<double> cuts = crossings(piece, breaks_of(piece), grid.lines);
        T sum{};
        double a = piece.t0;
        for (double c : cuts) {
            integral::add(sum, integral::arc(rule, *piece.curve, a, c, u0, grid.inner, f, scratch));
            a = c;
        }
        integral::add(sum, integral::arc(rule, *piece.curve, a, piece.t1, u0, grid.inner, f, scratch));
        for (std::size_t i = 0; i < integral::kLanes<T>; ++i)
            integral::lane(total, i) += piece.reversed ? -integral::lane(sum, i) : integral::lane(sum, i);
    }
    return total;
}

}  // namespace norve::geom::region
