/*
 * Builds, evaluates, refines and cuts rational B-splines in two and three dimensions. Construction
 * runs through make, which validates the arrays and looks for a period. Evaluation wraps the
 * parameter into the domain, finds its knot span, sums weighted basis functions into a homogeneous
 * jet and divides the weight out. Knot insertion and cutting work on bare arrays of knots, points
 * and weights and pass the finished arrays to make, so the period is decided afresh for each
 * result. These refinements, like the split into Bezier spans, are limited to three dimensions and
 * compute on four-component homogeneous points.
 */
#include "geom/nurbs/spline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/ieee.h"
#include "platform/number_text.h"

namespace norve::geom::nurbs {

using platform::plain;
using platform::Vec3;

namespace {

// What wrap returns for a non-finite parameter of a periodic spline.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Alpha weighs the first argument, the reverse of std::lerp: alpha = 1 gives a and alpha = 0 gives
// b.
Homogeneous lerp(double alpha, const Homogeneous& a, const Homogeneous& b) {
    // alpha·a + (1 − alpha)·b, coordinate by coordinate.
    return {alpha * a[0] + (1.0 - alpha) * b[0], alpha * a[1] + (1.0 - alpha) * b[1],
            alpha * a[2] + (1.0 - alpha) * b[2], alpha * a[3] + (1.0 - alpha) * b[3]};
}

// Multiplying the coordinates by the weight makes a rational curve polynomial in four coordinates,
// so refinement needs only linear blends. The point (2, 4, 6) with weight 0.5 becomes (1, 2, 3,
// 0.5); dividing by the last component undoes it.
Homogeneous homogeneous(Vec3 p, double w) { return {p.x * w, p.y * w, p.z * w, w}; }

using platform::total_less;

std::string knot_range_text(double a, double b) { return "[" + plain(a) + ", " + plain(b) + "]"; }

// A spline's arrays while it is being refined; only the finished result is validated.
struct Net {
    // The degree p is not stored and travels beside the net. The sizes must satisfy knots = points
    // + p + 1, with one weight per point.
    std::vector<double> knots;
    std::vector<Vec3> points;
    std::vector<double> weights;
};

// u inserted r times (Piegl and Tiller, A5.1). u lies in [knots[p], knots[n]) and its multiplicity
// plus r is at most p.
Net inserted(std::size_t p, const Net& net, double u, std::size_t r) {
    const std::vector<double>& k = net.knots;
    const std::size_t n = net.points.size();
    // The multiplicity is counted by exact equality, so a knot one rounding step away from u
    // counts as a different knot.
    const std::size_t s = static_cast<std::size_t>(std::count(k.begin(), k.end(), u));
    const std::size_t i = basis::find_span(p, k, n, u);
    // The indices are unsigned, so i < p would make i − p wrap round to a huge value below.
    if (r + s > p || i < p || k[i] > u)
        throw InternalFault("knot insertion of " + plain(u) + " " + std::to_string(r) + " times at span " +
                            std::to_string(i));
    // The equal knots end at index i, so i − s ≥ i − p + r and every index below is in range.
    Net out;
    out.knots.reserve(k.size() + r);
    // The new copies go directly after the knots not above u, which keeps the vector sorted.
    out.knots.insert(out.knots.end(), k.begin(), k.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    out.knots.insert(out.knots.end(), r, u);
    out.knots.insert(out.knots.end(), k.begin() + static_cast<std::ptrdiff_t>(i) + 1, k.end());

    auto pw = [&](std::size_t j) { return homogeneous(net.points[j], net.weights[j]); };
    std::vector<Homogeneous> q(n + r);
    // Points up to i − p lie before the change and keep their index; points from i − s on move up
    // by r. For degree 3, knots 0 0 0 0 1 1 1 1, u = 0.5 and r = 1, the span is i = 3: point 0
    // stays, point 3 becomes point 4, and slots 1 to 3 are computed.
    for (std::size_t j = 0; j + p <= i; ++j) q[j] = pw(j);
    for (std::size_t j = i - s; j < n; ++j) q[j + r] = pw(j);
    std::array<Homogeneous, kMaxDegree + 1> row{};
    for (std::size_t j = 0; j + s <= p; ++j) row[j] = pw(i - p + j);
    std::size_t last = i - p;
    for (std::size_t l = 1; l <= r; ++l) {
        last = i - p + l;
        // Ascending j lets the row be updated in place, as row[j + 1] still holds the previous
        // round's value. The lower knot has an index of at most i − s and so lies below u, while
        // the upper one lies above u; the denominator is therefore positive and alpha is between 0
        // and 1.
        for (std::size_t j = 0; j + l + s <= p; ++j) {
            const double alpha = (u - k[last + j]) / (k[i + 1 + j] - k[last + j]);
            row[j] = lerp(alpha, row[j + 1], row[j]);
        }
        // Each round shortens the row by one, and its two outer entries are final. When the row is
        // down to one entry in the last round, both lines write the same value to the same slot.
        q[last] = row[0];
        q[i + r - l - s] = row[p - l - s];
    }
    // The entries left between the two outer ones of the last round fill the remaining gap.
    for (std::size_t j = last + 1; j + s < i; ++j) q[j] = row[j - last];

    out.points.resize(q.size());
    out.weights.resize(q.size());
    for (std::size_t j = 0; j < q.size(); ++j) {
        // Blends of positive weights with alpha between 0 and 1 stay positive, so the division is
        // defined.
        out.weights[j] = q[j][3];
        out.points[j] = Vec3{q[j][0], q[j][1], q[j][2]} / q[j][3];
    }
    return out;
}

// The same net run backwards over the negated parameter (negation is exact).
Net reversed(Net net) {
    // Reversing alone would leave the knots descending; the negation makes them ascend again, as 0
    // 0 1 3 becomes −3 −1 0 0.
    std::reverse(net.knots.begin(), net.knots.end());
    for (double& v : net.knots) v = -v;
    std::reverse(net.points.begin(), net.points.end());
    std::reverse(net.weights.begin(), net.weights.end());
    return net;
}

// The net with the knot value u (inside the domain or at its end) raised to multiplicity p.
// Insertion works on the span starting at u, so an end u is inserted at the start of the
// reversed net.
Net clamped_at(std::size_t p, Net net, double u) {
    const std::size_t have = static_cast<std::size_t>(std::count(net.knots.begin(), net.knots.end(), u));
    if (have >= p) return net;
    // The knot at index points.size() is the end of the domain. Reversal moves it to index p, the
    // start of the reversed domain, and the second reversal restores the direction.
    if (u != net.knots[net.points.size()]) return inserted(p, net, u, p - have);
    return reversed(inserted(p, reversed(std::move(net)), -u, p - have));
}

}  // namespace

template <int D>
std::expected<Spline<D>, std::string> Spline<D>::make(std::size_t degree, std::vector<double> knots,
                                                      std::vector<Point> control_points,
                                                      std::vector<double> weights) {
    // This comes first because the later checks and the period search rely on a knot vector that
    // fits the point count.
    auto valid = basis::validate(degree, knots, control_points.size());
    if (!valid) return std::unexpected(std::move(valid).error());
    const std::size_t n = control_points.size();
    if (weights.size() != n)
        return std::unexpected(std::to_string(weights.size()) + " weights for " + std::to_string(n) +
                               " control points");
    for (std::size_t i = 0; i < n; ++i)
        if (!control_points[i].is_finite())
            return std::unexpected("control point " + std::to_string(i) + " is not finite");
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::isfinite(weights[i]) && weights[i] > 0.0))
            return std::unexpected("weight " + std::to_string(i) + " is " + plain(weights[i]) +
                                   ": weights are finite and positive");
    double largest_norm = 0.0;
    double largest_weight = 0.0;
    for (const Point& p : control_points) largest_norm = std::max(largest_norm, p.norm());
    for (double w : weights) largest_weight = std::max(largest_weight, w);
    // The tolerances scale with the largest point norm and weight, so the period test does not
    // depend on the model's units. If all points are at the origin the tolerance is zero, and
    // equal points still pass because the comparison is <=.
    const double point_tolerance = math::kRelativeZero * largest_norm;
    const double weight_tolerance = math::kRelativeZero * largest_weight;
    // The comparison captures the arrays by reference, so it has to run before they are moved into
    // the spline.
    const PeriodCheck check = detect_period(degree, knots, n, [&](std::size_t a, std::size_t b) {
        return (control_points[a] - control_points[b]).norm() <= point_tolerance &&
               std::abs(weights[a] - weights[b]) <= weight_tolerance;
    });
    std::optional<double> period;
    if (check.periodic) period = check.period;
    return Spline(degree, std::move(knots), std::move(control_points), std::move(weights), period);
}

