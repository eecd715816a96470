/*
 * Intersects a circle or ellipse with an analytic surface by finding the angles where its distance
 * to the surface can be extreme, then telling touchings from crossings. The plane has a closed
 * form, the cylinder uses the radius about its axis, and the elliptic cylinder becomes a planar
 * pair unless the conic is slanted. These three collect pairs of kind and angle, which hits_result
 * turns into hits. conic_quadric and conic_torus only gather candidate angles and leave the
 * decision to hits_by_distance.
 */
#include "geom/intersect/conic_surface.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geom/algebra/bernstein.h"
#include "geom/implicit.h"
#include "geom/intersect/by_distance.h"
#include "geom/intersect/conic2.h"
#include "geom/intersect/crossing.h"
#include "geom/intersect/section_frames.h"
#include "geom/surface_intersection.h"
#include "math/periodic.h"
#include "platform/ieee.h"

namespace norve::geom::intersect {

using platform::Vec2;
using platform::Vec3;

namespace {

using Result = std::expected<CurveSurfaceIntersection, GeomError>;
using Hits = CurveSurfaceIntersection::Hits;

using math::kPi;
using math::kHalfPi;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kTanEighthPi = 0.41421356237309515;
constexpr double kHalfRoot2 = 0.7071067811865476;
// 2^-45: the relative noise of the implicit function's coefficients along a quarter arc.
constexpr double kArcNoise = 2.842170943040401e-14;

Vec2 xy(Vec3 v) { return {v.x, v.y}; }

// The conic in a surface's frame: local centre and scaled axes.
struct LocalConic {
    Vec3 c, a, b;
};

LocalConic local_conic(const math::Frame& surface, const math::Frame& conic, double a, double b) {
    return {surface.to_local(conic.origin()), surface.vec_to_local(a * conic.x()),
            surface.vec_to_local(b * conic.y())};
}

GeomError degenerate(const Curve& curve, std::string reason) {
    return GeomError::Degenerate{curve.geom_kind(), std::move(reason)};
}

std::expected<std::vector<CurveSurfaceHit>, GeomError> hits_at(
    const Curve& curve, const Surface& surface, const std::vector<std::pair<MeetKind, double>>& at) {
    std::vector<CurveSurfaceHit> hits;
    hits.reserve(at.size());
    for (const auto& [kind, t] : at) {
        auto h = hit(curve, surface, kind, t);
        if (!h) return std::unexpected(std::move(h.error()));
        hits.push_back(*h);
    }
    return points(std::move(hits));
}

Result hits_result(const Curve& curve, const Surface& surface,
                   const std::vector<std::pair<MeetKind, double>>& at) {
    auto hits = hits_at(curve, surface, at);
    if (!hits) return std::unexpected(std::move(hits.error()));
    return Hits{std::move(*hits)};
}

// A crossing angle brought into [0, 2π).
double turn_in_period(double t) {
    // The last bracket may end past 2π, so a root such as 7.0 comes back as about 0.717.
    double r = std::fmod(t, math::kTwoPi);
    if (r < 0.0) r += math::kTwoPi;
    return math::wrap_angle(r);
}

// The stationary angles of the distance from the axis: the zeros of
// C·B cos t − C·A sin t + A·B cos 2t + ½(|B|² − |A|²) sin 2t over the xy parts.
std::expected<std::optional<std::vector<double>>, math::RootError> radial_extrema(const LocalConic& k) {
    const Vec2 c = xy(k.c), a = xy(k.a), b = xy(k.b);
    // This is half the derivative of the squared radius, which has the same extrema as the radius
    // without needing a square root. A circle centred on the axis and square to it makes all the
    // coefficients 0, so the result is nullopt: its radius is constant.
    return trig2_roots(c.dot(b), -c.dot(a), a.dot(b), 0.5 * (b.norm_squared() - a.norm_squared()), 0.0);
}

// The bound of the implicit function's values over points of length at most m, by kind.
double implicit_bound(const Implicit& implicit, double m) {
    // Each coordinate is bounded by m separately, so the sums are generous: a sphere with k[0] = 2
    // and m = 5 gives 3·25 + 4 = 79. The result sizes the noise tolerance in conic_torus, where
    // too small a bound would let rounding pass for extrema.
    const auto& k = implicit.parameters();
    switch (implicit.kind()) {
        case SurfaceKind::Plane: return m;
        case SurfaceKind::Cylinder: return 2.0 * m * m + k[0] * k[0];
        case SurfaceKind::EllipticCylinder: return m * m / (k[0] * k[0]) + m * m / (k[1] * k[1]) + 1.0;
        case SurfaceKind::Cone: {
            const double s = k[1], c = k[2];
            const double reach = std::abs(k[0] * c / s) + m;
            return s * s * (reach * reach) + 2.0 * (c * c) * (m * m);
        }
        case SurfaceKind::Sphere: return 3.0 * m * m + k[0] * k[0];
        case SurfaceKind::Torus: {
            const double big = k[0], r = k[1];
            const double inner = 3.0 * m * m + std::abs(big * big - r * r);
            return inner * inner + 8.0 * (big * big) * (m * m);
        }
        case SurfaceKind::Nurbs: break;
    }
    return platform::kInf;
}

}  // namespace

Result conic_plane(const Curve& curve, const Surface& surface, const math::Frame& conic, double a, double b,
                   const math::Frame& plane, double linear) {
    const Vec3 n = plane.z();
    const double m = (conic.origin() - plane.origin()).dot(n);
    const double ca = a * conic.x().dot(n);
    const double cb = b * conic.y().dot(n);
    // l is the amplitude of the height and phi the angle of its top, so the height runs between m
    // − l and m + l. A conic parallel to the plane has l = 0, and then m alone decides.
    const double l = std::hypot(ca, cb);
    const double phi = std::atan2(cb, ca);
    // The touch tests come before the crossing test: a top that passes through the plane by less
    // than linear is one tangency, not two close crossings. When both extremes are within linear,
    // so is the whole conic.
    if (std::abs(m + l) <= linear) {
        if (std::abs(m - l) <= linear) return CurveSurfaceIntersection::Coincident{};
        return hits_result(curve, surface, {{MeetKind::Tangent, math::wrap_angle(phi)}});
    }
    if (std::abs(m - l) <= linear) return hits_result(curve, surface, {{MeetKind::Tangent, math::wrap_angle(phi + kPi)}});
    if (std::abs(m) >= l) return Hits{};
    // Solves cos δ = −m/l. For m = 1, l = 2 it gives δ = atan2(√3, −1) = 2π/3, and 1 + 2·cos δ =
    // 0. Taking two roots avoids forming l² − m² from squares that could overflow or cancel; both
    // factors are positive because |m| < l.
    const double delta = std::atan2(std::sqrt(m + l) * std::sqrt(l - m), -m);
    return hits_result(curve, surface, {{MeetKind::Crossing, math::wrap_angle(phi - delta)},
                                        {MeetKind::Crossing, math::wrap_angle(phi + delta)}});
}

Result conic_cylinder(const Curve& curve, const Surface& surface, const math::Frame& conic, double a, double b,
                      const math::Frame& cylinder, double radius, double linear) {
    const LocalConic k = local_conic(cylinder, conic, a, b);
    auto extrema = radial_extrema(k);
    if (!extrema) return std::unexpected(degenerate(curve, "radial extrema: " + math::message(extrema.error())));
    if (!*extrema) {
        // The radius about the axis is constant.
        if (std::abs(xy(k.c + k.a).norm() - radius) <= linear) return CurveSurfaceIntersection::Coincident{};
        return Hits{};
    }

    auto rho = [&](double t) { return xy(k.c + std::cos(t) * k.a + std::sin(t) * k.b); };
    auto gap = [&](double t) { return rho(t).norm() - radius; };
    auto gap_slope = [&](double t) {
        const Vec2 r = rho(t);
        const double len = r.norm();
        // On the axis the radius has a kink and no slope; returning 0 avoids a division by zero.
        return len == 0.0 ? 0.0 : r.dot(xy(std::cos(t) * k.b - std::sin(t) * k.a)) / len;
    };

    const std::vector<double>& ts = **extrema;
    const std::size_t n = ts.size();
    std::vector<double> gaps(n);
    std::vector<char> touch(n);
    bool all_touch = true;
    for (std::size_t i = 0; i < n; ++i) {
        gaps[i] = gap(ts[i]);
        touch[i] = std::abs(gaps[i]) <= linear;
        all_touch = all_touch && touch[i];
    }
    if (all_touch) return CurveSurfaceIntersection::Coincident{};

    std::vector<std::pair<MeetKind, double>> found;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = i + 1 < n ? i + 1 : 0;
        if (touch[i]) {
            found.emplace_back(MeetKind::Tangent, ts[i]);
            continue;
        }
        // Neither gap is within linear here, so a sign change is a real passage through the
        // radius. A circle of radius 2, square to the axis and centred 2 from it, against a
        // cylinder of radius 1 has gaps 3 at t = 0 and −1 at π, hence crossings near 2.636 and
        // 3.647.
        if (touch[j] || (gaps[i] < 0.0) == (gaps[j] < 0.0)) continue;
        // The bracket must ascend, because crossing_root rejects lo > hi; the arc from the last
        // extremum back to the first therefore gains a turn.
        const double hi = ts[j] <= ts[i] ? ts[j] + math::kTwoPi : ts[j];
        auto root = crossing_root(curve.geom_kind(), gap, gap_slope, ts[i], hi);
        if (!root) return std::unexpected(std::move(root.error()));
        found.emplace_back(MeetKind::Crossing, turn_in_period(*root));
    }
    return hits_result(curve, surface, found);
}

