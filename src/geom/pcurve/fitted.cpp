// fitted_on: samples of the curve placed on the surface, made continuous and fitted; and
// pcurve_ending_on, which pins a pcurve's ends.
#include "geom/pcurve/fitted.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "geom/nurbs/fit.h"
#include "math/periodic.h"
#include "math/precision.h"
#include "platform/boxed.h"
#include "platform/number_text.h"
#include "platform/try.h"

namespace norve::geom {

using platform::Vec2;
using platform::Vec3;

namespace {

// The range is cut into this many equal steps, giving 257 grid samples including both ends.
constexpr std::size_t kIntervals = 256;
constexpr double kGolden = 0.6180339887498949;
// Each step keeps 0.618 of the bracket, so 80 of them shrink it by about 2e-17, below the
// resolution of a double.
constexpr int kGoldenSteps = 80;
constexpr int kHalvings = 32;
// The most whole-surface searches one fit makes on a NURBS surface; past them, a sample's foot is
// the one its neighbour's leads to.
constexpr std::size_t kGlobalSearches = 64;

double coordinate(Vec2 uv, std::size_t i) { return i == 0 ? uv.x : uv.y; }
void set_coordinate(Vec2& uv, std::size_t i, double value) { (i == 0 ? uv.x : uv.y) = value; }

// k = round(x) clamped to 0 … n, with a NaN giving 0: no float reaches an integer unchecked.
std::size_t clamped_index(double x, std::size_t n) {
    const double r = std::round(x);
    // The negated comparison also catches NaN, and the next test catches infinity, so the
    // conversion at the end only sees values between 0 and n.
    if (!(r > 0.0)) return 0;
    if (r >= double(n)) return n;
    return std::size_t(r);
}

// An end of the range that lies on a singular point of the surface.
struct SingularEnd {
    Vec2 uv;          // the pcurve point used exactly at that end
    Vec3 point;       // the singular point S
    Vec3 gap;         // the curve's end sample minus S
    double limit = 0; // the end zone reaches from the end to this parameter
};

// The samples are kept in ascending t, with periodic coordinates unwrapped: each `uv` is
// continuous with the one before and may leave the base period.
struct Sample {
    double t = 0.0;
    Vec2 uv;
};

// The working state of one fit, owned by the call.
class PcurveFit {
public:
    // Keeps references to the curve and the surface, which must outlive the fit. `q_`, a quarter
    // of the tolerance, is the distance at which a point counts as lying on a singular point.
    // `scale_` is the distance of the surface's frame from the origin, or 0 when the surface has
    // no frame.
    PcurveFit(const Curve& curve, const Surface& surface, double t0, double t1, double tol)
        : curve_(curve), surface_(surface), t0_(t0), t1_(t1), tol_(tol), q_(tol / 4.0),
          period_(surface.period()), nurbs_(std::get_if<nurbs::NurbsSurface>(&surface)) {
        platform::visit_unboxed(
            [&](const auto& s) {
                if constexpr (requires { s.frame; }) scale_ = s.frame.origin().norm();
            },
            static_cast<const Surface::variant&>(surface));
        for (std::size_t j = 0; j <= kIntervals; ++j) {
            ts_[j] = grid_parameter(j);
            points_[j] = curve.point(ts_[j]);
        }
    }

    // The three stages must run in this order: this one fills the end zones and `extra_`, `march`
    // reads them to build `samples_` and `grid_`, and `fit` takes its references from those.
    std::expected<void, GeomError> singular_ends();
    std::expected<void, GeomError> march();
    std::expected<Curve2, GeomError> fit(math::Meter& meter);

private:
    // Blending the two ends gives exactly `t0_` at j = 0 and `t1_` at the last index, which adding
    // up steps would not guarantee.
    double grid_parameter(std::size_t j) const {
        const double f = double(j) / double(kIntervals);
        return t0_ * (1.0 - f) + t1_ * f;
    }
    // The parameter and distance of the closest approach to s on [ta, tb], by golden section.
    std::pair<double, double> closest_approach(Vec3 s, double ta, double tb) const;
    std::expected<void, GeomError> place_end(const Singularity& s, bool at_start, std::span<const double> d);
    const SingularEnd* zone_of(double t) const;
    // The (u, v) of the curve point at t. On a NURBS surface the foot is sought from `near` (the
    // (u, v) of a neighbouring sample) and searched for over the whole surface only when the foot
    // found lies farther than the curve has been seen from the surface.
    std::expected<Vec2, GeomError> sample(double t, std::optional<Vec2> near) const;
    // The curve's point at t, asked of the curve once per parameter: the fit's passes measure
    // again at the parameters of every span they keep.
    Vec3 curve_point(double t) const;
    // Whether a foot found from a neighbour is taken.
    bool taken(const SurfaceProjection& foot) const;
    std::expected<void, GeomError> settle(double target);
    // Each periodic coordinate of uv shifted by whole periods nearest to those of `reference`.
    Vec2 nearest(Vec2 uv, Vec2 reference) const;
    Vec2 fit_source(double t) const;