template <int D>
double Spline<D>::wrap(double t) const {
    if (!period_) return t;
    if (!std::isfinite(t)) return kNaN;
    const double start = domain_start();
    const double period = *period_;
    // fmod keeps the sign of its first argument, hence the correction below. On a domain from 0 to
    // 4, t = 9 gives 1, while t = −1 gives −1 and then 3.
    double r = std::fmod(t - start, period);
    if (r < 0.0) r += std::abs(period);
    const double wrapped = start + r;
    // Adding the period to a tiny negative remainder can round up to the domain's end, which is
    // the same place as its start.
    return wrapped >= domain_end() ? start : wrapped;
}

template <int D>
HomogeneousJet<D> Spline<D>::jet_on(std::size_t span, double t, std::size_t orders) const {
    const std::size_t p = degree_;
    if (span < p || span >= points_.size())
        throw InternalFault("spline span " + std::to_string(span) + " outside " + std::to_string(p) +
                            ".." + std::to_string(points_.size() - 1));
    // Only p + 1 control points, span − p to span, act on a span. With orders 0 only a and w are
    // summed; with orders 1 the second derivatives keep their initial values.
    HomogeneousJet<D> jet;
    if (orders == 0) {
        const basis::Row values = basis::values(p, knots_, span, t);
        for (std::size_t j = 0; j <= p; ++j) {
            const std::size_t c = span - p + j;
            const double w = weights_[c];
            jet.a = jet.a + (values[j] * w) * points_[c];
            jet.w += values[j] * w;
        }
        return jet;
    }
    const basis::Table table = basis::derivatives(p, knots_, span, t, orders);
    for (std::size_t j = 0; j <= p; ++j) {
        const std::size_t c = span - p + j;
        const double w = weights_[c];
        const Point& point = points_[c];
        jet.a = jet.a + (table[0][j] * w) * point;
        jet.da = jet.da + (table[1][j] * w) * point;
        jet.w += table[0][j] * w;
        jet.dw += table[1][j] * w;
        if (orders >= 2) {
            jet.dda = jet.dda + (table[2][j] * w) * point;
            jet.ddw += table[2][j] * w;
        }
    }
    return jet;
}

