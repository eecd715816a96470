#include <algorithm>
#include <array>
#include <cmath>

#include "geom/intersect/nurbs_line/query.h"
#include "math/precision.h"
#include "platform/ieee.h"

namespace norve::geom::intersect::nurbs_line {

using platform::kInf;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// An angle from the line's tangential direction folded into [0, π/2], the sense ignored.
double folded(Vec2 v) { return std::min(std::abs(std::atan2(v.y, v.x)), std::abs(std::atan2(-v.y, -v.x))); }
double folded(double angle) { return folded(Vec2{std::cos(angle), std::sin(angle)}); }

// The unit eigenvector of [[a, b], [b, c]] for `lambda`, or (1, 0) when it cannot be normalised.
Vec2 eigen_direction(double a, double b, double c, double lambda) {
    const Vec2 first{b, lambda - a}, second{lambda - c, b};
    const Vec2 v = first.norm() >= second.norm() ? first : second;
    const double length = v.norm();
    if (!(length > 0.0) || !std::isfinite(length)) return {1.0, 0.0};
    return v / length;
}

double area(const Found& f) { return (f.hi.x - f.lo.x) * (f.hi.y - f.lo.y); }

// A touch kept with its line parameter and the half-width of its stretch of closeness.
struct KeptTouch {
    Touch touch;
    double t, half_width;
    std::optional<std::array<double, 3>> form;
};

// The steps of the assembly, in the order `Query::hits` runs them.
struct Assembly {
    const Query& q;
    double on_line, same_point, flat;
    ParamBox wide;

    Vec3 point_at(Vec2 uv) const { return q.surface.eval(uv.x, uv.y).point; }

    // One pole per point of space, tangent when any of its copies is.
    std::vector<PoleHit> merged_poles(const std::vector<PoleHit>& all) const {
        std::vector<PoleHit> poles;
        for (const auto& pole : all) {
            auto same = std::find_if(poles.begin(), poles.end(),
                                     [&](const PoleHit& k) { return (k.point - pole.point).norm() <= same_point; });
            if (same != poles.end())
                same->tangent = same->tangent || pole.tangent;
            else
                poles.push_back(pole);
        }
        return poles;
    }

    bool near_pole(const std::vector<PoleHit>& poles, Vec3 s) const {
        return std::any_of(poles.begin(), poles.end(),
                           [&](const PoleHit& k) { return (k.point - s).norm() <= on_line + q.tolerance; });
    }

    // The founds with their partners (the mirror of a crossing across its nearest fold), smallest
    // boxes first, one per cluster, none at a pole; with their surface points.
    std::pair<std::vector<Found>, std::vector<Vec3>> kept_founds(std::vector<Found> founds,
                                                                 const std::vector<PoleHit>& poles) const {
        const std::size_t collected = founds.size();
        for (std::size_t i = 0; i < collected; ++i) {
            const Vec2 at = founds[i].uv;
            const auto fold = q.extremum(at);
            if (!fold) continue;
            const auto [uv, d] = q.descend(2.0 * fold->point - at, wide);
            if (d <= on_line) founds.push_back({uv, uv, uv});
        }
        std::stable_sort(founds.begin(), founds.end(), [](const Found& a, const Found& b) {
            return keyed_less<3>({area(a), a.uv.x, a.uv.y}, {area(b), b.uv.x, b.uv.y});
        });
        std::vector<Found> kept;
        std::vector<Vec3> points;
        for (const auto& f : founds) {
            const Vec3 s = point_at(f.uv);
            if (near_pole(poles, s)) continue;
            if (std::any_of(points.begin(), points.end(), [&](Vec3 k) { return (k - s).norm() <= q.tolerance; }))
                continue;
            kept.push_back(f);
            points.push_back(s);
        }
        return {std::move(kept), std::move(points)};
    }

    // The crossing at uv (surface point s) as a touch where the line only grazes the surface
    // within the tolerance there; none when it is a true crossing.
    std::optional<Touch> graze(Vec2 uv, Vec3 s) const {
        const auto fold = q.extremum(uv);
        if (!fold || !fold->shallow(q.tolerance)) return std::nullopt;
        const double t0 = q.along(s), t1 = t0 + fold->step;
        const auto foot = q.surface.project(q.origin + t1 * q.direction);
        const Vec2 c = q.critical(foot ? foot->uv : fold->point, wide);
        if (!q.is_critical(c).first || !q.settle(c)) {
            if (foot && foot->distance <= q.tolerance && q.settle(foot->uv) && q.joined(t0, t1))
                return Touch{foot->uv, foot->distance};
            return std::nullopt;
        }
        const double dc = q.distance_at(c);
        if (dc > on_line) {
            if (dc <= q.tolerance && q.joined(t0, q.along(point_at(c)))) return Touch{c, dc};
            return std::nullopt;
        }
        // The line passes through the closest approach: judged at the crossing itself.
        const nurbs::SurfaceEval e = q.surface.eval(uv.x, uv.y);
        const Vec3 normal = e.du.cross(e.dv);
        if (normal.norm_squared() == 0.0) return std::nullopt;
        const double k = normal.dot(q.direction) / normal.norm();
        bool tangent = std::abs(k) <= q.angular;
        if (const auto f = q.form(uv)) {
            const auto [a, b, cc] = *f;
            const double lambda = std::abs(a + cc) / 2.0 + std::sqrt(b * b + (a - cc) * (a - cc) / 4.0);
            if (!(lambda <= flat)) tangent = k * k / (2.0 * lambda) <= on_line;
        }
        if (tangent) return Touch{uv, q.distance_at(uv)};
        return std::nullopt;
    }

