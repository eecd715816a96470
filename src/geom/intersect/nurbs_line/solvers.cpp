/*
 * Refines rough polynomial zeros into points on the true surface. `isolate` runs the common-zero
 * solver and splits boxes where it reports a continuum; `search_front` groups the continuum cells
 * and seeds `search` from them. `search` first calls `descend` to reach the line and, failing
 * that, `critical` to find a nearby closest approach. `extremum` and `settle` serve single points:
 * one estimates the fold beside a crossing, the other brings parameters back into the domain.
 */
#include <algorithm>
#include <cmath>
#include <numeric>

#include "geom/intersect/nurbs_line/query.h"
#include "math/precision.h"
#include "platform/ieee.h"

namespace norve::geom::intersect::nurbs_line {

using platform::Vec2;
using platform::Vec3;

namespace {

constexpr int kIterations = 64;
constexpr int kDampings = 12;
constexpr int kHalvings = 12;
constexpr int kValleySteps = 12;
constexpr unsigned kMaxDepth = 2;
constexpr std::size_t kMaxSeeds = 16;

// A NaN passes through unchanged, so the solvers must reject it by their own comparisons.
double clamp(double x, ParamRange r) { return std::min(std::max(x, r.lo), r.hi); }
Vec2 clamp(Vec2 p, const ParamBox& box) { return {clamp(p.x, box.u), clamp(p.y, box.v)}; }

// A step is negligible when it moves the surface point by no more than the slack.
bool negligible(const nurbs::SurfaceEval& at, Vec2 step, double slack) {
    // By the triangle inequality this sum bounds the first-order movement of the surface point.
    return at.du.norm() * std::abs(step.x) + at.dv.norm() * std::abs(step.y) <= slack;
}

// The unit eigenvector of the symmetric [[a, b], [b, c]] for the eigenvalue l, from the longer of
// two candidate vectors; none when that length is not positive and finite.
std::optional<Vec2> eigenvector(Vec2 first, Vec2 second) {
    // One candidate can vanish while the other is sound. For diag(4, 1) and eigenvalue 1 the
    // vectors are (0, 0) and (0, −3), and the second gives (0, −1).
    const Vec2 v = first.norm() >= second.norm() ? first : second;
    const double length = v.norm();
    if (!(length > 0.0) || !std::isfinite(length)) return std::nullopt;
    return v / length;
}

bool box_overlap(const Found& a, const Found& b) {
    return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y;
}

double low(const Found& f, std::size_t axis) { return axis == 0 ? f.lo.x : f.lo.y; }
double high(const Found& f, std::size_t axis) { return axis == 0 ? f.hi.x : f.hi.y; }

// The number of pairs of boxes whose ranges along an axis meet: the work of a sweep along it.
// A box met by the i-th low corner in sorted order is any earlier one not ended before it.
std::size_t sweep_pairs(std::span<const Found> records, std::size_t axis) {
    std::vector<double> lows, highs;
    lows.reserve(records.size());
    highs.reserve(records.size());
    for (const auto& r : records) {
        lows.push_back(low(r, axis));
        highs.push_back(high(r, axis));
    }
    std::sort(lows.begin(), lows.end(), platform::total_less);
    std::sort(highs.begin(), highs.end(), platform::total_less);
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < lows.size(); ++i) {
        const auto ended = std::lower_bound(highs.begin(), highs.end(), lows[i], platform::total_less) - highs.begin();
        // The minimum keeps the unsigned difference from wrapping when more boxes have ended than
        // have started, as a box with reversed corners could cause.
        pairs += i - std::min(i, static_cast<std::size_t>(ended));
    }
    return pairs;
}

// The solver works in the unit square of the restricted polynomials, so its answers must be scaled
// back: with u from 0.5 to 1, a local 0.5 becomes 0.75.
Zero2 mapped(const Zero2& z, const ParamBox& box) {
    const auto at = [&](Vec2 t) {
        return Vec2{box.u.lo + t.x * (box.u.hi - box.u.lo), box.v.lo + t.y * (box.v.hi - box.v.lo)};
    };
    return {at(z.point), at(z.lo), at(z.hi), z.isolated};
}

}  // namespace

