// geom/nurbs/fit.h
#pragma once
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "geom/fit_error.h"
#include "geom/nurbs/spline.h"
#include "math/control.h"

namespace norve::geom::nurbs {

// A borrowed callable, valid for the call it is passed to: the fit calls back into its caller's
// point and deviation functions without a template per caller and without allocating.
template <class Signature>
class Callback;

template <class R, class... Args>
class Callback<R(Args...)> {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> && std::is_invocable_r_v<R, F&, Args...>)
    Callback(F&& f)  // NOLINT: implicit so that a lambda can be passed as it is
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(args...);
          }) {}

    R operator()(Args... args) const { return call_(object_, args...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};

// The point of the curve at t, possibly non-finite.
template <int D>
using PointFunction = Callback<SplinePoint<D>(double)>;
// How far a candidate point lies from the true curve near t; non-negative.
template <int D>
using DeviationFunction = Callback<double(double, SplinePoint<D>)>;

// A non-rational B-spline of the given degree within `tolerance` of the curve on [t0, t1]: least
// squares on dense samples, bisecting every span whose deviation exceeds half the tolerance, up to
// 4096 spans. Closed: periodic knots and control points (the curve's end must meet its start).
// The meter is ticked before every point sampled and every deviation measured.
std::expected<Spline<3>, FitError> fit(PointFunction<3> point, std::size_t degree, DeviationFunction<3> deviation,
                                       bool closed, math::Meter& meter, double t0, double t1, double tolerance);
// The same in a parameter plane, always open.
std::expected<Spline<2>, FitError> fit(PointFunction<2> point, std::size_t degree, DeviationFunction<2> deviation,
                                       math::Meter& meter, double t0, double t1, double tolerance);

// The plane fit for two function objects of the caller.
template <class Point, class Deviation>
std::expected<Spline<2>, FitError> fit_curve2(Point&& point, std::size_t degree, Deviation&& deviation,
                                              math::Meter& meter, double t0, double t1, double tolerance) {
    return fit(PointFunction<2>(point), degree, DeviationFunction<2>(deviation), meter, t0, t1, tolerance);
}

// The breakpoints, then 2p + 1 equally spaced parameters inside every span, in increasing order.
std::vector<double> sample_parameters(std::span<const double> breakpoints, std::size_t degree);

// The points at the sample parameters, ticking the meter before each; the first non-finite point
// (after all were taken) fails with NonFinite at its parameter.
template <int D>
std::expected<std::vector<SplinePoint<D>>, FitError> sample_data(std::span<const double> parameters,
                                                                 PointFunction<D> point, math::Meter& meter);

// p + 1 copies of each end around the interior breakpoints.
std::vector<double> clamped_knots(std::span<const double> breakpoints, std::size_t degree);
// m + 2p + 1 knots continuing the breakpoints periodically beyond both ends.
std::vector<double> periodic_knots(std::span<const double> breakpoints, std::size_t degree);

// A symmetric positive-definite matrix in envelope storage, lower triangle only: row i keeps the
// columns start[i] .. i.
class Envelope {
public:
    // The envelope of a band of half-width p.
    static Envelope banded(std::size_t p, std::size_t n);
    // The zero matrix of the envelope; start[i] <= i for every row.
    static Envelope make(std::vector<std::size_t> start);

    std::size_t order() const { return start_.size(); }
    std::size_t start(std::size_t row) const { return start_[row]; }
    double at(std::size_t row, std::size_t column) const { return rows_[row][column - start_[row]]; }
    // Adds to the entry (row, column), column in start[row] .. row. Inline: a fit's normal
    // equations add millions of entries.
    void add(std::size_t row, std::size_t column, double value) {
        if (row >= start_.size() || column > row || column < start_[row]) outside(row, column);
        rows_[row][column - start_[row]] += value;
    }

    // Cholesky in the same envelope, on a copy; absent when a pivot is not positive. No pivoting,
    // shifting or regularisation.
    template <class Point>
    std::optional<std::vector<Point>> solve(std::span<const Point> rhs) const;

private:
    explicit Envelope(std::vector<std::size_t> start);
    [[noreturn, gnu::cold, gnu::noinline]] static void outside(std::size_t row, std::size_t column);
    std::vector<std::size_t> start_;
    std::vector<std::vector<double>> rows_;
};

}  // namespace norve::geom::nurbs