    // The nearest of the touches whose stretches of closeness along the line overlap.
    std::vector<KeptTouch> merged_touches(std::vector<Touch> touches) const {
        std::stable_sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) {
            return keyed_less<3>({a.distance, a.uv.x, a.uv.y}, {b.distance, b.uv.x, b.uv.y});
        });
        std::vector<KeptTouch> kept;
        for (const auto& touch : touches) {
            const auto f = q.form(touch.uv);
            const double kappa = f ? std::abs((*f)[0]) : kInf;
            const double t = q.along(point_at(touch.uv));
            const double w = std::sqrt(2.0 * std::max(q.tolerance - touch.distance, 0.0) / kappa);
            if (std::any_of(kept.begin(), kept.end(),
                            [&](const KeptTouch& k) { return std::abs(t - k.t) <= k.half_width + w; }))
                continue;
            kept.push_back({touch, t, w, f});
        }
        return kept;
    }

    // The line runs along a flat or asymptotic direction at the touch, and the surface's whole
    // extent along the line stays within the tolerance band there.
    bool lies_on_surface(const KeptTouch& k) const {
        if (!k.form) return false;
        const auto [a, b, c] = *k.form;
        const double m = (a + c) / 2.0, rho = std::sqrt(b * b + (a - c) * (a - c) / 4.0);
        const double l1 = m + rho, l2 = m - rho;
        const double big = m >= 0.0 ? l1 : l2, small = m >= 0.0 ? l2 : l1;
        double angle = 0.0;
        if (std::abs(big) <= flat) {
            angle = 0.0;
        } else if (std::abs(small) <= flat) {
            angle = folded(eigen_direction(a, b, c, small));
        } else if (l1 * l2 > 0.0) {
            return false;
        } else {
            // The normal curvature big·cos²θ + small·sin²θ vanishes at θ = ±(π/2 − α) from the
            // big eigendirection, α = atan(sqrt(−small/big)).
            const Vec2 e = eigen_direction(a, b, c, big);
            const double psi = std::atan2(e.y, e.x);
            const double alpha = std::atan(std::sqrt(-small / big));
            angle = std::min(folded(psi + (kHalfPi - alpha)), folded(psi - (kHalfPi - alpha)));
        }
        if (!(angle <= q.angular)) return false;
        double lo = kInf, hi = -kInf;
        for (const Vec3& p : q.surface.control_points()) {
            const double t = q.direction.dot(p - q.origin);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        return hi - lo <= std::sqrt(2.0 * std::max(q.tolerance - k.touch.distance, 0.0) / std::abs(a));
    }
};

}  // namespace

std::expected<CurveSurfaceIntersection, GeomError> Query::hits(const Curve& line, Collected collected) const {
    const double on_line = scale * kOnLine;
    const Assembly assembly{*this, on_line, std::abs(8.0 * scale) * math::kRelativeZero,
                            2.0 * on_line / (size * size), widened()};

    const std::vector<PoleHit> poles = assembly.merged_poles(collected.poles);
    const auto [founds, found_points] = assembly.kept_founds(std::move(collected.founds), poles);
    std::vector<Touch> touches;
    for (const auto& t : collected.touches)
        if (!assembly.near_pole(poles, assembly.point_at(t.uv))) touches.push_back(t);
    std::vector<Vec2> crossings;
    for (std::size_t i = 0; i < founds.size(); ++i) {
        if (auto touch = assembly.graze(founds[i].uv, found_points[i]))
            touches.push_back(*touch);
        else
            crossings.push_back(founds[i].uv);
    }
    const std::vector<KeptTouch> kept_touches = assembly.merged_touches(std::move(touches));
    for (const auto& k : kept_touches)
        if (assembly.lies_on_surface(k)) return CurveSurfaceIntersection::Coincident{};

    std::vector<CurveSurfaceHit> out;
    const auto add = [&](Vec2 uv, MeetKind kind) {
        const double t = along(assembly.point_at(uv));
        out.push_back({t, uv, line.point(t), kind});
    };
    for (const Vec2 uv : crossings)
        if (const auto settled = settle(uv)) add(*settled, MeetKind::Crossing);
    for (const auto& k : kept_touches)
        if (const auto settled = settle(k.touch.uv)) add(*settled, MeetKind::Tangent);
    for (const auto& pole : poles) add(pole.uv, pole.tangent ? MeetKind::Tangent : MeetKind::Crossing);
    std::stable_sort(out.begin(), out.end(), [](const CurveSurfaceHit& a, const CurveSurfaceHit& b) {
        return keyed_less<3>({a.t, a.uv.x, a.uv.y}, {b.t, b.uv.x, b.uv.y});
    });
    return CurveSurfaceIntersection::Hits{std::move(out)};
}

}  // namespace norve::geom::intersect::nurbs_line
