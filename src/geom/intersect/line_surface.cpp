/*
 * Finds where a straight line meets a plane, cylinder, sphere, elliptic cylinder, cone or torus,
 * working along the line's own parameter. The curved surfaces are handled in the surface frame,
 * where the axis is z and the cross-section can be measured in x and y alone. Simple shapes solve
 * directly for the parameters and hand them to `line_hits_at`, which turns them into hits. The
 * torus, and a cone whose rulings are not parallel to the line, instead supply a signed distance,
 * its derivative and candidate parameters to `line_by_distance`, which sorts touches from
 * crossings. Tolerance tests for parallel and tangent lines come before the divisions and square
 * roots that those cases would spoil.
 */
#include "geom/intersect/line_surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geom/intersect/crossing.h"
#include "geom/projection.h"
#include "platform/ieee.h"

namespace norve::geom::intersect {

using platform::Vec2;
using platform::Vec3;

namespace {

using LineHits = CurveSurfaceIntersection::Hits;

Vec2 plan_xy(Vec3 v) { return {v.x, v.y}; }

// The hits at the given parameters, each built by `hit`, in the order of `points`; the first
// failing projection is the answer.
Intersection line_hits_at(const Curve& curve, const Surface& surface,
                     std::initializer_list<std::pair<MeetKind, double>> at) {
    std::vector<CurveSurfaceHit> hits;
    hits.reserve(at.size());
    for (const auto& [kind, t] : at) {
        auto h = hit(curve, surface, kind, t);
        if (!h) return std::unexpected(std::move(h.error()));
        hits.push_back(*h);
    }
    return LineHits{points(std::move(hits))};
}

Intersection empty() { return LineHits{}; }

// -1 or +1 by the sign bit.
double sign_of(double x) { return std::signbit(x) ? -1.0 : 1.0; }

}  // namespace

Intersection line_plane(const Curve& curve, const Surface& surface, Vec3 origin, Vec3 direction,
                        const math::Frame& frame, double linear, double angular) {
    const Vec3 n = frame.z();
    const double h = (origin - frame.origin()).dot(n);
    const double c = n.dot(direction);
    // The angle between line and plane, taken by `atan2` so that it stays accurate near zero.
    // Nearly parallel lines leave here, before the division by c, and are judged only by the
    // height of their origin.
    if (std::atan2(std::abs(c), n.cross(direction).norm()) <= angular) {
        if (std::abs(h) <= linear) return CurveSurfaceIntersection::Coincident{};
        return empty();
    }
    // With the origin 3 above the plane and a direction falling 0.8 per unit, h = 3 and c = -0.8,
    // so t = 3.75.
    return line_hits_at(curve, surface, {{MeetKind::Crossing, -h / c}});
}

Intersection line_cylinder(const Curve& curve, const Surface& surface, Vec3 origin, Vec3 direction,
                           const math::Frame& frame, double radius, double linear, double angular) {
    const double r = radius;
    const Vec3 o = frame.to_local(origin);
    const Vec3 d = frame.vec_to_local(direction);
    const Vec2 oxy = plan_xy(o), dxy = plan_xy(d);
    const double rho_d = dxy.norm();
    // Angle between the line and the axis. A parallel line has almost no motion in plan, so it
    // must leave before anything is divided by `rho_d`.
    if (std::atan2(rho_d, std::abs(d.z)) <= angular) {
        if (std::abs(oxy.norm() - r) <= linear) return CurveSurfaceIntersection::Coincident{};
        return empty();
    }
    // The parameter of closest approach to the axis, and the distance m there. `rho_d` is the plan
    // length covered per unit of t, hence its square below the dot product.
    const double tc = -oxy.dot(dxy) / (rho_d * rho_d);
    const double m = (oxy + tc * dxy).norm();
    // Tested before the miss, so a line passing just outside still touches, and one just inside
    // gives a single tangent instead of two crossings almost on top of each other.
    if (std::abs(m - r) <= linear) return line_hits_at(curve, surface, {{MeetKind::Tangent, tc}});
    if (r <= m) return empty();
    // Half the chord, as a parameter. The factored form of r² - m² keeps precision when m is close
    // to r. For r = 5, m = 3 and `rho_d` = 1, w = √8·√2 = 4, so the hits lie at tc ± 4.
    const double w = std::sqrt(r + m) * std::sqrt(r - m) / rho_d;
    return line_hits_at(curve, surface, {{MeetKind::Crossing, tc - w}, {MeetKind::Crossing, tc + w}});
}

Intersection line_sphere(const Curve& curve, const Surface& surface, Vec3 origin, Vec3 direction,
                         const math::Frame& frame, double radius, double linear) {
    const double r = radius;
    const Vec3 o = frame.to_local(origin);
    const Vec3 d = frame.vec_to_local(direction);
    // As the direction is a unit vector, -e is the parameter nearest the centre and m the distance
    // there. The rest follows the cylinder's scheme, with no parallel case to exclude.
    const double e = o.dot(d);
    const double m = (o - e * d).norm();
    if (std::abs(m - r) <= linear) return line_hits_at(curve, surface, {{MeetKind::Tangent, -e}});
    if (m >= r) return empty();
    const double w = std::sqrt(r + m) * std::sqrt(r - m);
    return line_hits_at(curve, surface, {{MeetKind::Crossing, -e - w}, {MeetKind::Crossing, -e + w}});
}

Intersection line_elliptic_cylinder(const Curve& curve, const Surface& surface, Vec3 origin,
                                    Vec3 direction, const math::Frame& frame, double major_radius,
                                    double minor_radius, double linear, double angular) {
    const double a = major_radius, b = minor_radius;
    const Vec3 o = frame.to_local(origin);
    const Vec3 d = frame.vec_to_local(direction);
    const Vec2 oxy = plan_xy(o), dxy = plan_xy(d);
    const double rho_d = dxy.norm();
    if (std::atan2(rho_d, std::abs(d.z)) <= angular) {
        const double w = ellipse_distance(a, b, o.x, o.y, origin.norm() + frame.origin().norm());
        if (w <= linear) return CurveSurfaceIntersection::Coincident{};
        return empty();
    }
    // The projected line against the section, by its signed distance from the axis and the
    // ellipse's support across it.
    const Vec2 h = dxy / rho_d;
    // m is the origin's offset along the line's plan normal (-h.y, h.x), and s is how far the
    // ellipse reaches along that normal, attained at angle `theta_s`. For a = 5, b = 3 and a line
    // along x, s = 3 and the touch is at (0, 3).
    const double m = o.y * h.x - o.x * h.y;
    const double s = std::hypot(a * h.y, b * h.x);
    const double theta_s = std::atan2(b * h.x, -a * h.y);
    if (std::abs(std::abs(m) - s) <= linear) {
        // The ellipse is symmetric about its centre, so a line on the negative side touches at the
        // opposite point, half a turn away.
        const double theta = m >= 0.0 ? theta_s : theta_s + 3.141592653589793;
        const Vec2 touch{a * std::cos(theta), b * std::sin(theta)};
        return line_hits_at(curve, surface, {{MeetKind::Tangent, (touch - oxy).dot(h) / rho_d}});
    }
    if (s <= std::abs(m)) return empty();
    // Scaling the plan by 1/a and 1/b turns the ellipse into the unit circle, leaving qa·t² +
    // 2·qb·t + qc = 0.
    const Vec2 os{o.x / a, o.y / b};
    const Vec2 ds{d.x / a, d.y / b};
    const double qa = ds.norm_squared();
    const double qb = os.dot(ds);
    const double qc = os.norm_squared() - 1.0;
    // Adding the root with the sign of qb avoids cancellation; the second solution then comes from
    // the product of the roots, qc / qa. The `max` absorbs a discriminant rounded below zero. With
    // qa = 0.25, qb = -1 and qc = 3, q = -1.5, giving t1 = 6 and t2 = 2: the two need not be in
    // ascending order.
    const double q = qb + std::copysign(1.0, qb) * std::sqrt(std::max(qb * qb - qa * qc, 0.0));
    const double t1 = q == 0.0 ? 0.0 : -q / qa;
    const double t2 = q == 0.0 ? 0.0 : qc / -q;
    return line_hits_at(curve, surface, {{MeetKind::Crossing, t1}, {MeetKind::Crossing, t2}});
}

Intersection line_cone(const Curve& curve, const Surface& surface, Vec3 origin, Vec3 direction,
                       const math::Frame& frame, double radius, double half_angle, double linear,
                       double angular) {
    const double sin_h = std::sin(half_angle), cos_h = std::cos(half_angle);
    const double cos2 = cos_h * cos_h, sin2 = sin_h * sin_h;
    const Vec3 o = frame.to_local(origin);
    const Vec3 d = frame.vec_to_local(direction);
    const Vec2 oxy = plan_xy(o), dxy = plan_xy(d);
    // Height above the apex, which lies radius·cos/sin below the frame origin. This needs a half
    // angle whose sine is not zero.
    const double zr = o.z + radius * cos_h / sin_h;

    // The signed distance to the double cone along the line, and its derivative.
    auto f = [&](double t) {
        // Negative inside the cone, positive outside. At a half angle of 45°, a point 3 from the
        // axis and 1 above the apex gives (3 - 1)·0.707 ≈ 1.41.
        return cos_h * (oxy + t * dxy).norm() - sin_h * std::abs(zr + t * d.z);
    };
    auto df = [&](double t) {
        const Vec2 rho = oxy + t * dxy;
        const double len = rho.norm();
        // On the axis the radial distance has a kink and no slope, so its share is taken as zero.
        const double radial = len == 0.0 ? 0.0 : cos_h * rho.dot(dxy) / len;
        return radial - sin_h * sign_of(zr + t * d.z) * d.z;
    };

    const double alpha = std::atan2(dxy.norm(), std::abs(d.z));
    if (std::abs(alpha - half_angle) <= angular) {
        // Parallel to a ruling: a ruling itself when it passes the apex, else at most one crossing.
        const double m = oxy.dot(dxy) + zr * d.z;
        if (Vec3{o.x - m * d.x, o.y - m * d.y, zr - m * d.z}.norm() <= linear)
            return CurveSurfaceIntersection::Coincident{};
        // For a line parallel to a ruling the t² term of the squared cone equation vanishes,
        // leaving b·t plus a constant. Scaled as below, b measures the distance from the plane
        // tangent along that ruling; near zero, the linear equation has no usable root.
        const double b = 2.0 * (cos2 * oxy.dot(dxy) - sin2 * zr * d.z);
        if (std::abs(b) / (2.0 * sin_h * cos_h) <= linear) return empty();
        double t = -(cos2 * oxy.norm_squared() - sin2 * zr * zr) / b;
        double value = f(t);
        // The line is parallel only within `angular`, so the linear root is slightly off. Up to
        // three Newton steps on the full distance refine it, each kept only if it brings f closer
        // to zero; the negated test also rejects a NaN.
        for (int step = 0; step < 3; ++step) {
            const double slope = df(t);
            if (value == 0.0 || slope == 0.0) break;
            const double next = t - value / slope;
            const double next_value = f(next);
            if (!(std::abs(next_value) < std::abs(value))) break;
            t = next;
            value = next_value;
        }
        return line_hits_at(curve, surface, {{MeetKind::Crossing, t}});
    }

    std::vector<double> candidates;
    const double l = dxy.norm_squared();
    if (l > 0.0) {
        // Closest approach to the axis, where the radial distance can have its kink.
        const double tx = -oxy.dot(dxy) / l;
        candidates.push_back(tx);
        // q is positive when the line is flatter than the rulings. Only then does setting the
        // slope of f to zero have solutions, at tx ± w; both signs are tried because the height
        // term changes sense across the apex.
        const double q = cos2 * l - sin2 * d.z * d.z;
        if (q > 0.0) {
            const double w = sin_h * std::abs(d.z) * (oxy + tx * dxy).norm() / std::sqrt(l * q);
            candidates.push_back(tx - w);
            candidates.push_back(tx + w);
        }
    }
    // Where the line passes the apex height, the absolute value in f has a corner that no zero of
    // the slope reveals.
    if (d.z != 0.0) candidates.push_back(-zr / d.z);
    return line_by_distance(curve, surface, std::move(candidates), f, df, linear);
}

Intersection line_torus(const Curve& curve, const Surface& surface, Vec3 origin, Vec3 direction,
                        const math::Frame& frame, double major_radius, double minor_radius, double linear) {
    const double big = major_radius, r = minor_radius;
    const Vec3 o = frame.to_local(origin);
    const Vec3 d = frame.vec_to_local(direction);
    const double e = o.dot(d);
    // Measuring s from the point nearest the torus centre makes p0 perpendicular to d, which
    // removes a term from the squared distance and keeps the quartic short.
    const Vec3 p0 = o - e * d;
    const Vec2 p0xy = plan_xy(p0), dxy = plan_xy(d);
    const double l = dxy.norm_squared();
    const double c = 2.0 * p0xy.dot(dxy);
    const double big2 = big * big;

    // The extrema of the distance from the line to the centre circle, in s = t + e.
    std::vector<double> candidates;
    // The zero-slope condition s·rho = big·(l·s + c/2), squared to remove the root in rho.
    // Squaring can add false solutions, which the extremum test in `line_by_distance` drops.
    auto roots = math::quartic(4.0 * l, 4.0 * c, 4.0 * (p0xy.norm_squared() - big2 * l * l),
                               -4.0 * big2 * l * c, -big2 * c * c);
    if (roots) {
        for (const math::Root& root : *roots) candidates.push_back(root.value - e);
    } else if (roots.error() != math::RootError::AllZero) {
        return std::unexpected(GeomError::Degenerate{
            curve.geom_kind(), "extrema of the distance to a torus: " + math::message(roots.error())});
    }
    candidates.push_back(-e);
    if (l > 0.0) candidates.push_back(-e - c / (2.0 * l));

    auto f = [&](double t) {
        const double s = t + e;
        return std::hypot((p0xy + s * dxy).norm() - big, p0.z + s * d.z) - r;
    };
    auto df = [&](double t) {
        const double s = t + e;
        const Vec2 rho = p0xy + s * dxy;
        const double len = rho.norm();
        const double z = p0.z + s * d.z;
        const double g = std::hypot(len - big, z);
        // On the centre circle itself the distance has a corner, so no slope is defined.
        if (g == 0.0) return 0.0;
        const double rho_slope = len == 0.0 ? 0.0 : rho.dot(dxy) / len;
        return ((len - big) * rho_slope + z * d.z) / g;
    };
    return line_by_distance(curve, surface, std::move(candidates), f, df, linear);
}

Intersection line_by_distance(const Curve& curve, const Surface& surface, std::vector<double> candidates,
                              math::RealFunction f, math::RealFunction df, double linear) {
    // A non-finite parameter would spoil the neighbour comparisons, and a repeated one could enter
    // the same extremum twice.
    std::erase_if(candidates, [](double t) { return !std::isfinite(t); });
    std::sort(candidates.begin(), candidates.end(), platform::total_less);
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    if (candidates.empty()) return empty();

    // The extrema among the candidates, a run of touching ones kept as its first smallest.
    struct Entry {
        double t, v;
        bool touching;
    };
    const std::size_t n = candidates.size();
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = f(candidates[i]);
    // One sample a unit beyond each end gives the outermost candidates a neighbour to be compared
    // with.
    const double before = f(candidates.front() - 1.0);
    const double after = f(candidates.back() + 1.0);
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < n; ++i) {
        const double left = i == 0 ? before : values[i - 1];
        const double right = i + 1 == n ? after : values[i + 1];
        const double v = values[i];
        // Because every extremum is a candidate, f is monotonic between neighbours, and comparing
        // values is enough to tell an extremum from a point merely passed on the way.
        if (!((v <= left && v <= right) || (v >= left && v >= right))) continue;
        const Entry entry{candidates[i], v, std::abs(v) <= linear};
        // With `linear` = 0.01, successive extrema of 0.008, -0.003 and 0.006 become one entry at
        // -0.003. The strict comparison keeps the earlier of two equal ones.
        if (entry.touching && !entries.empty() && entries.back().touching) {
            if (std::abs(v) < std::abs(entries.back().v)) entries.back() = entry;
            continue;
        }
        entries.push_back(entry);
    }
    // With no extremum f runs one way throughout, yet the outward searches still need a start. For
    // f = t - 5 from 0, the steps 1, 2, 4, 8 find the sign change at 8 and bracket the root in [0,
    // 8].
    if (entries.empty()) entries.push_back({candidates.front(), values.front(), false});