// The distance never rises: a step is taken only if it strictly lowers the squared distance, so
// stopping at any moment returns the best point so far. A start outside `ranges` is moved to its
// edge first.
std::pair<Vec2, double> Query::descend(Vec2 start, const ParamBox& ranges) const {
    const double slack = std::abs(scale) * math::kRelativeZero;
    Vec2 p = clamp(start, ranges);
    nurbs::SurfaceEval e = surface.eval(p.x, p.y);
    Vec2 f = heights(e.point);
    double f2 = f.norm_squared();
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const double xu = x.dot(e.du), xv = x.dot(e.dv), yu = y.dot(e.du), yv = y.dot(e.dv);
        // JᵀJ and Jᵀf for the heights. It leaves out second derivatives, which matter little when
        // the heights are near zero; `second_order` includes them.
        const double a11 = xu * xu + yu * yu, a12 = xu * xv + yu * yv, a22 = xv * xv + yv * yv;
        const Vec2 g{xu * f.x + yu * f.y, xv * f.x + yv * f.y};
        const auto attempt = [&](double lambda, Vec2& point, nurbs::SurfaceEval& eval, Vec2& heights_at,
                                 double& squared) {
            const double b11 = a11 + lambda, b22 = a22 + lambda;
            const double det = b11 * b22 - a12 * a12;
            // A singular or non-finite system counts as a failed attempt, which sends the loop on
            // to a larger damping.
            if (!(det > 0.0) || !std::isfinite(det)) return false;
            const Vec2 delta{-(b22 * g.x - a12 * g.y) / det, -(b11 * g.y - a12 * g.x) / det};
            point = clamp(p + delta, ranges);
            eval = surface.eval(point.x, point.y);
            heights_at = heights(eval.point);
            squared = heights_at.norm_squared();
            // False for a NaN as well, and for a point already exactly on the line, so both end
            // the iteration.
            return squared < f2;
        };
        Vec2 next, next_f;
        nurbs::SurfaceEval next_e;
        double next_f2 = 0.0;
        bool accepted = attempt(0.0, next, next_e, next_f, next_f2);
        for (int k = 0; k < kDampings && !accepted; ++k) {
            // Damping is relative to the trace, so it follows the parametrization's speed: from
            // 1e-6 of it at k = 0 to about 1.8e7 times it at k = 11, where the step is a tiny move
            // down the gradient.
            const double lambda = std::pow(16.0, k) * 1e-6 * (a11 + a22);
            accepted = attempt(lambda, next, next_e, next_f, next_f2);
        }
        if (!accepted) break;
        // Must be computed before `p` and `e` are overwritten, since it measures the step from the
        // old point. The small step itself is still taken.
        const bool done = negligible(e, next - p, slack);
        p = next, e = next_e, f = next_f, f2 = next_f2;
        if (done) break;
    }
    return {p, std::sqrt(f2)};
}

SecondOrder Query::second_order(Vec2 uv) const {
    const nurbs::SurfaceEval s = surface.eval(uv.x, uv.y);
    const Vec2 h = heights(s.point);
    const double xu = x.dot(s.du), xv = x.dot(s.dv), yu = y.dot(s.du), yv = y.dot(s.dv);
    // The height terms times second derivatives are what `descend` ignores. Away from the line
    // they can make the Hessian indefinite, so `critical` has to handle eigenvalues of either
    // sign.
    return {{h.x * xu + h.y * yu, h.x * xv + h.y * yv},
            xu * xu + yu * yu + h.x * x.dot(s.duu) + h.y * y.dot(s.duu),
            xu * xv + yu * yv + h.x * x.dot(s.duv) + h.y * y.dot(s.duv),
            xv * xv + yv * yv + h.x * x.dot(s.dvv) + h.y * y.dot(s.dvv),
            s};
}

