/*
 * Fits a spline with unit weights to a sampled function by least squares, refining until the
 * measured deviation is small enough. After validation, the loop starts from four equal spans; a
 * pass turns the breakpoints into knots, samples the function, and solves the normal equations
 * held in an Envelope. The result is then measured at the samples and halfway between them, and
 * the spans that deviate too much are halved for the next pass. Open fits pin the two end points,
 * while closed fits wrap their control points around. The meter is ticked before each sample and
 * each measurement, so a stop ends the fit with an error and no spline.
 */
#include "geom/nurbs/fit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/fault.h"
#include "platform/number_text.h"

namespace norve::geom::nurbs {

using platform::plain;

namespace {

// Upper limit on spans in a pass. A refinement that would exceed it ends the fit as Diverged; one
// that reaches exactly 4096 still runs.
constexpr std::size_t kMaxSpans = 4096;

template <class Point>
bool finite(const Point& p) {
    return p.is_finite();
}

FitError degenerate_fit(std::string text) { return FitError::Degenerate{std::move(text)}; }

// The span i with b_i <= x < b_(i+1); the last span for x >= b_(m-1).
std::size_t span_containing(std::span<const double> b, double x) {
    const std::size_t m = b.size() - 1;
    // The search leaves out the last breakpoint, so the end of the range falls in the last span.
    // With b = {0,1,2,3,4}, x = 2 gives span 2 and x = 4 gives span 3; an x below b[0] gives span
    // 0.
    const auto above = std::upper_bound(b.begin(), b.end() - 1, x);
    const std::size_t i = above == b.begin() ? 0 : static_cast<std::size_t>(above - b.begin()) - 1;
    return std::min(i, m - 1);
}

template <int D>
using Points = std::vector<SplinePoint<D>>;

// The curve's points by parameter, each asked of the curve once: a pass keeps the spans the one
// before it did not halve, and with them the parameters inside them.
template <int D>
class KnownPoints {
public:
    explicit KnownPoints(PointFunction<D> point) : point_(point) {}

