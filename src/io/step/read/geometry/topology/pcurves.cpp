// io/step/read/geometry/topology/pcurves.cpp
#include "io/step/read/geometry/topology/pcurves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "check/classify/domain/face_domain.h"
#include "geom/pcurve/pcurve.h"
#include "io/step/read/geometry/topology/gaps.h"
#include "math/interval.h"
#include "platform/ieee.h"
#include "platform/number_text.h"
#include "platform/try.h"

namespace norve::io::step::reader::topology {

using platform::Vec2;
using platform::Vec3;

namespace {

// Steps of one float that bring a range within its period; a range longer than that is left to
// the interval check (only ends that are not finite get there).
constexpr int kPeriodSteps = 64;

Refusal degenerate(std::uint64_t id, std::string text) { return Refusal::Degenerate{id, std::move(text)}; }

// The parameter of the foot of p on the curve, clamped into a domain without a period.
std::expected<double, Refusal> parameter_of(std::uint64_t id, const geom::Curve& curve, Vec3 p, double period) {
    const auto foot = curve.project(p);
    if (!foot)
        return std::unexpected(
            degenerate(id, "a vertex of the edge does not project onto its curve: " + foot.error().message()));
    // On a periodic curve the foot is returned as found; `edge_range` then chooses the turn it
    // belongs to.
    if (period != 0.0) return foot->t;
    const geom::ParamRange d = curve.domain();
    // The bounds are sorted first because `std::clamp` requires its low bound not to exceed its
    // high one.
    return std::clamp(foot->t, std::min(d.lo, d.hi), std::max(d.lo, d.hi));
}

}  // namespace

// Takes the low end from the start vertex and seeks a high end past it: one period on for a closed
// edge, the projected end vertex for an open one. A closed edge on a curve without a period takes
// the whole domain instead.
std::expected<geom::ParamRange, Refusal> edge_range(std::uint64_t edge_id, const geom::Curve& curve, Vec3 start,
                                                    Vec3 end, bool closed) {
    const double period = check::curve_period(curve);
    const geom::ParamRange domain = curve.domain();
    const bool finite_domain = std::isfinite(domain.lo) && std::isfinite(domain.hi);
    const double lo = NORVE_TRY(parameter_of(edge_id, curve, start, period));
    double hi = 0.0;
    if (closed && period != 0.0) {
        // The end vertex is not projected here; it would land on the start and give an empty
        // range.
        hi = lo + period;
    } else if (closed) {
        if (!finite_domain) return std::unexpected(degenerate(edge_id, "a closed edge on an open curve"));
        // The range comes from the domain alone, so the start's own parameter plays no part in it.
        return geom::ParamRange{domain.lo, domain.hi};
    } else {
        hi = NORVE_TRY(parameter_of(edge_id, curve, end, period));
        if (period != 0.0 && hi <= lo) {
            // Adds the fewest whole periods that bring the end past the start. With period 10, a
            // start at 7 and an end at 3 it becomes 13; a start at 27 needs three periods and
            // gives 33. Equal parameters give one full turn.
            hi = hi + period * (1.0 + std::floor((lo - hi) / period));
        } else if (period == 0.0 && hi <= lo && finite_domain) {
            // The end projected onto the start of a curve that closes on itself.
            const double scale = std::max(std::abs(domain.lo), std::abs(domain.hi));
            const Vec3 first = curve.point(domain.lo);
            // Both must hold: the end's parameter sits at the bottom of the domain, and the
            // curve's first and last points coincide. On a closed curve over [0, 1], an edge from
            // 0.4 whose end projects to 0 then ends at 1.
            if (std::abs(hi - domain.lo) <= math::kRelativeZero * scale &&
                (first - curve.point(domain.hi)).norm() <= math::kRelativeZero * first.norm())
                hi = domain.hi;
        }
        // Without a period there is no further turn to try, so an end that is still not past the
        // start is refused.
        if (period == 0.0 && hi <= lo)
            return std::unexpected(degenerate(edge_id, "the edge's end is at " + platform::plain(hi) +
                                                           " on its curve, not past its start at " +
                                                           platform::plain(lo)));
    }
    // Adding a period can round to a length slightly above it, so the end is lowered one float at
    // a time until the range fits.
    for (int step = 0; period != 0.0 && step < kPeriodSteps && hi - lo > period; ++step)
        hi = std::nextafter(hi, -platform::kInf);
    // The last check for every path but the whole-domain one: bounds that do not form an interval
    // become a refusal.
    if (auto interval = math::Interval::make(lo, hi); !interval)
        return std::unexpected(degenerate(edge_id, interval.error().message()));
    return geom::ParamRange{lo, hi};
}

// Tells whether the edge passes through the point strictly between its ends, and at which
// parameter. The number means something only when the flag is true.
std::pair<bool, double> through(const Edge& edge, Vec3 point, double tolerance) {
    const double lo = edge.range.lo, hi = edge.range.hi;
    // A point at either end of the edge is already met there and does not count as passed through.
    if ((edge.curve.point(lo) - point).norm() <= tolerance || (edge.curve.point(hi) - point).norm() <= tolerance)
        return {false, 0.0};
    const auto foot = edge.curve.project(point);
    // The negated comparison also rejects a distance that is NaN.
    if (!foot || !(foot->distance <= tolerance)) return {false, 0.0};
    double t = foot->t;
    if (const double period = check::curve_period(edge.curve); period != 0.0) {
        // Moves the foot into the period that begins at `lo`, since the projection may answer in
        // another turn. With `lo` 350, period 360 and a foot at 10, the remainder is 20 and t
        // becomes 370.
        double r = std::fmod(t - lo, period);
        if (r < 0.0) r += period;
        // Adding the period to a tiny negative remainder can round to the period itself, which
        // stands for the start.
        if (r >= period) r = 0.0;
        t = lo + r;
    }
    if (lo < t && t < hi) return {true, t};
    return {false, 0.0};
}

Refusal PcurveFault::refusal(std::uint64_t edge_id, std::uint64_t face_id, double cap) const {
    if (const Gap* g = std::get_if<Gap>(&value)) return Refusal::Gap{edge_id, g->gap, cap};
    return Refusal::Pcurve{edge_id, face_id, std::get<Geom>(value).error.message()};
}

// Retries the fit at growing tolerances up to twice the cap. Only a poor fit or a curve lying off
// the surface leads to a retry; other errors end the climb at once. The true gap is measured only
// after a first such failure, so an edge that fits straight away never pays for it.
std::expected<geom::Curve2, PcurveFault> climb(const FitAt& fit, const std::function<double()>& worst, double first,
                                               double cap) {
    const auto fail = [](PcurveFault::Value v) { return std::unexpected(PcurveFault{std::move(v)}); };
    // Written so that a cap that is not a number stops the ladder at its first failure.
    const auto at_top = [&](double tol) { return !(tol < 2.0 * cap); };
    double tol = first;
    bool measured = false;
    while (true) {
        auto pcurve = fit(tol);
        if (pcurve) return std::move(*pcurve);
        double m = tol;
        if (const auto* off = pcurve.error().get_if<geom::GeomError::NotOnSurface>()) {
            // A deviation that is not a number is no fit at any tolerance.
            if (!(off->distance <= cap)) return fail(PcurveFault::Gap{off->distance});
            // The next step starts from the larger of the tolerance tried and the deviation found,
            // so it does not spend tries on tolerances below that deviation.
            m = std::max(tol, off->distance);
        } else if (pcurve.error().is<geom::GeomError::Fit>()) {
            // At the top a failed fit is reported with its own error; a curve off the surface goes
            // on to be reported as a gap below.
            if (at_top(tol)) return fail(PcurveFault::Geom{std::move(pcurve.error())});
        } else {
            return fail(PcurveFault::Geom{std::move(pcurve.error())});
        }
        if (at_top(tol)) return fail(PcurveFault::Gap{2.0 * m});
        double next = 2.0 * m;
        if (!measured) {
            // Measured once, as the gap between curve and surface does not depend on the fit
            // tolerance.
            measured = true;
            const double w = worst();
            if (!(w <= cap)) return fail(PcurveFault::Gap{w});
            // With tolerance 1, a deviation of 3, a measured gap of 2 and cap 10, doubling gives 6
            // but the gap asks for 8, so the next try is at 8.
            next = std::max(next, 4.0 * w);
        }
        // Limiting the step makes the last try fall on twice the cap itself, where `at_top` then
        // holds.
        tol = std::min(next, 2.0 * cap);
    }
}

std::expected<geom::Curve2, PcurveFault> fitted(const Edge& edge, const geom::Surface& surface,
                                                const math::Precision& precision, math::Meter& meter, double lo,
                                                double hi, double cap) {
    const auto fit = [&](double tol) {
        // Only the linear tolerance climbs; the angular one stays as the precision gives it.
        return geom::pcurve_on(edge.curve, lo, hi, surface, math::Tolerance{tol, precision.angular_tolerance}, meter);
    };
    // Null for other kinds of surface, which then project each point afresh.
    const auto* nurbs = geom::get_if<geom::nurbs::NurbsSurface>(&surface);
    const double tol = precision.default_tolerance;
    const auto worst = [&] {
        // The foot of each point on a NURBS surface is first sought from the foot before it (the
        // grid's neighbour, or the refinement's last probe), and taken where it lies no more than
        // the tolerance farther than that one; the whole surface is searched only where it does
        // not, which on a curve following the surface is never past the first point.
        std::optional<geom::SurfaceProjection> last;
        return worst_gap(dense_grid(lo, hi), tol, [&](double t) {
            const Vec3 p = edge.curve.point(t);
            if (nurbs != nullptr && last) {
                const geom::SurfaceProjection local = nurbs->project_from(p, last->uv);
                if (local.distance <= last->distance + tol) {
                    last = local;
                    return local.distance;
                }
            }
            auto foot = surface.project(p);
            // A failed projection clears `last`, so the next point searches the whole surface
            // again, and it adds 0.0 to the measurement.
            last = foot ? std::optional<geom::SurfaceProjection>(*foot) : std::nullopt;
            return foot ? foot->distance : 0.0;
        });
    };
    return climb(fit, worst, precision.default_tolerance, cap);
}

// Both steps are needed: reversing the order alone would leave each step running against its
// neighbours.
void turn(std::vector<Step>& steps) {
    std::reverse(steps.begin(), steps.end());
    for (Step& s : steps) s.orientation = !s.orientation;
}

LoopBox loop_box(std::span<const Use> uses) {
    // The inverted infinities let the first point set the box. A loop without uses keeps them, and
    // its middle is then NaN, which `place_along` leaves in place.
    LoopBox box{{platform::kInf, platform::kInf}, {-platform::kInf, -platform::kInf}};
    for (const Use& use : uses)
        for (const double t : {use.range.lo, use.range.hi, (use.range.lo + use.range.hi) / 2.0}) {
            // Only the ends and the middle of each use are sampled, so a pcurve may bulge outside
            // this box.
            const Vec2 p = use.pcurve.point(t);
            // `fmin` and `fmax` pass over a NaN coordinate, so one bad point does not spoil the
            // box.
            box.min = {std::fmin(box.min.x, p.x), std::fmin(box.min.y, p.y)};
            box.max = {std::fmax(box.max.x, p.x), std::fmax(box.max.y, p.y)};
        }
    return box;
}

namespace {

double along(Vec2 p, int direction) { return direction == 0 ? p.x : p.y; }

// One periodic direction of `place_loops`.
void place_along(std::span<std::vector<Use>> loops, int direction, double period, double low) {
    if (loops.empty()) return;
    // A domain without a finite low end is counted from 0.
    const double c = std::isfinite(low) ? low : 0.0;
    std::vector<LoopBox> boxes;
    boxes.reserve(loops.size());
    for (const auto& loop : loops) boxes.push_back(loop_box(loop));
    const auto width = [&](const LoopBox& b) { return along(b.max, direction) - along(b.min, direction); };
    const auto middle = [&](const LoopBox& b) { return (along(b.min, direction) + along(b.max, direction)) / 2.0; };
    // The widest loop is the anchor the others are placed by; on equal widths the earlier one
    // stays.
    std::size_t anchor = 0;
    for (std::size_t i = 1; i < boxes.size(); ++i)
        if (platform::total_less(width(boxes[anchor]), width(boxes[i]))) anchor = i;
    const double k = std::floor((middle(boxes[anchor]) - c) / period);
    // `ref` is the anchor's low edge once its middle lies in the first period from `c`. With
    // period 360 and c = 0, an anchor over [370, 710] has its middle at 540, so k is 1 and `ref`
    // is 10.
    const double ref = along(boxes[anchor].min, direction) - k * period;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        // Brings each loop's middle into the period that begins at `ref`. In that example the
        // anchor moves by -360, and a loop with its middle at 5 moves by +360 to 365.
        const double shift = -period * std::floor((middle(boxes[i]) - ref) / period);
        // An empty loop or one that is not a number stays where it is.
        if (shift == 0.0 || !std::isfinite(shift)) continue;
        const Vec2 w = direction == 0 ? Vec2{shift, 0.0} : Vec2{0.0, shift};
        // All uses of a loop get the same shift, which keeps their junctions as they were.
        for (Use& use : loops[i]) use.pcurve = use.pcurve.translated(w);
    }
}

}  // namespace