Vec2 Query::critical(Vec2 start, const ParamBox& ranges) const {
    const double slack = std::abs(scale) * math::kRelativeZero;
    // Steps along the flattest eigendirection while they lower the gradient along it.
    const auto valley = [&](Vec2 p) {
        for (int step = 0; step < kValleySteps; ++step) {
            const SecondOrder d = second_order(p);
            const double mean = (d.duu + d.dvv) / 2.0;
            const double r = std::sqrt(d.duv * d.duv + (d.duu - d.dvv) * (d.duu - d.dvv) / 4.0);
            // Picks the eigenvalue of smaller magnitude. For duu = 4, dvv = 1, duv = 0 the mean is
            // 2.5 and r is 1.5, giving 1; with both signs reversed it gives −1. A zero would make
            // the step below undefined, so it ends the pass.
            const double l = mean >= 0.0 ? mean - r : mean + r;
            if (l == 0.0) break;
            const auto e = eigenvector({l - d.dvv, d.duv}, {d.duv, l - d.duu});
            if (!e) break;
            const double along = e->dot(d.gradient);
            const Vec2 next = clamp(p - (along / l) * *e, ranges);
            // Only the gradient component along this direction has to fall; the outer loop judges
            // the full gradient. The negated comparison also stops on NaN.
            if (!(std::abs(e->dot(second_order(next).gradient)) < std::abs(along))) break;
            p = next;
        }
        return p;
    };

    Vec2 p = valley(clamp(start, ranges));
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const SecondOrder d = second_order(p);
        const double mean = (d.duu + d.dvv) / 2.0;
        const double r = std::sqrt(d.duv * d.duv + (d.duu - d.dvv) * (d.duu - d.dvv) / 4.0);
        const double plus = mean + r, minus = mean - r;
        // An eigenvalue this small against the other is treated as flat and adds nothing to the
        // step, which avoids a huge move along a valley floor.
        const double cut = math::kRelativeZero * std::max(std::abs(plus), std::abs(minus));
        Vec2 step{0.0, 0.0};
        for (const auto& [lambda, fallback] : {std::pair{plus, Vec2{1.0, 0.0}}, std::pair{minus, Vec2{0.0, 1.0}}}) {
            if (!(std::abs(lambda) > cut)) continue;
            // With equal eigenvalues, as for duu = dvv = 3 and duv = 0, both candidates are zero.
            // The fallbacks are then the two axes, so the pair stays orthogonal and the step
            // complete.
            const Vec2 e = eigenvector({d.duv, lambda - d.duu}, {lambda - d.dvv, d.duv}).value_or(fallback);
            // Dividing by the signed eigenvalue heads for any critical point, saddles and maxima
            // included. That is why trials are compared by gradient length, not by distance.
            step = step - (e.dot(d.gradient) / lambda) * e;
        }
        if (!step.is_finite() || (step.x == 0.0 && step.y == 0.0)) return p;
        const double here = std::hypot(d.gradient.x, d.gradient.y);
        std::optional<Vec2> accepted;
        double factor = 1.0;
        // Factors run from 1 down to 1/4096, thirteen trials at most. Each trial is compared after
        // its valley pass, so the accepted point may differ from the plain Newton step.
        for (int halving = 0; halving <= kHalvings && !accepted; ++halving, factor /= 2.0) {
            const Vec2 trial = valley(clamp(p + factor * step, ranges));
            const Vec2 g = second_order(trial).gradient;
            if (std::hypot(g.x, g.y) < here) accepted = trial;
        }
        if (!accepted) return p;
        // Needs the old `p`, so it comes before the assignment.
        const bool done = negligible(surface.eval(accepted->x, accepted->y), *accepted - p, slack);
        p = *accepted;
        if (done) return p;
    }
    return p;
}

