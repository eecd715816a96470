// geom/nurbs/spline.h
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "geom/nurbs/basis.h"
#include "math/precision.h"
#include "platform/fault.h"
#include "platform/vec.h"

namespace norve::geom::nurbs {

template <int D>
using SplinePoint = std::conditional_t<D == 2, platform::Vec2, platform::Vec3>;

// A homogeneous control point (w·x, w·y, w·z, w), as the Bezier spans of curves hold them.
using Homogeneous = std::array<double, 4>;

// The weighted point sum A = Σ N·w·P with its first two derivatives, then the weight sum
// w = Σ N·w with its first two derivatives, on one span at one parameter.
template <int D>
struct HomogeneousJet {
    SplinePoint<D> a, da, dda;
    double w = 0.0, dw = 0.0, ddw = 0.0;
};

// A point of a curve with its first and second derivatives with respect to the parameter.
template <int D>
struct SplineEval {
    SplinePoint<D> point, d1, d2;
};

// One polynomial piece of a spline in space as a rational Bezier curve: its p + 1 control points
// in homogeneous form (x·w, y·w, z·w, w) from start to end, and its parameter range.
struct BezierSpan {
    std::vector<std::array<double, 4>> points;
    std::array<double, 2> range{};
};

// What the period rule found: whether the knots and control points repeat, and the candidate
// period knots[n] − knots[p] (meaningful only when `periodic`).
struct PeriodCheck {
    bool periodic = false;
    double period = 0.0;
};

// The period rule shared by splines and surface directions: the knots repeat with shift n − p
// (within 2^-49 of the largest knot) and `same(j, n − p + j)` holds for j < p. `same` is asked
// only when the knots repeat. `knots` must hold count + degree + 1 entries.
template <class Same>
PeriodCheck detect_period(std::size_t degree, std::span<const double> knots, std::size_t count,
                          Same&& same);

// The rational B-spline of one parameter over control points of dimension D (2 or 3). Exists only
// valid (built by `make`) and never changes; refinements return new splines.
template <int D>
class Spline {
public:
    using Point = SplinePoint<D>;

    // Validates the knots, the weight count, finite points and finite positive weights, in this
    // order, and detects the period; a refusal is its sentence.
    static std::expected<Spline, std::string> make(std::size_t degree, std::vector<double> knots,
                                                   std::vector<Point> control_points,
                                                   std::vector<double> weights);

    std::size_t degree() const { return degree_; }
    const std::vector<double>& knots() const { return knots_; }
    const std::vector<Point>& control_points() const { return points_; }
    const std::vector<double>& weights() const { return weights_; }
    std::optional<double> period() const { return period_; }
    bool periodic() const { return period_.has_value(); }
    // The number n of control points.
    std::size_t count() const { return points_.size(); }
    // The domain [knots[p], knots[n]].
    double domain_start() const { return knots_[degree_]; }
    double domain_end() const { return knots_[points_.size()]; }

    // A parameter of a periodic spline mapped into [knots[p], knots[n]) (NaN for a non-finite
    // one); other splines return t unchanged.
    double wrap(double t) const;
    // The knot span of t by the shared span lookup (no wrap).
    std::size_t span_of(double t) const { return basis::find_span(degree_, knots_, points_.size(), t); }

    // The point and its first two derivatives at t, wrapped first when periodic. Never fails.
    SplineEval<D> eval(double t) const;
    // `eval(t).point` and `eval(t).d1`, bit for bit, without the derivatives they do not need.
    Point point(double t) const;
    Point first_derivative(double t) const;
    // The homogeneous jet of span `span` (degree .. count − 1) at t, with no wrap and no lookup.
    HomogeneousJet<D> homogeneous_on(std::size_t span, double t) const;

    // The same spline with every control point replaced by its image: knots, weights, degree and
    // period are kept and nothing is validated again. `image` must map finite points to finite
    // points (rigid motions, reflections, translations do).
    template <class Image>
    Spline with_points_mapped(Image&& image) const {
        Spline result = *this;
        for (Point& p : result.points_) p = image(p);
        return result;
    }

    // Refinement, for splines in space only.

    // u (wrapped when periodic) inserted r more times; the period is detected anew.
    std::expected<Spline, std::string> insert_knot(double u, std::size_t r) const
        requires(D == 3);
    // One rational Bezier piece per non-empty span of the domain, in parameter order.
    std::vector<BezierSpan> bezier_spans() const
        requires(D == 3);
    // The spline over exactly [a, b], clamped at both ends, never periodic.
    std::expected<Spline, std::string> segment(double a, double b) const
        requires(D == 3);

    // The distinct knot values strictly inside (lo, hi), knots of other periods of a periodic
    // spline included while the range spans at most two periods; strictly increasing.
    std::vector<double> breaks_within(double lo, double hi) const;
    // The parameter of the nearest point found: the nearest of 2p + 2 samples per non-empty span
    // (and the domain's end), or a strictly closer root of a Newton search around it. In the
    // domain, and in [k[p], k[n]) when periodic. Never fails (a NaN point yields k[p]).
    double project(Point point) const;

    friend bool operator==(const Spline&, const Spline&) = default;

private:
    Spline(std::size_t degree, std::vector<double> knots, std::vector<Point> points,
           std::vector<double> weights, std::optional<double> period)
        : degree_(degree), knots_(std::move(knots)), points_(std::move(points)),
          weights_(std::move(weights)), period_(period) {}

    // C, C′, C″ from a jet by the quotient rule.
    static SplineEval<D> quotient(const HomogeneousJet<D>& jet);
    // The jet of `homogeneous_on` with the derivatives above `orders` left 0.
    HomogeneousJet<D> jet_on(std::size_t span, double t, std::size_t orders) const;
    // Knot insertion of a parameter that is already in the domain (no wrap).
    std::expected<Spline, std::string> insert_unwrapped(double u, std::size_t r) const
        requires(D == 3);
    std::size_t degree_;
    std::vector<double> knots_;
    std::vector<Point> points_;
    std::vector<double> weights_;
    std::optional<double> period_;
};

template <class Same>
PeriodCheck detect_period(std::size_t degree, std::span<const double> knots, std::size_t count,
                          Same&& same) {
    const std::size_t p = degree;
    const std::size_t n = count;
    if (knots.size() != n + p + 1 || n < p + 1)
        throw InternalFault("period rule on " + std::to_string(knots.size()) + " knots for degree " +
                            std::to_string(p) + " and " + std::to_string(n) + " control points");
    PeriodCheck check;
    check.period = knots[n] - knots[p];
    double largest = 0.0;
    for (double k : knots) largest = std::max(largest, std::abs(k));
    const double tolerance = math::kRelativeZero * largest;
    for (std::size_t j = 0; j <= 2 * p; ++j)
        if (!(std::abs((knots[n - p + j] - knots[j]) - check.period) <= tolerance)) return check;
    for (std::size_t j = 0; j < p; ++j)
        if (!same(j, n - p + j)) return check;
    check.periodic = true;
    return check;
}

extern template class Spline<2>;
extern template class Spline<3>;

}  // namespace norve::geom::nurbs
