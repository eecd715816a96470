/*
 * Follows one branch of the zero curve F(u, v) = 0 in steps of u and covers it with cells that
 * each hold a single value of v for every u. Each pass of the march first looks for a turning or
 * singular cell to end in, then for closure, and only then takes a step, which is cut short at the
 * next cell edge so that no cell is jumped over. The arcs joined from these cells are later read
 * back to fit a cubic at a fold. Cells are kept in ascending u whichever way the march ran, and u
 * itself is never wrapped.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "geom/trace/torus/tracer.h"
#include "math/periodic.h"
#include "platform/fault.h"
#include "platform/try.h"

namespace norve::geom::trace::torus {

using platform::Vec2;

namespace {

// π·2^-21: the narrowest v window of a step.
constexpr double kNarrowest = 1.4980281131695715e-06;
// Each trial halves the step, so the last one is 2^-40 of the first: from π/8 that is about
// 3.6e-13.
constexpr int kTrials = 41;
// Each pass of the march either returns or adds one cell, so this count also bounds the loop.
constexpr std::size_t kMostCells = 4095;

// A march to the left passes u0 above u1, so the two are sorted here to keep u_lo at or below
// u_hi.
Cell window_cell(double u0, double u1, double lower_v, double upper_v) {
    return {Window{lower_v, upper_v}, std::fmin(u0, u1), std::fmax(u0, u1)};
}

}  // namespace

// The distance in u, measured along the direction, to the nearest place where a step has to end.
// It is a full turn when nothing lies ahead. Wrapping the product with the direction makes a
// leftward distance positive too: from u = 1.5 with direction -1, an edge at 1.1 is 0.4 ahead.
double Tracer::next_edge(double u, double direction, bool closing) const {
    double nearest = math::kTwoPi;
    auto consider = [&](double x) {
        const double d = math::wrap_angle((x - u) * direction);
        // A place the march stands on, or has overshot by rounding, must not count as ahead, or
        // the next step would have length zero.
        if (d <= kSlack) return;
        nearest = std::fmin(nearest, d);
    };
    for (const TurningCell& t : turning_cells) {
        // The branches of a turning cell run from its fold towards its side, so a march in that
        // same direction can only be leaving the fold and never ends there.
        if (t.side == direction) continue;
        consider(t.fold_u + t.side * t.reach_below);
        consider(t.fold_u + t.side * t.reach_above);
    }
    for (const SingularCell& s : walker.singular_cells)
        if (s.passable) consider(s.u - direction * s.reach_u);
    // A closing march can only be recognised as closed at a whole turn of u, so a step has to land
    // there exactly instead of passing it.
    if (closing) consider(0.0);
    return nearest;
}

std::expected<MarchStop, WalkFailure> Tracer::march(double u, double v, double direction, bool closing,
                                                    math::Meter& meter) const {
    const double start_v = v;
    double h = kSixteenthTurn;
    double first_width = 0.0;
    std::vector<Cell> cells;
    // Moves the cells out, so it may run only once, as the last act of the march. Cells are
    // collected in marching order and turned round for a leftward march.
    auto stopped = [&](ArcEnd end, Vec2 at) {
        if (direction < 0.0) std::reverse(cells.begin(), cells.end());
        return MarchStop{end, std::move(cells), at};
    };
    for (;;) {
        NORVE_TRY(meter.tick());

        for (std::size_t i = 0; i < turning_cells.size(); ++i) {
            const TurningCell& t = turning_cells[i];
            if (t.side == direction) continue;
            const double du = math::wrap_offset(t.fold_u - u, math::kTwoPi);
            const double dv = math::wrap_offset(v - t.fold_v, math::kTwoPi);
            const double ahead = du * direction;
            // The lower branch spans v from fold_v - reach_v to fold_v and the upper one the same
            // height above, each with its own reach in u. The slack on both ends admits a u that
            // rounding left just outside the edge where the step was meant to stop.
            if (-t.reach_v <= dv && dv <= 0.0 && -kSlack <= ahead && ahead <= t.reach_below + kSlack) {
                cells.push_back(window_cell(u, u + du, t.fold_v - t.reach_v, t.fold_v));
                // Index 0 names the lower branch and 1 the upper. The end is given as u + du
                // rather than the stored fold_u, so it stays in the march's own turn.
                return stopped(AtTurning{i, 0}, {u + du, t.fold_v});
            }
            if (0.0 <= dv && dv <= t.reach_v && -kSlack <= ahead && ahead <= t.reach_above + kSlack) {
                cells.push_back(window_cell(u, u + du, t.fold_v, t.fold_v + t.reach_v));
                return stopped(AtTurning{i, 1}, {u + du, t.fold_v});
            }
        }

        for (std::size_t i = 0; i < walker.singular_cells.size(); ++i) {
            const SingularCell& s = walker.singular_cells[i];
            if (!s.passable) continue;
            const double du = math::wrap_offset(s.u - u, math::kTwoPi);
            const double dv = math::wrap_offset(v - s.v, math::kTwoPi);
            const double ahead = du * direction;
            // The strict lower bound keeps a march that stands on the singular point from entering
            // the same cell again.
            if (!(0.0 < ahead && ahead <= s.reach_u + kSlack && std::fabs(dv) <= s.half_v)) continue;
            const Vec2 anchor{u + du, s.v};
            const double predicted = s.v + (u - anchor.x) * s.slope;
            const double lo = s.v - s.half_v, hi = s.v + s.half_v;
            double separator = predicted;
            if (lo <= hi) {
                // The separator divides the upper from the lower passage at this u. If no root is
                // found in the cell's height, the straight line through the anchor with the cell's
                // slope stands in, clamped to that height.
                const auto root = walker.separator(u, lo, hi);
                separator = root ? *root : std::clamp(predicted, lo, hi);
            }
            // Above the separator in the cell's own v: the march may be whole turns away.
            const bool upper = s.v + dv > separator;
            cells.push_back({Passage{upper, i, anchor.x, anchor.y}, std::fmin(u, anchor.x), std::fmax(u, anchor.x)});
            // Bit 0 holds upper or lower and bit 1 the marching direction, so a leftward march
            // above the separator gives 3.
            const unsigned code = (upper ? 1u : 0u) + (direction < 0.0 ? 2u : 0u);
            return stopped(AtSingular{i, code}, anchor);
        }

        if (!cells.empty()) {
            // Tested only once a cell exists, since the start itself would pass. A return to u = 0
            // at another v is not closure: the curve winds round more than once, and the march
            // goes on.
            if (closing && std::fabs(math::wrap_offset(u, math::kTwoPi)) <= kSlack &&
                std::fabs(math::wrap_offset(v - start_v, math::kTwoPi)) <= first_width)
                return stopped(Closed{}, {u, v});
            if (cells.size() > kMostCells) return std::unexpected(SectionFault::IndistinctTurningPoints);
        }

        const double limit = next_edge(u, direction, closing);
        const WalkerValue here = walker.value(u, v);
        // Twice the steepness |dv/du| of the curve here. Where F_v is zero and F_u is not, this is
        // infinite, every trial is skipped and the march fails.
        const double k = 2.0 * std::fabs(here.du / here.dv);
        double s = std::fmin(h, limit);
        bool accepted = false;
        for (int trial = 0; trial < kTrials; ++trial, s /= 2.0) {
            const double next = u + direction * s;
            // The window's half height must leave room for the curve's climb during the step. With
            // steepness 3, k is 6: s = 0.393 asks for 2.36 and s = 0.196 for 1.18, both above π/4,
            // and s = 0.098 is the first to pass, with 0.589.
            double w = std::fmax(k * s, s / 2.0);
            if (w < kNarrowest) w = kNarrowest;
            if (w > kEighthTurn) continue;
            const double lo = std::fmin(u, next), hi = std::fmax(u, next);
            // One sign of F_v over the whole box makes F monotone in v, and opposite signs on the
            // bottom and top edges then give exactly one root at each u. Both parts are needed:
            // the first alone allows no root, the second alone allows three.
            if (!section.sign_over(SignProbe::Dv, lo, hi, v - w, v + w)) continue;
            const auto below = section.sign_over(SignProbe::Value, lo, hi, v - w, v - w);
            const auto above = section.sign_over(SignProbe::Value, lo, hi, v + w, v + w);
            if (!below || !above || *below == *above) continue;
            cells.push_back(window_cell(u, next, v - w, v + w));
            if (cells.size() == 1) first_width = w;
            v = walker.root_v(next, v - w, v + w);
            u = next;
            // Growth is at most twofold per step, so after a hard stretch the step recovers
            // gradually up to π/8.
            h = std::fmin(2.0 * s, kSixteenthTurn);
            accepted = true;
            break;
        }
        if (!accepted) return std::unexpected(SectionFault::IndistinctTurningPoints);
    }
}

std::expected<Marched, WalkFailure> Tracer::arc_from(const Cell& start, const ArcEnd& start_end, Vec2 from, Vec2 at,
                                                     double direction, math::Meter& meter) const {
    // The march begins at the far edge of the start cell, while the arc itself begins at `from`
    // inside it. The start cell is then put at the low or high end to keep the cells ascending in
    // u.
    MarchStop stop = NORVE_TRY(march(at.x, at.y, direction, false, meter));
    if (direction > 0.0) stop.cells.insert(stop.cells.begin(), start);
    else stop.cells.push_back(start);
    Marched out{TorusArc{{}, std::move(stop.cells), from, stop.end}, {start_end, stop.stop}};
    return out;
}

// Fits v - fold_v = c1·x + c2·x² + c3·x³ with x = √|u - fold_u|, the form in which a curve with a
// vertical tangent is smooth. No fold is returned when the end is not at a turning point or the
// arc leaves too little room.
std::optional<Fold> Tracer::fold(const Marched& marched, std::size_t end) const {
    if (end > 1) throw InternalFault("kernel bug: a fold asked of arc end " + std::to_string(end));
    const AtTurning* at = std::get_if<AtTurning>(&marched.ends[end]);
    const auto& cells = marched.arc.cells;
    if (!at || at->cell >= turning_cells.size() || cells.empty()) return std::nullopt;
    const TurningCell& t = turning_cells[at->cell];
    // The fold in the arc's own u: the arc's end there, which a march across the seam has moved
    // by whole turns and which the branch spans name exactly.
    const double fold_u = end == 0 ? marched.arc.from.x : marched.arc.to.x;
    // The far edge of the cell touching the fold: the first cell when the arc runs to larger u,
    // otherwise the last.
    const double near_u = t.side > 0.0 ? cells.front().u_hi : cells.back().u_lo;
    const double d = std::fabs(near_u - fold_u);
    // Near the fold |u - fold_u| is about kappa·(v - fold_v)², so this limit keeps the v distance
    // near 0.001. For kappa = 1 the reach is 1e-6 and s is 1e-3.
    const double reach = std::fmin(d, t.kappa * 0.001 * 0.001);
    if (!(reach > kSlack)) return std::nullopt;

    const double ur = fold_u + t.side * reach;
    const double vr = walker.v_on(marched.arc, ur);
    const double a = std::fabs(vr - t.fold_v);
    const WalkerValue here = walker.value(ur, vr);
    const double s = std::sqrt(reach);
    double c1 = 1.0 / std::sqrt(t.kappa);
    // big_a and big_b are what the leading term leaves of the value and of the x-derivative at x =
    // s; the factor 2s turns dv/du into dv/dx. The two equations c2·s² + c3·s³ = big_a and 2·c2·s
    // + 3·c3·s² = big_b give c2 and c3.
    const double big_a = a - c1 * s;
    const double big_b = 2.0 * std::fabs(here.du / here.dv) * s - c1;
    double c2 = (3.0 * big_a - s * big_b) / (s * s);
    double c3 = (s * big_b - 2.0 * big_a) / (s * s * s);
    // The cubic must rise monotonically from the fold to the arc.
    auto rising = [&](double x) { return c1 + 2.0 * c2 * x + 3.0 * c3 * x * x > 0.0; };
    bool keep = std::isfinite(c1) && std::isfinite(c2) && std::isfinite(c3) && rising(0.0) && rising(s);
    // The derivative is a quadratic, so being positive at both ends is not enough; its stationary
    // point is checked too when it falls between them.
    if (keep && c3 != 0.0) {
        const double stationary = -c2 / (3.0 * c3);
        if (stationary > 0.0 && stationary < s) keep = rising(stationary);
    }
    // The fallback is a pure square root through the arc's point at the reach: the value still
    // matches there, the slope no longer does.
    if (!keep) c1 = a / s, c2 = 0.0, c3 = 0.0;
    if (vr == t.fold_v || std::isnan(vr)) return std::nullopt;
    const double sigma = vr > t.fold_v ? 1.0 : -1.0;
    return Fold{fold_u, t.fold_v, fold_u - t.half_u, fold_u + t.half_u, reach, sigma * c1, sigma * c2, sigma * c3};
}

}  // namespace norve::geom::trace::torus