std::pair<bool, double> Query::is_critical(Vec2 uv) const {
    const SecondOrder d = second_order(uv);
    const auto& s = d.eval;
    const double jacobian =
        std::hypot(std::hypot(x.dot(s.du), x.dot(s.dv)), std::hypot(y.dot(s.du), y.dot(s.dv)));
    const double gradient = std::hypot(d.gradient.x, d.gradient.y);
    // The gradient is the transposed Jacobian times the heights, so heights within scale·kOnLine
    // always pass this bound. Farther out, it passes only where the heights are nearly orthogonal
    // to both columns.
    return {gradient <= scale * kOnLine * jacobian, gradient};
}

std::optional<Fold> Query::extremum(Vec2 uv) const {
    const nurbs::SurfaceEval s = surface.eval(uv.x, uv.y);
    const Vec3 normal = s.du.cross(s.dv);
    const double nn = normal.norm_squared();
    const double e = s.du.dot(s.du), f = s.du.dot(s.dv), g = s.dv.dot(s.dv);
    const double det = e * g - f * f;
    if (nn == 0.0 || !(det > 0.0) || !std::isfinite(det)) return std::nullopt;
    const Vec3 n = normal / std::sqrt(nn);
    const double c = n.dot(direction);
    const Vec3 d = direction - c * n;
    const double su = s.du.dot(d), sv = s.dv.dot(d);
    // Parameter rates of d, the tangential part of the direction, found through the first
    // fundamental form as in `form`. Here d is not normalized, so the curvature below carries its
    // squared length.
    const double a = (g * su - f * sv) / det, b = (e * sv - f * su) / det;
    const double curvature = n.dot(s.duu * (a * a) + s.duv * (2.0 * a * b) + s.dvv * (b * b));
    // Compares the bulge that this curvature produces across the whole bounding diagonal,
    // curvature·size²/2 for a unit tangent, with the on-line distance. Anything smaller counts as
    // flat, and dividing by it would throw the fold far away.
    if (std::abs(curvature) > d.norm_squared() * 2.0 * scale * kOnLine / (size * size)) {
        // Near the crossing the line's height over the surface is about c·s − curvature·s²/2,
        // extreme at s = c/curvature. With c = 0.01 and curvature 0.5 the step is 0.02 and the sag
        // 0.0001.
        const double step = c / curvature;
        return Fold{{uv.x + step * a, uv.y + step * b}, step, c * c / (2.0 * std::abs(curvature))};
    }
    // A flat surface has no fold to step to. A line within the angular tolerance of it is reported
    // as its own fold with no sag, a steeper one as having none.
    if (std::abs(c) <= angular) return Fold{uv, 0.0, 0.0};
    return std::nullopt;
}

std::optional<Vec2> Query::settle(Vec2 uv) const {
    const nurbs::SurfaceEval s = surface.eval(uv.x, uv.y);
    const double m = std::abs(8.0 * scale) * math::kRelativeZero;
    // `speed` is the length of the surface derivative, turning a parameter gap into a distance
    // comparable with m. The same gap can therefore be accepted where the surface moves slowly and
    // refused where it moves fast.
    const auto one = [&](double t, ParamRange r, std::optional<double> p, double speed) -> std::optional<double> {
        // A parameter that is not a number lies nowhere in the domain.
        if (std::isnan(t)) return std::nullopt;
        if (p) {
            double w = std::fmod(t - r.lo, *p);
            // fmod keeps the sign of its first argument: in [0, 1] with period 1, t = −0.25 gives
            // −0.25 and becomes 0.75.
            if (w < 0.0) w += std::abs(*p);
            w += r.lo;
            if (std::isnan(w)) return std::nullopt;
            // Points at or just before the upper end become the lower end, so a seam point has one
            // representative.
            if (w >= r.hi || (r.hi - w) * speed <= m) return r.lo;
            return w;
        }
        if (t < r.lo) return (r.lo - t) * speed <= m ? std::optional<double>(r.lo) : std::nullopt;
        if (t > r.hi) return (t - r.hi) * speed <= m ? std::optional<double>(r.hi) : std::nullopt;
        return t;
    };
    const auto u = one(uv.x, domain.u, period[0], s.du.norm());
    if (!u) return std::nullopt;
    const auto v = one(uv.y, domain.v, period[1], s.dv.norm());
    if (!v) return std::nullopt;
    return Vec2{*u, *v};
}