void place_loops(std::span<std::vector<Use>> loops, const geom::SurfacePeriod& periods, const geom::ParamBox& domain) {
    // The directions are independent, and one without a period is left alone.
    if (periods.u) place_along(loops, 0, *periods.u, domain.u.lo);
    if (periods.v) place_along(loops, 1, *periods.v, domain.v.lo);
}

void hold_in_domain(geom::Curve2& pcurve, const geom::Surface& surface, const math::Precision& precision, double lo,
                    double hi) {
    const auto* curve = std::get_if<geom::nurbs::NurbsCurve2>(&pcurve);
    // Only a NURBS pcurve on a NURBS surface is held; other pairs return unchanged.
    if (curve == nullptr || !std::holds_alternative<geom::nurbs::NurbsSurface>(surface)) return;
    const geom::SurfacePeriod periods = surface.period();
    const geom::ParamBox domain = surface.domain();
    const auto within = [](double x, geom::ParamRange r, double band) {
        return std::min(r.lo, r.hi) - band <= x && x <= std::max(r.lo, r.hi) + band;
    };
    bool inside = true;
    for (const double t : check_parameters(lo, hi, precision.check_samples)) {
        const Vec2 uv = pcurve.point(t);
        const check::ParamWidths w = check::bands(surface, uv, precision.parametric_tolerance);
        // A periodic direction may leave the domain freely and is not tested. Elsewhere an
        // overshoot within the parametric band is accepted.
        if ((!periods.u && !within(uv.x, domain.u, w.u)) || (!periods.v && !within(uv.y, domain.v, w.v))) {
            inside = false;
            break;
        }
    }
    // A pcurve whose samples all pass is not touched, even if some of its control points lie
    // outside the domain.
    if (inside) return;
    const auto clamp = [](double x, geom::ParamRange r) { return std::clamp(x, std::min(r.lo, r.hi), std::max(r.lo, r.hi)); };
    // Control points are clamped rather than points of the curve: with positive weights the curve
    // stays in their convex hull, so it cannot leave a box that holds them all.
    std::vector<Vec2> points = curve->control_points();
    bool moved = false;
    for (Vec2& p : points) {
        const Vec2 q{periods.u ? p.x : clamp(p.x, domain.u), periods.v ? p.y : clamp(p.y, domain.v)};
        if (q != p) moved = true;
        p = q;
    }
    if (!moved) return;
    auto held = geom::nurbs::NurbsCurve2::make(curve->degree(), curve->knots(), std::move(points), curve->weights());
    // `curve` points into `pcurve`, so the new curve is complete before it replaces the old one.
    // If it cannot be made, the pcurve stays as it was.
    if (held) pcurve = std::move(*held);
}

}  // namespace norve::io::step::reader::topology