    const Curve& curve_;
    const Surface& surface_;
    double t0_, t1_, tol_, q_;
    SurfacePeriod period_;
    const nurbs::NurbsSurface* nurbs_;
    double scale_ = 0.0;
    std::array<double, kIntervals + 1> ts_{};
    std::array<Vec3, kIntervals + 1> points_{};
    // Set only when that end of the curve lies on a singular point.
    std::optional<SingularEnd> start_, end_;
    // Parameters of near passes by a singular point, which `march` samples in addition to the
    // grid.
    std::vector<double> extra_;
    std::vector<Sample> samples_;
    // For each grid index, the position of its sample in `samples_`; the two differ as soon as
    // extra samples are inserted.
    std::vector<std::size_t> grid_;
    // The farthest a whole-surface foot has lain from the curve, and the searches made.
    mutable double offset_ = 0.0;
    mutable std::size_t searches_ = 0;
    mutable std::unordered_map<std::uint64_t, Vec3> curve_points_;
};

// The key is the bit pattern of t, so only exactly the same parameter is reused. The entry is
// created first and filled only when it is new.
Vec3 PcurveFit::curve_point(double t) const {
    const auto [at, fresh] = curve_points_.try_emplace(std::bit_cast<std::uint64_t>(t));
    if (fresh) at->second = curve_.point(t);
    return at->second;
}

// Expects a single minimum on the range, which the caller provides by bracketing a grid minimum
// between its neighbours.
std::pair<double, double> PcurveFit::closest_approach(Vec3 s, double ta, double tb) const {
    auto distance = [&](double t) { return (curve_.point(t) - s).norm(); };
    double a = ta, b = tb;
    double x1 = b - kGolden * (b - a), x2 = a + kGolden * (b - a);
    double f1 = distance(x1), f2 = distance(x2);
    for (int i = 0; i < kGoldenSteps; ++i) {
        if (f1 < f2) {
            // The golden ratio lets one inner point serve again, so each step costs one curve
            // evaluation. From 0..1 with inner points 0.382 and 0.618, keeping the left part gives
            // 0..0.618 with inner points 0.236 and 0.382.
            b = x2, x2 = x1, f2 = f1;
            x1 = b - kGolden * (b - a), f1 = distance(x1);
        } else {
            a = x1, x1 = x2, f1 = f2;
            x2 = a + kGolden * (b - a), f2 = distance(x2);
        }
    }
    std::pair<double, double> best{x1, f1};
    // The bracket's ends are compared too, since a minimum at an end is only approached by the
    // inner points.
    for (auto [t, d] : {std::pair{x2, f2}, std::pair{a, distance(a)}, std::pair{b, distance(b)}})
        if (d < best.second) best = {t, d};
    return best;
}

// Handles each singular point of the surface in three ways: a curve end lying on it gets an end
// zone, a pass through it inside the range is an error, and a near miss adds a sample at the
// closest parameter.
std::expected<void, GeomError> PcurveFit::singular_ends() {
    for (const Singularity& s : surface_.singularities()) {
        std::array<double, kIntervals + 1> d{};
        for (std::size_t j = 0; j <= kIntervals; ++j) d[j] = (points_[j] - s.point).norm();
        const bool at_start = d[0] <= q_, at_end = d[kIntervals] <= q_;
        for (std::size_t j = 0; j <= kIntervals; ++j) {
            // The neighbours of j, held inside the grid: index 0 gives 0 and 1, index 256 gives
            // 255 and 256.
            const std::size_t a = j == 0 ? 0 : j - 1, b = std::min(j, kIntervals - 1) + 1;
            // Only a grid minimum is examined, and only if the singular point is no farther than
            // the chord between its neighbours, so that the curve could reach it between samples.
            if (!(d[j] <= d[a] && d[j] <= d[b] && d[j] <= (points_[b] - points_[a]).norm() + q_)) continue;
            // These brackets contain the curve's own end, which is allowed to touch the singular
            // point and is treated by `place_end`.
            if (at_start && j <= 1) continue;
            if (at_end && b == kIntervals) continue;
            const auto [t, distance] = closest_approach(s.point, ts_[a], ts_[b]);
            if (distance <= q_)
                return std::unexpected(GeomError::ThroughSingularity{curve_.geom_kind(), surface_.geom_kind(), t});
            // Near a singular point the angle can turn quickly between two grid samples, so the
            // closest parameter becomes a sample of its own.
            if (t0_ < t && t < t1_) extra_.push_back(t);
        }
        if (at_start && !start_) NORVE_TRY(place_end(s, true, d));
        if (at_end && !end_) NORVE_TRY(place_end(s, false, d));
    }
    // `march` walks this list once in step with the grid, which needs it ascending.
    std::sort(extra_.begin(), extra_.end());
    extra_.erase(std::unique(extra_.begin(), extra_.end()), extra_.end());
    return {};
}

// At a singular point one surface parameter is fixed and the other is undetermined. The
// undetermined one is taken from the direction in which the curve leaves: a probe point is placed
// along the tangent and projected. On a sphere, a curve leaving the pole along a meridian thus
// gets that meridian's longitude.
std::expected<void, GeomError> PcurveFit::place_end(const Singularity& s, bool at_start, std::span<const double> d) {
    const double t_mid = (t0_ + t1_) / 2.0;
    double h = (curve_.point(t_mid) - s.point).norm();
    // Keeps the probe close on a NURBS surface, where a long tangent step could land on another
    // part of the surface. The negated test also replaces a NaN.
    if (nurbs_ && !(h <= 4.0 * tol_)) h = 4.0 * tol_;
    // The tangent at the far end points out of the curve, so it is reversed there to lead back
    // into it.
    const double sigma = at_start ? 1.0 : -1.0;
    const Vec3 g = sigma * curve_.eval(at_start ? t0_ : t1_).d1;
    const double g2 = g.norm_squared();
    if (g2 == 0.0 || !(h > 0.0))
        return std::unexpected(
            GeomError::Degenerate{curve_.geom_kind(), "arrives at a singular point with no tangent"});
    const SurfaceProjection foot = NORVE_TRY(surface_.project(s.point + h * g / std::sqrt(g2)));
    Vec2 uv = foot.uv;
    // The projection only approximates the singular coordinate, so the exact value replaces it and
    // the other coordinate is kept.
    set_coordinate(uv, s.param, s.value);
    double limit = t_mid;
    // The zone ends at the first grid sample 4 tolerances or more from the singular point, counted
    // from this end. If half the range passes without one, it ends at the middle.
    for (std::size_t i = 1; i <= kIntervals / 2; ++i) {
        const std::size_t j = at_start ? i : kIntervals - i;
        if (d[j] >= 4.0 * tol_) {
            limit = ts_[j];
            break;
        }
    }
    const Vec3 gap = (at_start ? points_[0] : points_[kIntervals]) - s.point;
    (at_start ? start_ : end_) = SingularEnd{uv, s.point, gap, limit};
    return {};
}

const SingularEnd* PcurveFit::zone_of(double t) const {
    if (start_ && t <= start_->limit) return &*start_;
    if (end_ && t >= end_->limit) return &*end_;
    return nullptr;
}

// A foot found locally may belong to a wrong fold of the surface, so it is compared with the
// distances whole-surface searches have shown. With a tolerance of 0.01 and `offset_` at 0.004, a
// foot at 0.007 is taken and one at 0.009 is searched for again. Once the searches are spent, any
// finite foot is taken.
bool PcurveFit::taken(const SurfaceProjection& foot) const {
    if (!std::isfinite(foot.distance)) return false;
    return foot.distance <= std::fmax(q_, 2.0 * offset_) || searches_ >= kGlobalSearches;
}

// Tries the cheap local descent first, but not inside an end zone, where the point must first be
// shifted towards the singular point.
std::expected<Vec2, GeomError> PcurveFit::sample(double t, std::optional<Vec2> near) const {
    Vec3 p = curve_point(t);
    const SingularEnd* zone = zone_of(t);
    if (nurbs_ && near && !zone) {
        const SurfaceProjection foot = nurbs_->project_from(p, *near);
        if (taken(foot)) return foot.uv;
    }
    if (zone) {
        // The end's gap is taken out fully within tol of S and fades out by 4·tol (quintic
        // smoothstep), so the pcurve meets the singular point exactly.
        const double x = std::fmax(0.0, std::fmin(1.0, ((p - zone->point).norm() / q_ - 4.0) / 12.0));
        // The weight is 1 up to one tolerance from the singular point, 0.5 at 2.5 tolerances and 0
        // from 4 on.
        const double w = 1.0 - x * x * x * (x * (6.0 * x - 15.0) + 10.0);
        p = p - w * zone->gap;
        // At the singular point itself a projection would leave one coordinate arbitrary, so the
        // value prepared by `place_end` is returned.
        if ((p - zone->point).norm() <= math::kRelativeZero * std::fabs(scale_ + p.norm())) return zone->uv;
    }
    const SurfaceProjection foot = NORVE_TRY(surface_.project(p));
    if (nurbs_) {
        ++searches_;
        // Zone points are left out, because their shift would distort the measured distance
        // between curve and surface.
        if (!zone) offset_ = std::fmax(offset_, foot.distance);
    }
    Vec2 uv = foot.uv;
    // The angle is taken from the local coordinates and lies within half a turn of zero; callers
    // bring it to the right turn with `nearest`.
    if (const auto* cylinder = geom::get_if<Cylinder>(&surface_)) {
        const Vec3 q = cylinder->frame.to_local(p);
        uv.x = std::atan2(q.y, q.x);
    }
    return uv;
}

Vec2 PcurveFit::nearest(Vec2 uv, Vec2 reference) const {
    const std::optional<double> periods[2] = {period_.u, period_.v};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!periods[i]) continue;
        const double p = *periods[i], c = coordinate(uv, i);
        // With a period of 2π, a value of 0.1 and a reference of 6.2, the quotient rounds to -1
        // and the result is about 6.383.
        set_coordinate(uv, i, c - p * std::round((c - coordinate(reference, i)) / p));
    }
    return uv;
}