template <int D>
HomogeneousJet<D> Spline<D>::homogeneous_on(std::size_t span, double t) const {
    return jet_on(span, t, 2);
}

template <int D>
SplineEval<D> Spline<D>::quotient(const HomogeneousJet<D>& jet) {
    SplineEval<D> e;
    // Follows from differentiating a = w · point, so each line needs the results above it. With a
    // = 6, da = 5, w = 2 and dw = 1 in one coordinate, the point is 3 and the first derivative (5
    // − 1 · 3) / 2 = 1.
    e.point = jet.a / jet.w;
    e.d1 = (jet.da - jet.dw * e.point) / jet.w;
    e.d2 = (jet.dda - 2.0 * jet.dw * e.d1 - jet.ddw * e.point) / jet.w;
    return e;
}

template <int D>
SplineEval<D> Spline<D>::eval(double t) const {
    const double x = wrap(t);
    return quotient(homogeneous_on(span_of(x), x));
}

template <int D>
typename Spline<D>::Point Spline<D>::point(double t) const {
    const double x = wrap(t);
    const HomogeneousJet<D> jet = jet_on(span_of(x), x, 0);
    return jet.a / jet.w;
}

template <int D>
typename Spline<D>::Point Spline<D>::first_derivative(double t) const {
    const double x = wrap(t);
    // The same quotient rule as in quotient, without computing second derivatives.
    const HomogeneousJet<D> jet = jet_on(span_of(x), x, 1);
    const Point point = jet.a / jet.w;
    return (jet.da - jet.dw * point) / jet.w;
}

template <int D>
std::expected<Spline<D>, std::string> Spline<D>::insert_knot(double u, std::size_t r) const
    requires(D == 3)
{
    return insert_unwrapped(wrap(u), r);
}