    std::vector<std::pair<MeetKind, double>> found;
    auto crossing = [&](double lo, double hi) -> std::expected<void, GeomError> {
        auto root = crossing_root(curve.geom_kind(), f, df, lo, hi);
        if (!root) return std::unexpected(std::move(root.error()));
        found.emplace_back(MeetKind::Crossing, *root);
        return {};
    };
    // From an end extremum outward, doubling the step, to the first sign change.
    auto outward = [&](const Entry& end, double sense) -> std::expected<void, GeomError> {
        if (end.touching) return {};
        for (double s = 1.0; std::isfinite(s); s *= 2.0) {
            const double x = end.t + sense * s;
            const double v = f(x);
            if (!std::isfinite(v)) return {};
            // The bracket is passed with its lower end first, whichever way the search went.
            if ((v < 0.0) != (end.v < 0.0)) return sense < 0.0 ? crossing(x, end.t) : crossing(end.t, x);
        }
        return {};
    };

    // Searching left, then between the entries, then right collects the parameters in ascending
    // order.
    if (auto r = outward(entries.front(), -1.0); !r) return std::unexpected(std::move(r.error()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (entry.touching) found.emplace_back(MeetKind::Tangent, entry.t);
        if (i + 1 == entries.size()) break;
        const Entry& next = entries[i + 1];
        // A sign change beside a touching extremum is not searched, as the tangent already stands
        // for that contact.
        if (!entry.touching && !next.touching && (entry.v < 0.0) != (next.v < 0.0))
            if (auto r = crossing(entry.t, next.t); !r) return std::unexpected(std::move(r.error()));
    }
    if (auto r = outward(entries.back(), 1.0); !r) return std::unexpected(std::move(r.error()));

    std::vector<CurveSurfaceHit> hits;
    hits.reserve(found.size());
    for (const auto& [kind, t] : found) {
        auto h = hit(curve, surface, kind, t);
        if (!h) return std::unexpected(std::move(h.error()));
        hits.push_back(*h);
    }
    return LineHits{points(std::move(hits))};
}

}  // namespace norve::geom::intersect