// Appends samples up to `target` so that neighbours differ by less than a quarter turn. `nearest`
// can't tell a move of more than half a turn from a shorter one the other way, so larger jumps are
// halved until they are unmistakable. There must already be a sample before the target.
std::expected<void, GeomError> PcurveFit::settle(double target) {
    struct Pending {
        double t;
        int depth;
    };
    std::vector<Pending> stack{{target, 0}};
    const std::optional<double> periods[2] = {period_.u, period_.v};
    while (!stack.empty()) {
        // Copied, since the pushes below may move the stack's storage.
        const Pending top = stack.back();
        const Sample& last = samples_.back();
        const Vec2 uv = nearest(NORVE_TRY(sample(top.t, last.uv)), last.uv);
        double turn = 0.0;
        for (std::size_t i = 0; i < 2; ++i) {
            if (!periods[i]) continue;
            const double part = std::fabs(coordinate(uv, i) - coordinate(last.uv, i)) / *periods[i];
            if (!std::isnan(part)) turn = std::fmax(turn, part);
        }
        // On a surface without periods the turn stays 0, so the target is accepted at once.
        if (turn < 0.25) {
            samples_.push_back({top.t, uv});
            stack.pop_back();
        } else if (top.depth <= kHalvings - 1 && std::isfinite(turn)) {
            stack.back().depth = top.depth + 1;
            // The midpoint goes on top and is settled first; the target is then sampled again from
            // the new neighbour. A jump of 0.4 turns between t = 0 and t = 1 leads to a sample at
            // 0.5, then back to 1.
            stack.push_back({(last.t + top.t) / 2.0, top.depth + 1});
        } else {
            return std::unexpected(GeomError::Degenerate{
                curve_.geom_kind(), "winds " + platform::plain(turn) + " of a turn around the axis between two of " +
                                        std::to_string(kIntervals) + " samples halved " + std::to_string(kHalvings) +
                                        " times: faster than the pcurve sampling resolves"});
        }
    }
    return {};
}