std::expected<void, math::Interrupted> Query::isolate(const Poly2& f, const Poly2& g, std::array<double, 2> tolerances,
                                                      std::span<const GateSpec> gates, const ParamBox& box,
                                                      unsigned depth, Isolated& out, math::Meter& meter) const {
    const bool whole = box == ParamBox{{0.0, 1.0}, {0.0, 1.0}};
    const auto restrict = [&](const Poly2& p) {
        return whole ? p : p.restricted({box.u.lo, box.u.hi}, {box.v.lo, box.v.hi});
    };
    const Poly2 fr = restrict(f), gr = restrict(g);
    // Filled completely before any gate is built from its elements, so they do not move while
    // `solver_gates` is in use.
    std::vector<Poly2> gate_polys;
    gate_polys.reserve(gates.size());
    for (const auto& gate : gates) gate_polys.push_back(restrict(gate.poly));
    std::vector<Gate> solver_gates;
    solver_gates.reserve(gates.size());
    for (std::size_t i = 0; i < gates.size(); ++i)
        solver_gates.push_back(Gate{gate_polys[i], gates[i].tolerance, gates[i].one_sided});

    auto solved = common_zeros_with(fr, gr, tolerances[0], tolerances[1], solver_gates, true, meter);
    if (!solved) return std::unexpected(solved.error());
    if (const auto* zeros = std::get_if<CommonZeros>(&*solved)) {
        for (const auto& z : zeros->zeros) out.zeros.push_back(mapped(z, box));
        return {};
    }
    const auto& continuum = std::get<Continuum>(*solved);
    // What the solver found on this box is dropped, because the quarters search the same area
    // again from the unrestricted polynomials. Two levels give at most 16 boxes of side 1/4. A
    // zero on a shared edge can come back from more than one quarter; nothing here merges them.
    if (depth < kMaxDepth) {
        const double um = (box.u.lo + box.u.hi) / 2.0, vm = (box.v.lo + box.v.hi) / 2.0;
        const ParamBox quarters[] = {{{box.u.lo, um}, {box.v.lo, vm}},
                                     {{um, box.u.hi}, {box.v.lo, vm}},
                                     {{box.u.lo, um}, {vm, box.v.hi}},
                                     {{um, box.u.hi}, {vm, box.v.hi}}};
        for (const auto& quarter : quarters)
            if (auto r = isolate(f, g, tolerances, gates, quarter, depth + 1, out, meter); !r) return r;
        return {};
    }
    // At the last depth the resolved zeros join the ordinary ones, and the open cells go to
    // `continuum` for `search_front`.
    for (const auto& z : continuum.found) out.zeros.push_back(mapped(z, box));
    for (const auto& z : continuum.open) out.continuum.push_back(mapped(z, box));
    return {};
}

void Query::search(const Found& seed, Collected& collected) const {
    const double on_line = scale * kOnLine;
    const auto [uv, d] = descend(seed.uv, {{seed.lo.x, seed.hi.x}, {seed.lo.y, seed.hi.y}});
    if (d <= on_line) {
        collected.founds.push_back({uv, seed.lo, seed.hi});
        return;
    }
    if (d > tolerance) return;
    // The descent stalled short of the line but within tolerance, so a closest approach may be
    // near. It may lie outside the seed's box or across a seam, hence the widened domain.
    const Vec2 c = critical(uv, widened());
    const double dc = distance_at(c);
    // Reaching the line is enough for a crossing; a touch must also prove critical, or a point
    // where the solver merely stopped would be reported.
    if (dc <= on_line)
        collected.founds.push_back({c, seed.lo, seed.hi});
    else if (dc <= tolerance && is_critical(c).first)
        collected.touches.push_back({c, dc});
}

