/*
 * Finds where two ellipses in one plane meet by turning the question into zeros of a trigonometric
 * polynomial of degree two. conic_pair writes the second conic's equation along the first as g(t),
 * takes the zeros of g′ from trig2_roots and classifies each extremum by its true distance to the
 * second conic. Only arcs whose ends are clear of the second conic and have opposite signs of g
 * are searched for a crossing. trig2_roots solves a polynomial in tan(t/2) and polishes its roots
 * on the original function.
 */
#include "geom/intersect/conic2.h"

#include <algorithm>
#include <cmath>

#include "geom/projection.h"
#include "math/periodic.h"
#include "platform/ieee.h"

namespace norve::geom::intersect {

using platform::Vec2;

namespace {

// 2^-49: below this fraction of the other coefficients the quartic's leading term is dropped.
constexpr double kLeadingZero = 1.7763568394002505e-15;
// 2^-44: an angle this close below 2π, relatively, is the angle 0.
constexpr double kNearTurn = 5.684341886080802e-14;
// cos(π/2) as a double.
constexpr double kCosHalfPi = 6.123233995736766e-17;
using math::kPi;

// a·cos t + b·sin t + c·cos 2t + d·sin 2t + e with its derivative.
struct Trig2 {
    double c0, c1, c2, c3, c4;