Result conic_elliptic_cylinder(const Curve& curve, const Surface& surface, const math::Frame& conic, double a,
                               double b, const math::Frame& cylinder, double major_radius, double minor_radius,
                               double linear, double angular) {
    if (line_angle(conic.z(), cylinder.z()) > angular)
        return conic_quadric(curve, surface, conic, a, b, linear, angular);

    // Both lie in one cross-section: meet the conic's shadow with the section as a planar pair.
    const Vec2 centre = xy(cylinder.to_local(conic.origin()));
    const Vec2 x = xy(cylinder.vec_to_local(conic.x()));
    const Vec2 y = xy(cylinder.vec_to_local(conic.y()));
    const double x_length = x.norm(), y_length = y.norm();
    if (x_length == 0.0 || y_length == 0.0)
        return std::unexpected(degenerate(curve, "a conic axis has no part in the section"));
    // A tilt within angular shortens the projected axes slightly; unit directions with the
    // original a and b keep the shadow's size and let its angle t stand for the conic's own.
    const Vec2 ux = x / x_length, uy = y / y_length;
    auto frame = planar_frame(centre, ux, uy);
    if (!frame) return std::unexpected(degenerate(curve, std::string(math::message(frame.error()))));
    const Conic2 shadow{*frame, a, b};
    const Conic2 section{math::Frame2::identity(), major_radius, minor_radius};

    // The shadow goes first because conic_pair reports angles on its first argument, and those are
    // then used directly as parameters of the curve.
    auto meeting = conic_pair(shadow, section, linear, angular);
    if (!meeting)
        return std::unexpected(degenerate(curve, "the conic against the section: " + math::message(meeting.error())));
    if (meeting->is<ConicMeeting::Coincident>()) return CurveSurfaceIntersection::Coincident{};
    const auto* meetings = meeting->get_if<ConicMeeting::Points>();
    if (meetings == nullptr) return Hits{};
    std::vector<std::pair<MeetKind, double>> found;
    found.reserve(meetings->meetings.size());
    for (const auto& m : meetings->meetings)
        found.emplace_back(m.tangent ? MeetKind::Tangent : MeetKind::Crossing, m.t);
    return hits_result(curve, surface, found);
}

