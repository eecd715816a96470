#include "geom/intersect/by_distance.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "geom/intersect/crossing.h"
#include "math/periodic.h"
#include "platform/ieee.h"

namespace norve::geom::intersect {

using platform::Vec3;

namespace {

// 2^-49: the relative gap under which two points, or two parameters, are one.
constexpr double kSame = 1.7763568394002505e-15;

// The parameter domain of the curve and how it closes.
struct Domain {
    double lo = -platform::kInf, hi = platform::kInf;
    std::optional<double> period;  // set for every curve searched as periodic
    bool closed_by_ends = false;   // a curve whose end points coincide without being periodic
};

Domain domain_of(const Curve& curve) {
    Domain domain;
    switch (curve.kind()) {
        case CurveKind::Line: return domain;
        case CurveKind::Circle:
        case CurveKind::Ellipse:
            domain.lo = 0.0;
            domain.hi = math::kTwoPi;
            domain.period = math::kTwoPi;
            return domain;
        case CurveKind::Nurbs: break;
    }
    const auto& nurbs = std::get<nurbs::NurbsCurve>(curve);
    const ParamRange range = curve.domain();
    domain.lo = range.lo;
    domain.hi = range.hi;
    if (nurbs.period()) {
        domain.period = nurbs.period();
        return domain;
    }
    if (std::isfinite(domain.lo) && std::isfinite(domain.hi) && domain.hi - domain.lo > 0.0) {
        const Vec3 start = curve.point(domain.lo), end = curve.point(domain.hi);
        if ((end - start).norm() <= kSame * std::max(start.norm(), end.norm())) {
            domain.period = domain.hi - domain.lo;
            domain.closed_by_ends = true;
        }
    }
    return domain;
}

// The local extrema of the distance among the sorted candidates; neighbours wrap on a periodic
// curve, and the ends of an open curve compare with their one neighbour (so they are kept).
std::vector<Stop> stops_of(const std::vector<double>& ts, const std::vector<double>& ds, bool periodic,
                           double linear) {
    const std::size_t n = ts.size();
    std::vector<Stop> stops;
    for (std::size_t i = 0; i < n; ++i) {
        const bool first = i == 0, last = i + 1 == n;
        const double d = ds[i];
        std::optional<double> left, right;
        if (!first) left = ds[i - 1];
        else if (periodic) left = ds[n - 1];
        if (!last) right = ds[i + 1];
        else if (periodic) right = ds[0];
        const bool below = (!left || d <= *left) && (!right || d <= *right);
        const bool above = (!left || d >= *left) && (!right || d >= *right);
        if (!below && !above) continue;
        stops.push_back({ts[i], d, std::abs(d) <= linear, periodic || (!first && !last)});
    }
    return stops;
}

// A near stop that follows a near stop joins it: the run keeps its stop nearest the surface (the
// earlier on a tie) and is interior when any of its stops is.
std::vector<Stop> merge_runs(const std::vector<Stop>& stops) {
    std::vector<Stop> merged;
    for (const Stop& stop : stops) {
        if (stop.near && !merged.empty() && merged.back().near) {
            Stop& run = merged.back();
            const bool interior = run.interior || stop.interior;
            if (std::abs(stop.distance) < std::abs(run.distance)) run = stop;
            run.interior = interior;
            continue;
        }
        merged.push_back(stop);
    }
    return merged;
}

// The candidates in increasing order, once each, without those that are not finite and, on a
// curve closed by its ends, without those at or past its end (the same points as its start).
void tidy_candidates(std::vector<double>& candidates, const Domain& domain) {
    if (domain.closed_by_ends) std::erase_if(candidates, [&](double t) { return t >= domain.hi; });
    std::erase_if(candidates, [](double t) { return !std::isfinite(t); });
    std::sort(candidates.begin(), candidates.end(), platform::total_less);
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
}

// The crossing between two far stops of opposite signs, brought back into the domain.
template <class Distance, class Slope>
std::expected<double, GeomError> crossing_between(const Curve& curve, const Domain& domain, Distance& distance,
                                                  Slope& slope, const Stop& stop, const Stop& next) {
    const bool periodic = domain.period.has_value();
    const double period = domain.period.value_or(0.0);
    const double a = stop.t;
    const double b = periodic && next.t <= a ? next.t + period : next.t;
    double lo = a, hi = b;
    if (domain.closed_by_ends && a < domain.hi && domain.hi < b) {
        const bool same_side = (distance(domain.lo) < 0.0) == (stop.distance < 0.0);
        if (same_side) {
            lo = domain.lo;
            hi = b - period;
        } else {
            hi = domain.hi;
        }
    }
    auto root = crossing_root(curve.geom_kind(), distance, slope, lo, hi);
    if (!root) return std::unexpected(std::move(root.error()));
    double t = *root;
    if (periodic && t >= domain.hi) t = std::max(t - period, domain.lo);
    if (domain.closed_by_ends &&
        std::abs(t - domain.hi) <= kSame * std::max(std::abs(domain.lo), std::abs(domain.hi)))
        t = domain.lo;
    return t;
}

}  // namespace

std::expected<CurveSurfaceIntersection, GeomError> hits_by_distance(const Curve& curve, const Surface& surface,
                                                                    const Implicit& implicit,
                                                                    std::vector<double> candidates,
                                                                    double linear, double /*angular*/) {
    const Domain domain = domain_of(curve);
    const bool periodic = domain.period.has_value();
    const double period = domain.period.value_or(0.0);

    // The signed distance along the curve and its derivative; past hi, a curve closed by its ends
    // is evaluated one period back.
    auto at = [&](double t) { return domain.closed_by_ends && t > domain.hi ? t - period : t; };
    auto distance = [&](double t) { return implicit.distance(curve.point(at(t))); };
    auto slope = [&](double t) {
        const CurveEval e = curve.eval(at(t));
        return implicit.gradient(e.point).dot(implicit.frame().vec_to_local(e.d1));
    };

    tidy_candidates(candidates, domain);
    if (candidates.empty()) return CurveSurfaceIntersection::Hits{};

    std::vector<double> distances(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) distances[i] = distance(candidates[i]);
    std::vector<Stop> stops = stops_of(candidates, distances, periodic, linear);
    // No candidate with a number for its distance makes no stop: nothing is known to lie on the
    // surface, so the curve is not reported as lying in it.
    if (stops.empty()) return CurveSurfaceIntersection::Hits{};
    if (std::all_of(stops.begin(), stops.end(), [](const Stop& s) { return s.near; }))
        return CurveSurfaceIntersection::Coincident{};
    if (periodic) {
        const auto far = std::find_if(stops.begin(), stops.end(), [](const Stop& s) { return !s.near; });
        std::rotate(stops.begin(), far, stops.end());
    }
    stops = merge_runs(stops);

    std::vector<CurveSurfaceHit> hits;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const Stop& stop = stops[i];
        std::optional<MeetKind> kind;
        double t = stop.t;
        if (stop.near) {
            kind = stop.interior ? MeetKind::Tangent : MeetKind::Crossing;
        } else if (i + 1 < stops.size() || periodic) {
            const Stop& next = stops[i + 1 < stops.size() ? i + 1 : 0];
            if (!next.near && (stop.distance < 0.0) != (next.distance < 0.0)) {
                auto root = crossing_between(curve, domain, distance, slope, stop, next);
                if (!root) return std::unexpected(std::move(root.error()));
                kind = MeetKind::Crossing;
                t = *root;
            }
        }
        if (!kind) continue;
        auto h = hit(curve, surface, *kind, t);
        if (!h) return std::unexpected(std::move(h.error()));
        hits.push_back(*h);
    }
    return CurveSurfaceIntersection::Hits{points(std::move(hits))};
}

}  // namespace norve::geom::intersect