std::expected<void, GeomError> PcurveFit::march() {
    samples_.reserve(kIntervals + 1);
    grid_.reserve(kIntervals + 1);
    // The first sample has no neighbour, so on a NURBS surface it always searches the whole
    // surface.
    Vec2 first = NORVE_TRY(sample(t0_, std::nullopt));
    if (!nurbs_) {
        if (period_.u) first.x = math::wrap_angle(first.x);
        if (period_.v) first.y = math::wrap_angle(first.y);
    }
    samples_.push_back({t0_, first});
    grid_.push_back(0);
    auto next_extra = extra_.begin();
    for (std::size_t j = 1; j <= kIntervals; ++j) {
        const double target = ts_[j];
        // Extra parameters go in before the grid sample that follows them, keeping the samples in
        // ascending order.
        for (; next_extra != extra_.end() && *next_extra < target; ++next_extra)
            if (*next_extra > samples_.back().t) NORVE_TRY(settle(*next_extra));
        NORVE_TRY(settle(target));
        grid_.push_back(samples_.size() - 1);
    }
    return {};
}

// Answers the fitter at any parameter by projecting again, with the closest stored sample as the
// guide. That sample supplies both the start of the descent and the turn to unwrap to, so the
// source is continuous across a seam.
Vec2 PcurveFit::fit_source(double t) const {
    const std::size_t k = clamped_index(double(kIntervals) * (t - t0_) / (t1_ - t0_), kIntervals);
    std::size_t best = grid_[k];
    const std::size_t lo = grid_[k == 0 ? 0 : k - 1], hi = grid_[std::min(k + 1, kIntervals)];
    // Neighbouring grid samples lie more than two positions apart only when extra samples were
    // inserted, and only then can one of those be closer than the grid sample.
    if (hi - lo > 2)
        for (std::size_t i = lo; i <= hi; ++i)
            if (std::fabs(samples_[i].t - t) < std::fabs(samples_[best].t - t)) best = i;
    const Vec2 reference = samples_[best].uv;
    const auto uv = sample(t, reference);
    // The fitter's source has no error channel, so a failed projection is passed on as NaN.
    if (!uv) return {NAN, NAN};
    return nearest(*uv, reference);
}

