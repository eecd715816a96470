// Point projection onto a spline: samples, then at most three Newton searches on fixed spans.
#include <cmath>
#include <vector>

#include "geom/nurbs/spline.h"
#include "math/precision.h"
#include "math/roots.h"

namespace norve::geom::nurbs {

namespace {

// The start of every non-empty span divided into 2p + 2 equal steps, and the domain's end.
template <int D>
std::vector<double> project_samples(const Spline<D>& spline) {
    const std::size_t p = spline.degree();
    const std::size_t n = spline.count();
    const std::vector<double>& k = spline.knots();
    std::vector<double> samples;
    const std::size_t per_span = 2 * p + 2;
    for (std::size_t i = p; i < n; ++i) {
        if (k[i] == k[i + 1]) continue;
        const double width = k[i + 1] - k[i];
        for (std::size_t j = 0; j < per_span; ++j)
            samples.push_back(k[i] + static_cast<double>(j) * width / static_cast<double>(per_span));
    }
    samples.push_back(spline.domain_end());
    return samples;
}

// The first of the samples nearest the point, and its squared distance.
struct NearestSample {
    std::size_t index;
    double distance;
};

template <int D>
NearestSample nearest_sample(const Spline<D>& spline, const std::vector<double>& samples, SplinePoint<D> point) {
    std::size_t best = 0;
    double best_distance = 0.0;
    for (std::size_t j = 0; j < samples.size(); ++j) {
        const double d = (spline.point(samples[j]) - point).norm_squared();
        if (j == 0 || d < best_distance) {
            best = j;
            best_distance = d;
        }
    }
    return {best, best_distance};
}

// The parameter ranges the Newton searches try, in order: the two sample steps around the
// nearest sample together, then each alone; a closed curve adds the step at its other end.
struct SearchRanges {
    struct Range {
        double a, b;
    };
    Range ranges[3];  // the closed-curve range is added only at an end, where at most one other is
    std::size_t count = 0;
};

template <int D>
SearchRanges search_ranges(const Spline<D>& spline, const std::vector<double>& samples, std::size_t best) {
    const std::size_t m = samples.size() - 1;
    const double best_t = samples[best];
    SearchRanges out;
    auto& ranges = out.ranges;
    std::size_t& count = out.count;
    if (const std::optional<double> period = spline.period()) {
        const double lo = best > 0 ? samples[best - 1] : samples[m - 1] - *period;
        const double hi = best + 1 < m ? samples[best + 1] : samples[0] + *period;
        ranges[count++] = {lo, hi};
        ranges[count++] = {lo, best_t};
        ranges[count++] = {best_t, hi};
    } else {
        if (best > 0 && best < m) ranges[count++] = {samples[best - 1], samples[best + 1]};
        if (best > 0) ranges[count++] = {samples[best - 1], samples[best]};
        if (best < m) ranges[count++] = {samples[best], samples[best + 1]};
        const SplinePoint<D> first = spline.point(samples[0]);
        const SplinePoint<D> last = spline.point(samples[m]);
        const bool closed =
            (first - last).norm() <= math::kRelativeZero * std::max(first.norm(), last.norm());
        if (closed && best == 0) ranges[count++] = {samples[m - 1], samples[m]};
        if (closed && best == m) ranges[count++] = {samples[0], samples[1]};
    }
    return out;
}

}  // namespace

template <int D>
double Spline<D>::project(Point point) const {
    const std::size_t p = degree_;
    const std::size_t n = points_.size();
    const std::vector<double>& k = knots_;
    const std::vector<double> samples = project_samples(*this);
    const auto [best, nearest_distance] = nearest_sample(*this, samples, point);
    double best_t = samples[best];
    double best_distance = nearest_distance;
    const SearchRanges search = search_ranges(*this, samples, best);

    // A Newton search on each range that lies within one span, kept when strictly closer.
    const double knot_tolerance =
        math::kRelativeZero * std::max(std::abs(domain_start()), std::abs(domain_end()));
    for (std::size_t c = 0; c < search.count; ++c) {
        const double a = search.ranges[c].a;
        const double b = search.ranges[c].b;
        if (!(a <= b)) continue;
        const double mid = 0.5 * a + 0.5 * b;
        const double shift = period_ ? wrap(mid) - mid : 0.0;
        const double lo = a + shift;
        const double hi = b + shift;
        bool crosses = false;
        for (std::size_t j = p; j <= n && !crosses; ++j)
            crosses = lo < k[j] && k[j] < hi && k[j] - lo > knot_tolerance && hi - k[j] > knot_tolerance;
        if (crosses) continue;
        const std::size_t span = span_of(mid + shift);
        auto jet_at = [&](double x) { return quotient(homogeneous_on(span, x + shift)); };
        auto f = [&](double x) {
            const SplineEval<D> e = jet_at(x);
            return (e.point - point).dot(e.d1);
        };
        auto df = [&](double x) {
            const SplineEval<D> e = jet_at(x);
            return e.d1.dot(e.d1) + (e.point - point).dot(e.d2);
        };
        const auto root = math::newton_in_interval(f, df, a, b, 0.0);
        if (!root) continue;
        const double d = (this->point(*root) - point).norm_squared();
        if (d < best_distance) {
            best_t = *root;
            best_distance = d;
        }
    }
    return period_ ? wrap(best_t) : best_t;
}

template double Spline<2>::project(platform::Vec2) const;
template double Spline<3>::project(platform::Vec3) const;

}  // namespace norve::geom::nurbs