Result conic_quadric(const Curve& curve, const Surface& surface, const math::Frame& conic, double a, double b,
                     double linear, double angular) {
    const GeomError unsupported = GeomError::Unsupported{curve.geom_kind(), surface.geom_kind()};
    const std::optional<Implicit> implicit = Implicit::of(surface);
    if (!implicit) return std::unexpected(unsupported);
    const auto along = implicit->along_conic(conic.origin(), a * conic.x(), b * conic.y());
    if (!along) return std::unexpected(unsupported);
    const auto [k1, k2, k3, k4, k0] = *along;
    (void)k0;

    std::vector<double> candidates;
    auto gather = [&](const char* what, std::expected<std::optional<std::vector<double>>, math::RootError> roots)
        -> std::expected<bool, GeomError> {
        if (!roots) return std::unexpected(degenerate(curve, std::string(what) + ": " + math::message(roots.error())));
        if (!*roots) return false;
        candidates.insert(candidates.end(), (*roots)->begin(), (*roots)->end());
        return true;
    };

    // With f = k1·cos t + k2·sin t + k3·cos 2t + k4·sin 2t + k0, these are the coefficients of f′,
    // from which k0 drops out.
    auto isolated = gather("the extrema along the conic", trig2_roots(k2, -k1, 2.0 * k4, -2.0 * k3, 0.0));
    if (!isolated) return std::unexpected(std::move(isolated.error()));
    const bool cone = implicit->kind() == SurfaceKind::Cone;
    const LocalConic k = local_conic(implicit->frame(), conic, a, b);
    if (cone || !*isolated) {
        auto radial = gather("the radial extrema along the conic", radial_extrema(k));
        if (!radial) return std::unexpected(std::move(radial.error()));
    }
    if (cone) {
        const auto& p = implicit->parameters();
        // The conic's local height plus p[0]·p[2]/p[1] vanishes on the apex plane: p = 2, 0.6, 0.8
        // puts it at height −2.667. The height has no double-angle terms, hence the two zeros.
        auto apex = gather("the crossings of the apex plane",
                           trig2_roots(k.a.z, k.b.z, 0.0, 0.0, k.c.z + p[0] * p[2] / p[1]));
        if (!apex) return std::unexpected(std::move(apex.error()));
    }
    // If none of these functions yields an angle, the search still needs one place to measure the
    // distance, and 0 serves.
    if (candidates.empty()) candidates.push_back(0.0);
    return hits_by_distance(curve, surface, *implicit, std::move(candidates), linear, angular);
}