    SplinePoint<D> operator()(double t) {
        // Keyed by the bit pattern, so a lookup hits when the parameter is recomputed identically,
        // as happens for spans that keep both breakpoints. 0.0 and −0.0 are separate keys.
        const auto [at, fresh] = known_.try_emplace(std::bit_cast<std::uint64_t>(t));
        if (fresh) at->second = point_(t);
        return at->second;
    }

private:
    PointFunction<D> point_;
    std::unordered_map<std::uint64_t, SplinePoint<D>> known_;
};

// Least squares with the first and last control points fixed to the end samples, so the curve
// meets them exactly and n − 2 points remain unknown. With 4 spans and degree 3 there are 7
// control points, 5 of them unknown, against 33 samples.
template <int D>
std::expected<Spline<D>, FitError> open_pass(std::span<const double> b, std::size_t p, PointFunction<D> point,
                                             math::Meter& meter) {
    const std::size_t m = b.size() - 1, n = m + p;
    std::vector<double> knots = clamped_knots(b, p);
    const std::vector<double> params = sample_parameters(b, p);
    auto samples = sample_data<D>(params, point, meter);
    if (!samples) return std::unexpected(samples.error());
    const Points<D>& x = *samples;
    const SplinePoint<D> first = x.front(), last = x.back();
    // Two basis functions share a span only if their indices differ by at most p, so the matrix is
    // banded with that width.
    Envelope a = Envelope::banded(p, n - 2);
    Points<D> rhs(n - 2);
    // The end samples are skipped because the clamped curve already equals them there.
    for (std::size_t k = 1; k + 1 < x.size(); ++k) {
        const double t = params[k];
        const std::size_t s = basis::find_span(p, knots, n, t);
        const basis::Row values = basis::values(p, knots, s, t);
        SplinePoint<D> r = x[k];
        for (std::size_t j = 0; j <= p; ++j) {
            const std::size_t c = s - p + j;
            // The fixed end points contribute known amounts, which move to the right-hand side
            // before the unknowns are accumulated.
            if (c == 0) r = r - values[j] * first;
            if (c == n - 1) r = r - values[j] * last;
        }
        for (std::size_t j = 0; j <= p; ++j) {
            const std::size_t c = s - p + j;
            if (c == 0 || c == n - 1) continue;
            rhs[c - 1] = rhs[c - 1] + values[j] * r;
            for (std::size_t l = j; l <= p; ++l) {
                const std::size_t c2 = s - p + l;
                if (c2 == 0 || c2 == n - 1) continue;
                // Starting l at j visits each pair of functions once and fills the lower triangle
                // alone. The −1 shifts past the fixed first control point.
                a.add(std::max(c, c2) - 1, std::min(c, c2) - 1, values[l] * values[j]);
            }
        }
    }
    auto solution = a.solve<SplinePoint<D>>(rhs);
    if (!solution) return std::unexpected(degenerate_fit("the normal equations are singular"));
    Points<D> q;
    q.reserve(n);
    q.push_back(first);
    q.insert(q.end(), solution->begin(), solution->end());
    q.push_back(last);
    // Equal weights make the spline polynomial, which keeps the fit linear in its control points.
    auto spline = Spline<D>::make(p, std::move(knots), std::move(q), std::vector<double>(n, 1.0));
    if (!spline) return std::unexpected(degenerate_fit(spline.error()));
    return std::move(*spline);
}

// Least squares on a periodic knot vector: of the n = m + p control points only m are free, and
// the rest repeat them. No sample is met exactly, the start included.
std::expected<Spline<3>, FitError> closed_pass(std::span<const double> b, std::size_t p, PointFunction<3> point,
                                               math::Meter& meter) {
    const std::size_t m = b.size() - 1, n = m + p;
    std::vector<double> knots = periodic_knots(b, p);
    std::vector<double> params = sample_parameters(b, p);
    params.pop_back();  // t1 is t0 again on a closed curve
    auto samples = sample_data<3>(params, point, meter);
    if (!samples) return std::unexpected(samples.error());
    const Points<3>& x = *samples;

    // Each row begins at its diagonal and is then widened to the left, so no row can start beyond
    // its diagonal.
    std::vector<std::size_t> start(m);
    for (std::size_t i = 0; i < m; ++i) start[i] = i;
    // The p + 1 functions of a span all couple with one another, and near the seam their indices
    // wrap. With m = 8 and p = 3, span 6 touches points 6, 7, 0 and 1, so rows 6 and 7 must reach
    // back to column 0, while row 4 starts at column 1.
    for (std::size_t s = 0; s < m; ++s)
        for (std::size_t i = 0; i <= p; ++i) {
            const std::size_t row = (s + i) % m;
            for (std::size_t j = 0; j <= p; ++j) start[row] = std::min(start[row], (s + j) % m);
        }
    Envelope a = Envelope::make(std::move(start));
    Points<3> rhs(m);
    // Basis functions wrapping onto the same free point add their values (when m <= p).
    std::vector<std::size_t> free(p + 1);
    std::vector<double> value(p + 1);
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double t = params[k];
        const std::size_t s = basis::find_span(p, knots, n, t);
        const basis::Row values = basis::values(p, knots, s, t);
        std::size_t count = 0;
        for (std::size_t j = 0; j <= p; ++j) {
            const std::size_t c = (s - p + j) % m;
            std::size_t at = 0;
            while (at < count && free[at] != c) ++at;
            // With m = 4 and p = 5, the first and fifth functions fall on the same free point.
            // Their values must be summed before the products are formed, since the diagonal needs
            // (v1 + v2)², not v1² + v2².
            if (at == count) {
                free[count] = c;
                value[count] = values[j];
                ++count;
            } else {
                value[at] += values[j];
            }
        }
        for (std::size_t e = 0; e < count; ++e) {
            const std::size_t c = free[e];
            rhs[c] = rhs[c] + value[e] * x[k];
            // Both orders of a pair come up here; the test keeps the one in the lower triangle,
            // which is all the envelope stores.
            for (std::size_t f = 0; f < count; ++f)
                if (free[f] <= c) a.add(c, free[f], value[f] * value[e]);
        }
    }
    auto solution = a.solve<platform::Vec3>(rhs);
    if (!solution) return std::unexpected(degenerate_fit("the periodic normal equations are singular"));
    Points<3> control(n);
    // The modulo repeats the free points from the first on, more than once round when p exceeds m.
    for (std::size_t i = 0; i < n; ++i) control[i] = (*solution)[i % m];
    auto spline = Spline<3>::make(p, std::move(knots), std::move(control), std::vector<double>(n, 1.0));
    if (!spline) return std::unexpected(degenerate_fit(spline.error()));
    // The shifted knots are rounded sums, so their periodicity is confirmed on the finished
    // spline; one that does not wrap is refused instead of being returned as a closed fit.
    if (!spline->periodic()) return std::unexpected(degenerate_fit("the periodic knots do not wrap to rounding"));
    return std::move(*spline);
}

// What a pass measured: the spans to bisect and the largest deviation seen.
struct Marks {
    // One flag per span between neighbouring breakpoints.
    std::vector<bool> spans;
    // Covers all checked parameters of the pass, in marked spans or not, and is what a Diverged
    // error reports.
    double largest = 0.0;
};

// Checks the spline at each sample and halfway between neighbouring samples, where the
// least-squares system had no data and the curve may swing away. Every check runs even after a
// span is marked, so one pass finds all spans to halve.
template <int D>
std::expected<Marks, FitError> measure(const Spline<D>& spline, std::span<const double> b,
                                       std::span<const double> params, DeviationFunction<D> deviation,
                                       bool closed, math::Meter& meter, double tol) {
    const std::size_t m = b.size() - 1;
    // Spans are held to half the tolerance, which leaves the other half for deviation between the
    // checked parameters.
    const double half_tol = 0.5 * tol;
    Marks marks{std::vector<bool>(m, false), 0.0};
    auto check = [&](double x) -> std::expected<double, FitError> {
        if (auto tick = meter.tick(); !tick) return std::unexpected(FitError(tick.error()));
        const double d = deviation(x, spline.point(x));
        // A NaN would compare false against the limit and pass as a good fit, so it has to be
        // caught before the comparisons.
        if (!std::isfinite(d)) return std::unexpected(FitError(FitError::NonFinite{x}));
        if (d > marks.largest) marks.largest = d;
        return d;
    };
    auto mark = [&](double x) {
        const std::size_t i = span_containing(b, x);
        marks.spans[i] = true;
        // A breakpoint belongs to the spans on both sides.
        if (x == b[i]) {
            // At b[2] both span 2 and span 1 are marked. On a closed curve the start also borders
            // the last span, so b[0] marks span m − 1.
            if (i > 0) marks.spans[i - 1] = true;
            else if (closed) marks.spans[m - 1] = true;
        }
    };
    for (std::size_t k = 0; k + 1 < params.size(); ++k) {
        const double lo = params[k], mid = (params[k] + params[k + 1]) * 0.5;
        for (double x : {lo, mid}) {
            auto d = check(x);
            if (!d) return std::unexpected(d.error());
            if (*d > half_tol) mark(x);
        }
    }
    // The loop above stops short of the final parameter, so the end is checked here. On a closed
    // curve it is also the start, hence the first span is marked with the last.
    const double t1 = b[m];
    auto d = check(t1);
    if (!d) return std::unexpected(d.error());
    if (*d > half_tol) {
        marks.spans[m - 1] = true;
        if (closed) marks.spans[0] = true;
    }
    return marks;
}

// Repeats solve and measure until no span is marked. Errors from either step end the loop at once,
// and the spline returned is the one just measured.
template <int D, class Pass>
std::expected<Spline<D>, FitError> fit_loop(std::size_t degree, DeviationFunction<D> deviation, bool closed,
                                            math::Meter& meter, double t0, double t1, double tol, Pass&& pass) {
    std::vector<double> b(5);
    // The blend yields t0 and t1 exactly at its ends, which adding multiples of a step would not
    // guarantee. The range [0, 8] gives {0, 2, 4, 6, 8}.
    for (int i = 0; i <= 4; ++i) b[i] = (i * 0.25) * t1 + (1 - i * 0.25) * t0;
    while (true) {
        auto spline = pass(b);
        if (!spline) return std::unexpected(spline.error());
        // Built from the same breakpoints as the pass used, so the checks fall on the very
        // parameters that were fitted and on their midpoints.
        const std::vector<double> params = sample_parameters(b, degree);
        auto marks = measure<D>(*spline, b, params, deviation, closed, meter, tol);
        if (!marks) return std::unexpected(marks.error());
        const std::size_t m = b.size() - 1;
        const auto marked = static_cast<std::size_t>(std::count(marks->spans.begin(), marks->spans.end(), true));
        if (marked == 0) return spline;
        // With 3000 spans and 1200 marked, the next pass would need 4200, so the fit stops here
        // and reports the 3000 it reached.
        if (m + marked > kMaxSpans) return std::unexpected(FitError(FitError::Diverged{marks->largest, m}));
        std::vector<double> next;
        next.reserve(m + marked + 1);
        // Old breakpoints are copied unchanged and midpoints inserted in order, so the list stays
        // ascending. {0, 2, 4, 6, 8} with span 1 marked becomes {0, 2, 3, 4, 6, 8}.
        for (std::size_t i = 0; i < m; ++i) {
            next.push_back(b[i]);
            if (marks->spans[i]) next.push_back((b[i] + b[i + 1]) * 0.5);
        }
        next.push_back(t1);
        b = std::move(next);
    }
}

// Returns the first objection found, or nothing when the arguments are usable. The later steps
// rely on it for a finite range with t0 < t1 and a positive tolerance.
std::optional<FitError> validate(std::size_t degree, double t0, double t1, double tol) {
    if (degree < 1 || degree > kMaxDegree)
        return degenerate_fit("degree " + std::to_string(degree) + " is not in 1..=" + std::to_string(kMaxDegree));
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t0 < t1))
        return degenerate_fit("range [" + plain(t0) + ", " + plain(t1) + "] is not a bounded interval of positive length");
    if (!std::isfinite(tol) || !(tol > 0.0)) return FitError(FitError::InvalidTolerance{tol});
    return std::nullopt;
}

}  // namespace