    double value(double t) const {
        return c0 * std::cos(t) + c1 * std::sin(t) + c2 * std::cos(2.0 * t) + c3 * std::sin(2.0 * t) + c4;
    }
    double slope(double t) const {
        return c1 * std::cos(t) - c0 * std::sin(t) + 2.0 * c3 * std::cos(2.0 * t) -
               2.0 * c2 * std::sin(2.0 * t);
    }
};

// At most three Newton steps, each kept only when it lowers |f| strictly.
double polish(const Trig2& f, double t) {
    double value = f.value(t);
    for (int step = 0; step < 3; ++step) {
        const double slope = f.slope(t);
        if (value == 0.0 || slope == 0.0) break;
        const double next = t - value / slope;
        const double next_value = f.value(next);
        // A NaN fails this comparison too, so the last good t is kept; demanding a strict fall
        // also stops the steps from circling between two values.
        if (!(std::abs(next_value) < std::abs(value))) break;
        t = next;
        value = next_value;
    }
    return t;
}

// A crossing's angle brought into [0, 2π).
double reduce_turn(double t) {
    double r = std::fmod(t, math::kTwoPi);
    // fmod keeps the sign of t, and a tiny negative remainder plus 2π can round to 2π itself, so
    // the sum is wrapped once more.
    if (r < 0.0) r += math::kTwoPi;
    return math::wrap_angle(r);
}

}  // namespace

Vec2 Conic2::point(double t) const {
    return frame.origin() + (major_radius * std::cos(t)) * frame.x() + (minor_radius * std::sin(t)) * frame.y();
}

double Conic2::distance(Vec2 p) const {
    const Vec2 local = frame.to_local(p);
    const double scale = p.norm() + frame.origin().norm();
    return ellipse_distance(major_radius, minor_radius, local.x, local.y, scale);
}

std::expected<std::optional<std::vector<double>>, math::RootError> trig2_roots(double c0, double c1,
                                                                                double c2, double c3,
                                                                                double c4) {
    // With x = tan(t/2), f(t)·(1 + x²)² is a quartic in x; x at infinity is t = π.
    const double p4 = c2 + c4 - c0;
    const double p3 = 2.0 * c1 - 4.0 * c3;
    const double p2 = 2.0 * c4 - 6.0 * c2;
    const double p1 = 2.0 * c1 + 4.0 * c3;
    const double p0 = c0 + c2 + c4;
    double largest = 0.0;
    for (double p : {p3, p2, p1, p0}) largest = platform::larger(largest, std::abs(p));
    // p4 equals f(π), so a vanishing leading term means a zero at t = π that no finite x can
    // represent. For f = 2·sin t the coefficients p4 to p0 are 0, 4, 0, 4, 0: the cubic 4x³ + 4x
    // yields only t = 0, and π has to be added separately below.
    const bool cubic = std::abs(p4) <= kLeadingZero * largest;
    const auto roots = cubic ? math::cubic(p3, p2, p1, p0) : math::quartic(p4, p3, p2, p1, p0);
    if (!roots) {
        if (roots.error() == math::RootError::AllZero) return std::nullopt;
        return std::unexpected(roots.error());
    }

    const Trig2 f{c0, c1, c2, c3, c4};
    std::vector<double> angles;
    angles.reserve(roots->size() + 1);
    auto add = [&](double t) {
        // The angles from 2·atan lie between −π and π and a Newton step may leave that range, so
        // wrapping comes after polishing.
        t = math::wrap_angle(polish(f, t));
        if (math::kTwoPi - t <= t * kNearTurn) t = 0.0;
        angles.push_back(t);
    };
    for (const math::Root& root : *roots) add(2.0 * std::atan(root.value));
    if (cubic) add(kPi);

    std::stable_sort(angles.begin(), angles.end(), platform::total_less);
    angles.erase(std::unique(angles.begin(), angles.end(), [](double a, double b) { return a == b; }),
                 angles.end());
    if (angles.empty()) return std::nullopt;
    return angles;
}

std::expected<ConicMeeting, math::RootError> conic_pair(const Conic2& first, const Conic2& second,
                                                        double linear, double /*angular*/) {
    // Along the first conic, the normalised coordinates of the second are F + cos t·T + sin t·U.
    const Vec2 xa = first.frame.x(), ya = first.frame.y();
    const Vec2 xb = second.frame.x(), yb = second.frame.y();
    const double aa = first.major_radius, ba = first.minor_radius;
    const double ab = second.major_radius, bb = second.minor_radius;
    const Vec2 offset = first.frame.origin() - second.frame.origin();
    const Vec2 f{offset.dot(xb) / ab, offset.dot(yb) / bb};
    const Vec2 tv{aa * xa.dot(xb) / ab, aa * xa.dot(yb) / bb};
    const Vec2 uv{ba * ya.dot(xb) / ab, ba * ya.dot(yb) / bb};
    const Trig2 g{2.0 * f.dot(tv), 2.0 * f.dot(uv), (tv.norm_squared() - uv.norm_squared()) / 2.0, tv.dot(uv),
                  (tv.norm_squared() + uv.norm_squared()) / 2.0 + f.norm_squared() - 1.0};

    // g′ has the same shape as g but no constant term. Unit circles centred at (0, 0) and (1, 0)
    // give g = 1 − 2·cos t, so g′ = 2·sin t, with extrema at 0 and π.
    auto extrema = trig2_roots(g.c1, -g.c0, 2.0 * g.c3, -2.0 * g.c2, 0.0);
    if (!extrema) return std::unexpected(extrema.error());
    if (!*extrema) {
        // g is constant: the conics coincide or do not meet.
        const Vec2 at_zero = first.frame.origin() + aa * xa;
        const Vec2 at_quarter = first.frame.origin() + kCosHalfPi * (aa * xa) + ba * ya;
        const bool on = second.distance(at_zero) <= linear && second.distance(at_quarter) <= linear;
        if (on) return ConicMeeting::Coincident{};
        return ConicMeeting::Empty{};
    }

    const std::vector<double>& ts = **extrema;
    const std::size_t n = ts.size();
    std::vector<char> touch(n);
    bool all_touch = true;
    for (std::size_t i = 0; i < n; ++i) {
        // Touching is judged by a length, since g is dimensionless and its size cannot be compared
        // with linear.
        touch[i] = second.distance(first.point(ts[i])) <= linear;
        all_touch = all_touch && touch[i];
    }
    // ts holds at least one angle here, because trig2_roots reports an empty list as nullopt; with
    // no angles this test would claim coincidence.
    if (all_touch) return ConicMeeting::Coincident{};

    std::vector<ConicMeeting::Meeting> meetings;
    auto value = [&](double t) { return g.value(t); };
    auto slope = [&](double t) { return g.slope(t); };
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = i + 1 < n ? i + 1 : 0;
        if (touch[i]) {
            meetings.push_back({ts[i], true});
            continue;
        }
        if (touch[j]) continue;  // an arc ending at a touching extremum holds no further crossing
        const double t0 = ts[i];
        // The last arc runs over the seam, so its end gains a turn. In the example of the unit
        // circles g is −1 at 0 and 3 at π, so the arcs [0, π] and [π, 2π] hold one crossing each,
        // at π/3 and 5π/3.
        const double t1 = ts[j] > t0 ? ts[j] : ts[j] + math::kTwoPi;
        const double g0 = g.value(t0), g1 = g.value(t1);
        if (std::isnan(t0) || std::isnan(t1) || t0 > t1 || (g0 < 0.0) == (g1 < 0.0)) continue;
        if (!std::isfinite(t0) || !std::isfinite(t1) || !std::isfinite(g0) || !std::isfinite(g1))
            return std::unexpected(math::RootError::NonFinite);
        double root = t0;
        if (g0 == 0.0) {
            root = t0;
        } else if (g1 == 0.0) {
            root = t1;
        } else {
            auto found = math::bracketed_newton(value, slope, g0 < 0.0, t0, t1, 0.0);
            if (!found) return std::unexpected(found.error());
            root = *found;
        }
        meetings.push_back({reduce_turn(root), false});
    }
    if (meetings.empty()) return ConicMeeting::Empty{};
    // The seam arc is handled last, yet its crossing may reduce to a small angle, so the order
    // must be restored.
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const auto& a, const auto& b) { return platform::total_less(a.t, b.t); });
    return ConicMeeting::Points{std::move(meetings)};
}

std::expected<math::Frame2, math::FrameError> planar_frame(platform::Vec2 centre, platform::Vec2 x,
                                                           platform::Vec2 y) {
    auto frame = math::Frame2::from_orthonormal(centre, x, y);
    if (frame) return frame;
    // A negative cross product marks a left-handed pair, such as x = (1, 0), y = (0, −1) with
    // cross product −1; losing that flag would reverse the direction in which t runs.
    return math::Frame2::make(centre, x, x.cross(y) < 0.0);
}

}  // namespace norve::geom::intersect