Result conic_torus(const Curve& curve, const Surface& surface, const math::Frame& conic, double a, double b,
                   double linear, double angular) {
    const std::optional<Implicit> implicit = Implicit::of(surface);
    if (!implicit) return std::unexpected(GeomError::Unsupported{curve.geom_kind(), surface.geom_kind()});
    // A conic arc is quadratic, so the degree along it is twice the surface's: 1, 2 and 4 become
    // 2, 4 and 8.
    const std::size_t degree = implicit->kind() == SurfaceKind::Plane   ? 2
                               : implicit->kind() == SurfaceKind::Torus ? 8
                                                                        : 4;
    const Binomials binomials = Binomials::make(degree);
    const math::Frame& frame = implicit->frame();
    const Vec3 o = frame.origin();
    const double o_length = o.norm();

    std::vector<double> candidates;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const double start = quarter * kPi / 2.0;
        const double end = start + kPi / 2.0;
        const double c0 = std::cos(start), s0 = std::sin(start), c1 = std::cos(end), s1 = std::sin(end);
        const Vec3 c = conic.origin(), x = conic.x(), y = conic.y();
        // The middle control point is where the tangents at the two ends meet; in the first
        // quarter it is c + a·x + b·y.
        const Vec3 p[3] = {c + a * c0 * x + b * s0 * y, c + a * (c0 + c1) * x + b * (s0 + s1) * y,
                           c + a * c1 * x + b * s1 * y};
        const double w[3] = {1.0, kHalfRoot2, 1.0};
        std::vector<double> hx(3), hy(3), hz(3), hw(3);
        for (int i = 0; i < 3; ++i) {
            const Vec3 local = frame.vec_to_local(w[i] * (p[i] - o));
            hx[i] = local.x;
            hy[i] = local.y;
            hz[i] = local.z;
            hw[i] = w[i];
        }
        const std::vector<double> along = implicit->along(hx, hy, hz, hw, binomials);

        double m = 0.0;
        // By the triangle inequality |w(p − o)| ≤ w|p| + w|o|, so m bounds the weighted control
        // points.
        m = platform::larger(m, p[0].norm() + o_length);
        m = platform::larger(m, (kHalfRoot2 * p[1]).norm() + kHalfRoot2 * o_length);
        m = platform::larger(m, p[2].norm() + o_length);
        // Differentiating multiplies coefficient differences by the degree, so the tolerance
        // carries the same factor.
        const double tolerance = static_cast<double>(degree) * implicit_bound(*implicit, m) * kArcNoise;
        // Each s in [0, 1] is mapped back to its angle: in quarter 1, s = 0.5 gives π/2 + π/4 =
        // 3π/4, while s = 0 gives π/4 less, the start of the arc.
        for (double s : sign_change_candidates(derivative(along), tolerance))
            candidates.push_back(
                math::wrap_angle(quarter * kHalfPi + kQuarterPi + 2.0 * std::atan((2.0 * s - 1.0) * kTanEighthPi)));
        // An extremum exactly on a boundary changes no sign inside either arc, so the boundary
        // itself is added; the list is thus never empty.
        candidates.push_back(quarter * kHalfPi);
    }
    return hits_by_distance(curve, surface, *implicit, std::move(candidates), linear, angular);
}

}  // namespace norve::geom::intersect