std::vector<double> sample_parameters(std::span<const double> breakpoints, std::size_t degree) {
    // Each span gets its start and 2p + 1 evenly spaced inner parameters, well above the number of
    // control points, so the least-squares system is overdetermined. Four spans at degree 3 give 4
    // · 8 + 1 = 33 parameters.
    const std::size_t inside = 2 * degree + 1;
    const double parts = static_cast<double>(2 * degree + 2);
    std::vector<double> out;
    if (breakpoints.empty()) return out;
    out.reserve((breakpoints.size() - 1) * (inside + 1) + 1);
    for (std::size_t i = 0; i + 1 < breakpoints.size(); ++i) {
        const double lo = breakpoints[i], width = breakpoints[i + 1] - lo;
        out.push_back(lo);
        for (std::size_t j = 1; j <= inside; ++j) out.push_back(static_cast<double>(j) * width / parts + lo);
    }
    out.push_back(breakpoints.back());
    return out;
}

template <int D>
std::expected<std::vector<SplinePoint<D>>, FitError> sample_data(std::span<const double> parameters,
                                                                 PointFunction<D> point, math::Meter& meter) {
    std::vector<SplinePoint<D>> out;
    out.reserve(parameters.size());
    for (double t : parameters) {
        if (auto tick = meter.tick(); !tick) return std::unexpected(FitError(tick.error()));
        out.push_back(point(t));
    }
    // Values are examined after all sampling is done, so a meter stop takes precedence over a
    // non-finite point. The error names the first bad parameter.
    for (std::size_t k = 0; k < out.size(); ++k)
        if (!finite(out[k])) return std::unexpected(FitError(FitError::NonFinite{parameters[k]}));
    return out;
}