std::vector<std::size_t> seed_positions(std::size_t members) {
    const std::size_t m = std::min(members, kMaxSeeds);
    std::vector<std::size_t> out;
    out.reserve(m);
    // For 40 members the positions start 0, 2, 5, 7 and end at 37. With 16 or fewer every member
    // is used, and an empty group gives none without dividing by zero.
    for (std::size_t k = 0; k < m; ++k) out.push_back(k * members / m);
    return out;
}

std::vector<std::vector<std::size_t>> overlap_groups(std::span<const Found> records) {
    // Union-find over overlapping closed boxes; the smaller index is the root.
    const std::size_t n = records.size();
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    // A sweep in order of the low corner along one axis compares only boxes whose ranges along it
    // meet; along the axis where fewer pairs meet, so that a column of boxes sharing one range
    // (a continuum along an isoline) is swept along its length.
    const std::size_t axis = sweep_pairs(records, 0) <= sweep_pairs(records, 1) ? 0 : 1;
    std::vector<std::size_t> by_lo(n);
    std::iota(by_lo.begin(), by_lo.end(), 0);
    std::stable_sort(by_lo.begin(), by_lo.end(), [&](std::size_t a, std::size_t b) {
        return platform::total_less(low(records[a], axis), low(records[b], axis));
    });
    std::vector<std::size_t> active;
    for (std::size_t i : by_lo) {
        // Strict, so a box ending exactly where this one begins stays active and touching boxes
        // are still joined.
        std::erase_if(active, [&](std::size_t j) { return high(records[j], axis) < low(records[i], axis); });
        for (std::size_t j : active) {
            if (!box_overlap(records[i], records[j])) continue;
            const std::size_t a = root(i), b = root(j);
            // Linking the larger root under the smaller keeps each root the lowest index of its
            // group, which the grouping below relies on.
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
        active.push_back(i);
    }

    // Groups in the order of their first member; members in ascending order.
    std::vector<std::vector<std::size_t>> groups;
    // n marks a root without a group yet, as no group index can reach it. Ascending order visits
    // each root before its other members.
    std::vector<std::size_t> group_of(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = root(i);
        if (group_of[r] == n) {
            group_of[r] = groups.size();
            groups.emplace_back();
        }
        groups[group_of[r]].push_back(i);
    }
    return groups;
}

void Query::search_front(const Piece& piece, std::span<const Zero2> zeros, Collected& collected) const {
    std::vector<Found> records;
    records.reserve(zeros.size());
    for (const auto& z : zeros)
        records.push_back({piece.to_surface(z.point), piece.to_surface(z.lo), piece.to_surface(z.hi)});
    // Orders the records by position rather than by the solver's output, so evenly spaced seeds
    // are also spread along the front.
    std::stable_sort(records.begin(), records.end(), [](const Found& a, const Found& b) {
        return keyed_less<2>({a.uv.x, a.uv.y}, {b.uv.x, b.uv.y});
    });

    for (const auto& members : overlap_groups(records)) {
        // Every seed may move within the hull of its whole group, since the crossing or touch
        // behind a front need not lie in the seed's own cell. That hull is also the box recorded
        // with a crossing.
        Vec2 lo = records[members[0]].lo, hi = records[members[0]].hi;
        for (std::size_t i : members) {
            lo = {std::min(lo.x, records[i].lo.x), std::min(lo.y, records[i].lo.y)};
            hi = {std::max(hi.x, records[i].hi.x), std::max(hi.y, records[i].hi.y)};
        }
        for (std::size_t k : seed_positions(members.size())) search({records[members[k]].uv, lo, hi}, collected);
    }
}

}  // namespace norve::geom::intersect::nurbs_line