template <int D>
std::expected<Spline<D>, std::string> Spline<D>::insert_unwrapped(double u, std::size_t r) const
    requires(D == 3)
{
    const std::size_t p = degree_;
    // The end is excluded because insertion works on the span that starts at u. The test precedes
    // the r == 0 shortcut, so a knot outside the domain is refused even when nothing is to be
    // inserted.
    if (!(std::isfinite(u) && domain_start() <= u && u < domain_end()))
        return std::unexpected("knot " + plain(u) + " is outside the domain [" + plain(domain_start()) +
                               ", " + plain(domain_end()) + ")");
    const std::size_t s = static_cast<std::size_t>(std::count(knots_.begin(), knots_.end(), u));
    if (r == 0) return *this;
    if (r + s > p)
        return std::unexpected("inserting " + plain(u) + " " + std::to_string(r) +
                               " more times would give it multiplicity " + std::to_string(r + s) +
                               ", above the degree " + std::to_string(p));
    Net net = inserted(p, {knots_, points_, weights_}, u, r);
    return make(p, std::move(net.knots), std::move(net.points), std::move(net.weights));
}

template <int D>
std::vector<BezierSpan> Spline<D>::bezier_spans() const
    requires(D == 3)
{
    const std::size_t p = degree_;
    const std::vector<double>& k = knots_;
    std::vector<BezierSpan> spans;
    for (std::size_t i = p; i < points_.size(); ++i) {
        const double a = k[i];
        const double b = k[i + 1];
        // Repeated knots give empty spans, which have no Bezier piece and would put zero into the
        // denominators below.
        if (a == b) continue;
        BezierSpan span;
        span.range = {a, b};
        span.points.reserve(p + 1);
        for (std::size_t d = 0; d <= p; ++d) {
            // The triangle overwrites the row, so it is loaded again for each control point.
            std::array<Homogeneous, kMaxDegree + 1> row{};
            for (std::size_t j = 0; j <= p; ++j)
                row[j] = homogeneous(points_[i - p + j], weights_[i - p + j]);
            // De Boor's triangle with a in the first p − d levels and b in the rest: the blossom
            // at (a, …, a, b, …, b) is Bezier control point d.
            for (std::size_t l = 1; l <= p; ++l) {
                // For p = 3 and d = 1, levels 1 and 2 use a and level 3 uses b.
                const double x = l + d <= p ? a : b;
                // The row is filled from its top end down, so row[p − m − 1] still belongs to the
                // previous level. The two knots in the denominator enclose the span from a to b,
                // so it is not zero.
                for (std::size_t m = 0; m + l <= p; ++m) {
                    const double alpha = (x - k[i - m]) / (k[i + p + 1 - l - m] - k[i - m]);
                    row[p - m] = lerp(alpha, row[p - m], row[p - m - 1]);
                }
            }
            // Stored in homogeneous form, with the weight not divided out.
            span.points.push_back(row[p]);
        }
        spans.push_back(std::move(span));
    }
    return spans;
}