template std::expected<std::vector<SplinePoint<2>>, FitError> sample_data<2>(std::span<const double>,
                                                                             PointFunction<2>, math::Meter&);
template std::expected<std::vector<SplinePoint<3>>, FitError> sample_data<3>(std::span<const double>,
                                                                             PointFunction<3>, math::Meter&);

// Needs at least two breakpoints. {0, 1, 2} at degree 2 becomes {0,0,0,1,2,2,2}, whose single
// inner knots leave the curve as smooth as its degree allows.
std::vector<double> clamped_knots(std::span<const double> breakpoints, std::size_t degree) {
    std::vector<double> k;
    k.reserve(breakpoints.size() + 2 * degree + 1);
    k.insert(k.end(), degree + 1, breakpoints.front());
    k.insert(k.end(), breakpoints.begin() + 1, breakpoints.end() - 1);
    k.insert(k.end(), degree + 1, breakpoints.back());
    return k;
}

// Extends the breakpoints by p knots on both sides, each a breakpoint shifted by whole periods.
// Those inside the range are copied as they are, the end breakpoint included.
std::vector<double> periodic_knots(std::span<const double> breakpoints, std::size_t degree) {
    const auto m = static_cast<std::ptrdiff_t>(breakpoints.size()) - 1;
    const auto p = static_cast<std::ptrdiff_t>(degree);
    const double period = breakpoints[m] - breakpoints[0];
    std::vector<double> k;
    k.reserve(static_cast<std::size_t>(m + 2 * p + 1));
    for (std::ptrdiff_t i = 0; i <= m + 2 * p; ++i) {
        const std::ptrdiff_t c = i - p;
        if (c >= 0 && c <= m) {
            k.push_back(breakpoints[c]);
            continue;
        }
        // Integer division truncates toward zero, so a negative remainder is corrected to a floor
        // division. With b = {0,2,4,6,8}, c = −1 becomes r = 3, e = −1 and the knot −8 + 6 = −2,
        // while c = 5 gives 8 + 2 = 10.
        std::ptrdiff_t e = c / m, r = c % m;
        if (r < 0) {
            r += m;
            --e;
        }
        k.push_back(static_cast<double>(e) * period + breakpoints[r]);
    }
    return k;
}