std::expected<Curve2, GeomError> PcurveFit::fit(math::Meter& meter) {
    auto source = [&](double t) { return fit_source(t); };
    // The error is measured in space, not in the parameter plane, so the tolerance has the same
    // meaning wherever the surface stretches its parameters.
    auto deviation = [&](double t, Vec2 uv) { return (surface_.point(uv.x, uv.y) - curve_point(t)).norm(); };
    auto spline = nurbs::fit_curve2(source, kPcurveDegree, deviation, meter, t0_, t1_, tol_);
    if (!spline) return std::unexpected(fit_failure(std::move(spline).error()));
    return nurbs::NurbsCurve2(std::move(*spline));
}

}  // namespace

// An interruption keeps its own error kind, so a caller can tell a stopped fit from one that
// failed.
GeomError fit_failure(nurbs::FitError error) {
    if (const auto* stop = std::get_if<nurbs::FitError::Interrupted>(&error.value))
        return GeomError::Interrupted{stop->record};
    return GeomError::Fit{std::move(error)};
}

std::expected<Curve2, GeomError> fitted_on(const Curve& curve, const Surface& surface, math::Meter& meter, double t0,
                                           double t1, double tolerance) {
    PcurveFit work(curve, surface, t0, t1, tolerance);
    NORVE_TRY(work.singular_ends());
    NORVE_TRY(work.march());
    return work.fit(meter);
}

// Brings the pcurve into clamped NURBS form over t0..t1, then replaces its first and last control
// points. A clamped curve starts and ends on those points, so the requested ends are met exactly
// while the interior control points stay as they were.
std::expected<Curve2, GeomError> pcurve_ending_on(const Curve2& pcurve, std::optional<Vec2> start,
                                                  std::optional<Vec2> end, const Surface& surface,
                                                  math::Meter& meter, double t0, double t1, double tolerance) {
    auto base = [&]() -> std::expected<nurbs::NurbsCurve2, GeomError> {
        if (std::holds_alternative<Line2>(pcurve))
            return nurbs::NurbsCurve2::make(1, {t0, t0, t1, t1}, {pcurve.point(t0), pcurve.point(t1)}, {1.0, 1.0});
        // Used as it stands only if it already covers exactly this range, is clamped and isn't
        // periodic; otherwise it is fitted again below.
        if (const auto* n = std::get_if<nurbs::NurbsCurve2>(&pcurve))
            if (!n->period() && n->domain_start() == t0 && n->domain_end() == t1 && n->clamped()) return *n;
        auto source = [&](double t) { return pcurve.point(t); };
        auto deviation = [&](double t, Vec2 uv) {
            const Vec2 on = pcurve.point(t);
            // Compares the two parameter points by where they lie on the surface, so the tolerance
            // is again a distance in space.
            return (surface.point(uv.x, uv.y) - surface.point(on.x, on.y)).norm();
        };
        auto spline = nurbs::fit_curve2(source, kPcurveDegree, deviation, meter, t0, t1, tolerance);
        if (!spline) return std::unexpected(fit_failure(std::move(spline).error()));
        return nurbs::NurbsCurve2(std::move(*spline));
    }();
    if (!base) return std::unexpected(std::move(base).error());
    std::vector<Vec2> points = base->control_points();
    if (start) points.front() = *start;
    if (end) points.back() = *end;
    auto pinned = nurbs::NurbsCurve2::make(base->degree(), base->knots(), std::move(points), base->weights());
    if (!pinned) return std::unexpected(std::move(pinned).error());
    return std::move(*pinned);
}

}  // namespace norve::geom