template <int D>
std::expected<Spline<D>, std::string> Spline<D>::segment(double a, double b) const
    requires(D == 3)
{
    const std::size_t p = degree_;
    if (!(std::isfinite(a) && std::isfinite(b) && a < b))
        return std::unexpected(knot_range_text(a, b) + " is no range");
    Net work{knots_, points_, weights_};
    double a1 = a;
    double b1 = b;
    if (period_) {
        const double period = *period_;
        const double len = b - a;
        // A length above the period by no more than rounding is accepted here and trimmed to one
        // period below.
        if (len > period && std::abs(len - period) > math::kRelativeZero * std::abs(period))
            return std::unexpected(knot_range_text(a, b) + " is longer than the period " + plain(period));
        // Two periods, so that a range crossing the seam lies inside one domain.
        const std::size_t n = points_.size();
        std::vector<double> knots = knots_;
        // The first p control points repeat the last p, so the second round adds points from index
        // p and knots from index 2p + 1. With p = 3 and 7 points, the 11 knots and 7 points each
        // gain 4, giving 15 = 11 + 3 + 1.
        for (std::size_t j = 2 * p + 1; j <= n + p; ++j) knots.push_back(knots_[j] + period);
        std::vector<Point> points = points_;
        points.insert(points.end(), points_.begin() + static_cast<std::ptrdiff_t>(p), points_.end());
        std::vector<double> weights = weights_;
        weights.insert(weights.end(), weights_.begin() + static_cast<std::ptrdiff_t>(p), weights_.end());
        auto unrolled = make(p, std::move(knots), std::move(points), std::move(weights));
        if (!unrolled) return std::unexpected(std::move(unrolled).error());
        work = {std::move(unrolled->knots_), std::move(unrolled->points_), std::move(unrolled->weights_)};
        a1 = wrap(a);
        // With domain 0 to 4 and period 4, the range 7 to 9 becomes 3 to 5, across the seam but
        // inside the unrolled domain.
        b1 = a1 + std::min(len, period);
    } else if (!(domain_start() <= a && b <= domain_end())) {
        return std::unexpected(knot_range_text(a, b) + " is outside the domain " +
                               knot_range_text(domain_start(), domain_end()));
    }
    // The knots are inserted unwrapped: a′ and b′ already lie in the working domain, and a second
    // wrap could move them by a rounding step. b′ may be the working domain's end (a range that
    // ends at an unclamped end, or a full period whose end rounds onto the unrolled end), which
    // insertion into a spline does not admit, so the working net is refined without validation.
    work = clamped_at(p, std::move(work), a1);
    // The first step added as many points as knots, so the index points.size() still marks the
    // domain's end.
    work = clamped_at(p, std::move(work), b1);
    const std::vector<double>& k = work.knots;
    // The last copy of a′ and the first copy of b′ bound the kept part. For p = 2, knots 0 0 0 1 1
    // 2 2 3 3 3 and the range 1 to 2, these are indices 4 and 5, so points 2 to 4 remain and the
    // new knots are 1 1 1 2 2 2.
    std::size_t ia = k.size();
    for (std::size_t j = k.size(); j-- > 0;)
        if (k[j] == a1) {
            ia = j;
            break;
        }
    std::size_t ib = k.size();
    for (std::size_t j = 0; j < k.size(); ++j)
        if (k[j] == b1) {
            ib = j;
            break;
        }
    if (ia == k.size() || ib == k.size()) return std::unexpected("a knot the insertion put in is missing");
    if (ia < p || ib <= ia || ib > work.points.size())
        throw InternalFault("segment knots " + std::to_string(ia) + " and " + std::to_string(ib) +
                            " of " + std::to_string(k.size()));
    // Moves interior knots back to the caller's parameter range. The ends are written as a and b
    // themselves, so they carry no rounding from the shift.
    const double shift = a - a1;
    std::vector<double> knots(p + 1, a);
    for (std::size_t j = ia + 1; j < ib; ++j) knots.push_back(k[j] + shift);
    knots.insert(knots.end(), p + 1, b);
    const auto from = static_cast<std::ptrdiff_t>(ia - p);
    const auto to = static_cast<std::ptrdiff_t>(ib);
    return make(p, std::move(knots),
                std::vector<Point>(work.points.begin() + from, work.points.begin() + to),
                std::vector<double>(work.weights.begin() + from, work.weights.begin() + to));
}

template <int D>
std::vector<double> Spline<D>::breaks_within(double lo, double hi) const {
    const std::vector<double>& k = knots_;
    std::vector<double> out;
    for (double v : k)
        if (lo < v && v < hi) out.push_back(v);
    if (period_ && std::isfinite(lo) && std::isfinite(hi)) {
        const double period = *period_;
        // Ranges longer than two periods get only the stored knots, without periodic copies.
        if (2.0 * period >= hi - lo && (k.front() > lo || hi > k.back())) {
            std::vector<double> domain;
            for (double v : k)
                if (domain_start() <= v && v < domain_end()) domain.push_back(v);
            // For domain 0 to 4, lo = 3 and hi = 9, the shifts run from floor(−0.25) = −1 to
            // ceil(2.25) = 3. Surplus shifts do no harm, since each knot is tested against the
            // range.
            const double first = std::floor((lo - domain_end()) / period);
            const double last = std::ceil((hi - domain_start()) / period);
            // A range of at most two periods needs about five shifts; the cap keeps huge or
            // stalled counts (a shift too large to step by one) bounded.
            constexpr int kMaxShifts = 16;
            for (int step = 0; step < kMaxShifts && first + step <= last; ++step) {
                const double m = first + step;
                for (double v : domain) {
                    const double shifted = v + m * period;
                    // Copies that fall within the stored knots are skipped, because those knots
                    // are already listed and a rounded copy could differ slightly from them.
                    if (lo < shifted && shifted < hi && (shifted < k.front() || shifted > k.back()))
                        out.push_back(shifted);
                }
            }
            // Copies below the first stored knot were appended at the back, and unique removes
            // only adjacent duplicates.
            std::stable_sort(out.begin(), out.end(), total_less);
        }
    }
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The member definitions are visible only in this source file, so both dimensions are instantiated
// here. Members constrained to D == 3 are left out of Spline<2>.
template class Spline<2>;
template class Spline<3>;

}  // namespace norve::geom::nurbs