Envelope::Envelope(std::vector<std::size_t> start) : start_(std::move(start)), rows_(start_.size()) {
    for (std::size_t i = 0; i < start_.size(); ++i) {
        // A row starting past its diagonal would have no place for the pivot, and the unsigned
        // length below could wrap around.
        if (start_[i] > i) throw InternalFault("kernel bug: envelope row " + std::to_string(i) + " starts at column " +
                                               std::to_string(start_[i]));
        rows_[i].assign(i - start_[i] + 1, 0.0);
    }
}

// For p = 2 and n = 5 the rows start at columns 0, 0, 0, 1, 2.
Envelope Envelope::banded(std::size_t p, std::size_t n) {
    std::vector<std::size_t> start(n);
    for (std::size_t i = 0; i < n; ++i) start[i] = i > p ? i - p : 0;
    return Envelope(std::move(start));
}

Envelope Envelope::make(std::vector<std::size_t> start) { return Envelope(std::move(start)); }

void Envelope::outside(std::size_t row, std::size_t column) {
    throw InternalFault("kernel bug: envelope entry (" + std::to_string(row) + ", " + std::to_string(column) +
                        ") outside the envelope");
}

// Factors the symmetric matrix as L Lᵀ by Cholesky and then solves two triangular systems. L has
// no entries left of a row's start, so it fits the same storage. The work is done on a copy, which
// leaves the envelope's own rows intact.
template <class Point>
std::optional<std::vector<Point>> Envelope::solve(std::span<const Point> rhs) const {
    const std::size_t n = order();
    if (rhs.size() != n)
        throw InternalFault("kernel bug: envelope of order " + std::to_string(n) + " given " +
                            std::to_string(rhs.size()) + " right-hand sides");
    std::vector<std::vector<double>> l = rows_;
    const auto entry = [&](std::size_t i, std::size_t k) -> double& { return l[i][k - start_[i]]; };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = start_[i]; k <= i; ++k) {
            double sum = 0.0;
            // Left of either row's start one factor is zero, so the sum begins at the later of the
            // two.
            for (std::size_t q = std::max(start_[i], start_[k]); q < k; ++q) sum += entry(i, q) * entry(k, q);
            const double s = entry(i, k) - sum;
            if (k < i) {
                entry(i, k) = s / entry(k, k);
            } else {
                // Written as a negation so that a NaN pivot is refused along with zero and
                // negative ones. Any of them means the matrix is not numerically positive
                // definite.
                if (!(s > 0.0)) return std::nullopt;
                entry(i, i) = std::sqrt(s);
            }
        }
    std::vector<Point> y(n);
    // Forward substitution for L y = rhs; a row needs just the earlier results inside its
    // envelope.
    for (std::size_t i = 0; i < n; ++i) {
        Point sum{};
        for (std::size_t q = start_[i]; q < i; ++q) sum = sum + entry(i, q) * y[q];
        y[i] = (rhs[i] - sum) / entry(i, i);
    }
    std::vector<Point> x(n);
    // Back substitution for Lᵀ x = y. The decrement inside the condition visits n − 1 down to 0
    // without an unsigned index passing below zero.
    for (std::size_t i = n; i-- > 0;) {
        Point sum{};
        // Column i of L is read across the later rows, and a row that starts after column i has no
        // entry there to read.
        for (std::size_t j = i + 1; j < n; ++j)
            if (start_[j] <= i) sum = sum + entry(j, i) * x[j];
        x[i] = (y[i] - sum) / entry(i, i);
    }
    return x;
}

template std::optional<std::vector<platform::Vec2>> Envelope::solve(std::span<const platform::Vec2>) const;
template std::optional<std::vector<platform::Vec3>> Envelope::solve(std::span<const platform::Vec3>) const;

std::expected<Spline<3>, FitError> fit(PointFunction<3> point, std::size_t degree, DeviationFunction<3> deviation,
                                       bool closed, math::Meter& meter, double t0, double t1, double tolerance) {
    if (auto e = validate(degree, t0, t1, tolerance)) return std::unexpected(*e);
    if (closed) {
        const platform::Vec3 start = point(t0);
        if (!start.is_finite()) return std::unexpected(FitError(FitError::NonFinite{t0}));
        // Measures the start point against the curve's end. A periodic spline has one value for
        // both, so a gap above the limit that measure applies is refused before any refinement is
        // spent on it.
        const double d = deviation(t1, start);
        if (!std::isfinite(d)) return std::unexpected(FitError(FitError::NonFinite{t1}));
        if (d > 0.5 * tolerance)
            return std::unexpected(degenerate_fit("the curve does not close: its start deviates by " + plain(d) +
                                              " from its end, above the fit's 0.5 of the tolerance " +
                                              plain(tolerance)));
        return fit_loop<3>(degree, deviation, true, meter, t0, t1, tolerance,
                           [&](std::span<const double> b) { return closed_pass(b, degree, point, meter); });
    }
    return fit_loop<3>(degree, deviation, false, meter, t0, t1, tolerance,
                       [&](std::span<const double> b) { return open_pass<3>(b, degree, point, meter); });
}

std::expected<Spline<2>, FitError> fit(PointFunction<2> point, std::size_t degree, DeviationFunction<2> deviation,
                                       math::Meter& meter, double t0, double t1, double tolerance) {
    if (auto e = validate(degree, t0, t1, tolerance)) return std::unexpected(*e);
    // Lives outside the pass so that points survive from one refinement to the next. The meter
    // still ticks for a remembered point, because sample_data ticks before asking for it.
    KnownPoints<2> known(point);
    return fit_loop<2>(degree, deviation, false, meter, t0, t1, tolerance,
                       [&](std::span<const double> b) { return open_pass<2>(b, degree, known, meter); });
}

}  // namespace norve::geom::nurbs
