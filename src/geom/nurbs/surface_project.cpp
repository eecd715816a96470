// The nearest point of a NURBS surface: a best-first search over its Bezier patches with a
// bounded Newton polish, and the local Newton descent from a start.
#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geom/nurbs/surface.h"
#include "platform/fault.h"
#include "platform/ieee.h"

namespace norve::geom::nurbs {

using platform::Vec2;
using platform::Vec3;

namespace {

using platform::kInf;
// 2^-24.5: spreads below this share of the scale are one foot.
constexpr double kSpread = 4.2146848510894035e-8;
// Times the scale, this is the distance in space within which a polished foot is moved onto a
// domain end or treated as a pole.
constexpr double kSnap = 8.0 * math::kRelativeZero;
// A patch at this depth may still be halved; its halves, one deeper, are polished but not split
// again.
constexpr std::size_t kMaxDepth = 59;
constexpr int kIterations = 64;
// The step factors tried run from 1 down to 2^-39.
constexpr int kTries = 40;

// The fourth component is the weight, which must not be zero.
Vec3 cartesian(const Homogeneous& h) { return {h[0] / h[3], h[1] / h[3], h[2] / h[3]}; }

using platform::total_less;

// Clamps without hiding a NaN.
double clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

// The largest double below `hi` where x reaches it, so that evaluation stays in the span below.
double below(double x, double hi) { return x < hi ? x : std::nextafter(hi, -kInf); }

// The box starts inside out, so an empty list would measure as infinite; it is reported as 0
// instead.
double diagonal(const std::vector<Vec3>& points) {
    Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
    for (const Vec3& p : points) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    if (points.empty()) return 0.0;
    return (hi - lo).norm();
}

double net_diagonal(const Patch& patch) {
    Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
    for (const Homogeneous& h : patch.net) {
        const Vec3 p = cartesian(h);
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    return (hi - lo).norm();
}

// The measures every search step shares.
struct Scale {
    // `scale` is the largest distance from the origin among the control points and the query
    // point; `tol` is the rounding allowance at that size.
    double scale, tol;
};

Scale scale_of(const std::vector<Vec3>& points, Vec3 x) {
    double s = x.norm();
    for (const Vec3& p : points) s = std::fmax(s, p.norm());
    return {s, math::kRelativeZero * s};
}

// A parameter box as four ends.
struct Box {
    double u0, u1, v0, v1;
};

// One accepted line-search step: its parameters, the evaluation there, the squared distance `f`,
// and the factor by which the Newton step was shortened. A factor of 1 means the full step was
// taken. In `project_from` only the point of `e` is filled in.
struct Try {
    double u, v;
    SurfaceEval e;
    double f;
    double factor;
};

}  // namespace

std::vector<Vec3> Patch::points() const {
    std::vector<Vec3> out;
    out.reserve(net.size());
    for (const Homogeneous& h : net) out.push_back(cartesian(h));
    return out;
}

// With positive weights a patch lies inside the convex hull of its net, so a distance from `x` to
// something enclosing the net can't exceed the distance to the patch. The search relies on this to
// discard patches without looking inside them.
double Patch::lower_bound(Vec3 x) const {
    // The net's points in space once, on the stack for the degrees met in practice.
    constexpr std::size_t kOnStack = 64;
    // A net of degree 7 by 7 has exactly 64 points and still fits; larger ones go through a
    // vector.
    if (net.size() > kOnStack) return lower_bound(points(), x);
    std::array<Vec3, kOnStack> on_stack;
    for (std::size_t i = 0; i < net.size(); ++i) on_stack[i] = cartesian(net[i]);
    return lower_bound(std::span<const Vec3>(on_stack.data(), net.size()), x);
}

// The points must be this patch's own net in net order, since the corners are picked out by index.
// `project` passes the cached points of the root patches here to avoid dividing by the weights for
// each query.
double Patch::lower_bound(std::span<const Vec3> points, Vec3 x) const {
    if (points.size() != net.size())
        throw InternalFault("a patch bound from " + std::to_string(points.size()) + " points of a net of " +
                            std::to_string(net.size()));
    Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf}, sum{0.0, 0.0, 0.0};
    for (const Vec3& q : points) {
        lo = {std::fmin(lo.x, q.x), std::fmin(lo.y, q.y), std::fmin(lo.z, q.z)};
        hi = {std::fmax(hi.x, q.x), std::fmax(hi.y, q.y), std::fmax(hi.z, q.z)};
        sum += q;
    }
    // How far a coordinate lies outside an interval: 5 against 1..3 gives 2, and 2 gives 0. The
    // three excesses together form the distance to the bounding box.
    auto excess = [](double v, double a, double b) { return std::fmax(0.0, std::fmax(a - v, v - b)); };
    const Vec3 out{excess(x.x, lo.x, hi.x), excess(x.y, lo.y, hi.y), excess(x.z, lo.z, hi.z)};
    double bound = out.norm();

    const Vec3 centre = sum / static_cast<double>(net.size());
    const std::size_t q = degree[1] + 1;
    const Vec3 q00 = points[0], q01 = points[degree[1]];
    const Vec3 q10 = points[degree[0] * q], q11 = points.back();
    // Two candidate normals for a separating plane: from the net's centre towards `x`, and the
    // cross product of the patch's mean u and v directions taken from its corners. The second
    // gives a much tighter bound than the box for a flat patch lying at a slant.
    const Vec3 directions[2] = {x - centre, (q10 + q11 - q00 - q01).cross(q01 + q11 - q00 - q10)};
    for (Vec3 g : directions) {
        if (g == Vec3{0.0, 0.0, 0.0}) continue;
        g = g / g.norm();
        // The normal has to point from the patch towards `x`, or the separation below would be
        // measured with the wrong sign.
        if ((x - centre).dot(g) < 0.0) g = -g;
        double b = kInf;
        // The smallest separation along the unit normal is a lower bound on the distance. With `x`
        // at height 5 over a net between heights 0 and 1, the vertical normal gives 4. If the
        // plane doesn't separate them the value is negative and the box bound stands.
        for (const Vec3& p : points) b = std::fmin(b, (x - p).dot(g));
        if (!std::isnan(b)) bound = std::fmax(bound, b);
    }
    return bound;
}

// True means v is the longer direction, which is the value `halves` takes to split v. Each
// direction is measured by its longest control polygon, and equal lengths split u.
bool Patch::longer() const {
    const std::size_t pu = degree[0], pv = degree[1], q = pv + 1;
    auto at = [&](std::size_t a, std::size_t b) { return cartesian(net[a * q + b]); };
    double lu = 0.0, lv = 0.0;
    for (std::size_t b = 0; b <= pv; ++b) {
        double length = 0.0;
        for (std::size_t a = 1; a <= pu; ++a) length += (at(a, b) - at(a - 1, b)).norm();
        lu = std::fmax(lu, length);
    }
    for (std::size_t a = 0; a <= pu; ++a) {
        double length = 0.0;
        for (std::size_t b = 1; b <= pv; ++b) length += (at(a, b) - at(a, b - 1)).norm();
        lv = std::fmax(lv, length);
    }
    return lu < lv;
}

// Splits at the middle by de Casteljau's scheme. It works on the homogeneous coordinates, because
// averaging the divided points would not reproduce a rational surface.
std::array<Patch, 2> Patch::halves(bool direction) const {
    const std::size_t pu = degree[0], pv = degree[1], q = pv + 1;
    std::array<Patch, 2> out;
    for (Patch& half : out) {
        half.net.resize(net.size());
        half.u_range = u_range;
        half.v_range = v_range;
        // The span is inherited unchanged while the box shrinks, so the polish of a small patch
        // still knows how far its polynomial piece reaches.
        half.span_u = span_u;
        half.span_v = span_v;
        half.degree = degree;
        half.depth = depth + 1;
    }
    // `p` is the degree along the split direction, and `lines` counts the rows or columns of the
    // net that are split independently.
    const std::size_t p = direction ? pv : pu, lines = direction ? pu + 1 : pv + 1;
    auto index = [&](std::size_t line, std::size_t k) { return direction ? line * q + k : k * q + line; };
    std::array<Homogeneous, kMaxDegree + 1> work{};
    for (std::size_t line = 0; line < lines; ++line) {
        for (std::size_t k = 0; k <= p; ++k) work[k] = net[index(line, k)];
        // Each level's first value belongs to the lower half and its last to the upper. For degree
        // 2 with a, b, c the lower half becomes a, (a+b)/2, (a+2b+c)/4 and the upper (a+2b+c)/4,
        // (b+c)/2, c. The shared value is the same number in both, so the halves meet without a
        // gap.
        for (std::size_t level = 0; level <= p; ++level) {
            out[0].net[index(line, level)] = work[0];
            out[1].net[index(line, p - level)] = work[p - level];
            // Ascending k allows the averaging to be done in place: `work[k + 1]` is read before
            // it is overwritten.
            for (std::size_t k = 0; k + level < p; ++k)
                for (std::size_t c = 0; c < 4; ++c) work[k][c] = (work[k][c] + work[k + 1][c]) / 2.0;
        }
    }
    if (direction) {
        const double m = (v_range.lo + v_range.hi) / 2.0;
        out[0].v_range = {v_range.lo, m};
        out[1].v_range = {m, v_range.hi};
    } else {
        const double m = (u_range.lo + u_range.hi) / 2.0;
        out[0].u_range = {u_range.lo, m};
        out[1].u_range = {m, u_range.hi};
    }
    return out;
}

// One step towards a minimum of half the squared distance, whose gradient is `g` and whose second
// derivatives are the tangent products plus `d` dotted with the second derivatives. A direction
// that isn't free gets a step of zero, and the free ones are solved without it.
Vec2 newton_step(const SurfaceEval& e, Vec3 d, Vec2 g, FreeDirections free) {
    const double suu = e.du.norm_squared(), svv = e.dv.norm_squared();
    const double huu = suu + d.dot(e.duu), hvv = svv + d.dot(e.dvv);
    if (free.u && free.v) {
        const double huv = e.du.dot(e.dv) + d.dot(e.duv);
        double a, b, c;
        // Tests that the Hessian is positive definite. Otherwise a Newton step could head for a
        // saddle or a maximum, so the tangent products alone are used, with a small damping that
        // keeps them invertible when the tangents are parallel.
        if (huv * huv < huu * hvv && huu > 0.0) {
            a = huu, b = huv, c = hvv;
        } else {
            const double lambda = 0.001 * (suu + svv);
            a = suu + lambda, b = e.du.dot(e.dv), c = svv + lambda;
        }
        const double det = a * c - b * b;
        // Cramer's rule for the 2 by 2 system. With a = 2, b = 0, c = 4 and a gradient of (2, 4)
        // the step is (-1, -1).
        if (det > 0.0) return {-(c * g.x - b * g.y) / det, -(a * g.y - b * g.x) / det};
        return {0.0, 0.0};
    }
    // The same choice in one variable: the full second derivative when positive, then the squared
    // tangent, and no step when the tangent vanishes too.
    auto single = [](double h, double s, double gradient) {
        if (h > 0.0) return -gradient / h;
        if (s > 0.0) return -gradient / s;
        return 0.0;
    };
    if (free.u) return {single(huu, suu, g.x), 0.0};
    if (free.v) return {0.0, single(hvv, svv, g.y)};
    return {0.0, 0.0};
}

namespace {

// A polished point of the search, in the layout of `SurfaceProjection`.
using Candidate = SurfaceProjection;

// The polish of one patch: two bounded Newton passes (the patch's box, then its span's box),
// then snapping to the domain ends and poles.
class Polish {
public:
    // Keeps a reference to the surface, which must outlive this object.
    Polish(const NurbsSurface& surface, Vec3 x, double scale) : surface_(surface), x_(x), scale_(scale) {}

    Candidate run(const Patch& patch) const {
        const Box span{patch.span_u.lo, patch.span_u.hi, patch.span_v.lo, patch.span_v.hi};
        // Starts strictly below the span's upper end, since evaluating at that knot would use the
        // next span's polynomial.
        double u = below(clamp((patch.u_range.lo + patch.u_range.hi) / 2.0, span.u0, span.u1), span.u1);
        double v = below(clamp((patch.v_range.lo + patch.v_range.hi) / 2.0, span.v0, span.v1), span.v1);
        SurfaceEval e = surface_.eval(u, v);
        double f = (e.point - x_).norm_squared();
        const Box own{patch.u_range.lo, patch.u_range.hi, patch.v_range.lo, patch.v_range.hi};
        // The first pass stays in the patch's box to settle on the minimum nearest to it; the
        // second starts from that result and may cross the box's sides as far as the span's ends.
        for (const Box& b : {own, span}) {
            for (int iteration = 0; iteration < kIterations; ++iteration) {
                const Vec3 d = e.point - x_;
                const Vec2 g{d.dot(e.du), d.dot(e.dv)};
                // A coordinate at a bound is held when descent would push it outward. With u at
                // `b.u0` and `g.x` positive, the distance falls only towards smaller u, so u is
                // fixed and v is solved alone.
                const FreeDirections free{!((u <= b.u0 && g.x > 0.0) || (u >= b.u1 && g.x < 0.0)),
                                          !((v <= b.v0 && g.y > 0.0) || (v >= b.v1 && g.y < 0.0))};
                std::optional<Try> best = search(u, v, f, g, newton_step(e, d, g, free), b, patch);
                // A shortened or failed joint step often means that the two directions disagree,
                // so each free direction is also tried alone and the trial with the smallest
                // distance wins.
                if (!best || best->factor < 1.0) {
                    const FreeDirections singles[2] = {{true, false}, {false, true}};
                    const bool allowed[2] = {free.u, free.v};
                    for (int k = 0; k < 2; ++k) {
                        if (!allowed[k]) continue;
                        std::optional<Try> other = search(u, v, f, g, newton_step(e, d, g, singles[k]), b, patch);
                        if (other && (!best || other->f < best->f)) best = other;
                    }
                }
                if (!best) break;
                // Estimates the movement in space from the tangents at the old point, so it has to
                // be computed before `u`, `v` and `e` are replaced.
                const double moved = std::fabs(best->u - u) * e.du.norm() + std::fabs(best->v - v) * e.dv.norm();
                u = best->u, v = best->v, e = best->e, f = best->f;
                if (moved <= math::kRelativeZero * std::fabs(scale_)) break;
            }
        }
        const double t = kSnap * std::fabs(scale_);
        const ParamBox domain = surface_.domain();
        const auto closure = surface_.closure();
        // The parameter offset times the tangent length approximates a distance in space, which is
        // compared with `t`. On a closed direction the upper end becomes the lower one, so a foot
        // on the seam has a single parameter.
        auto snap = [t](double& w, double lo, double hi, double speed, bool closed) {
            if (std::fabs(w - lo) * speed <= t)
                w = lo;
            else if (std::fabs(hi - w) * speed <= t)
                w = closed ? lo : hi;
        };
        snap(u, domain.u.lo, domain.u.hi, e.du.norm(), closure[0].has_value());
        snap(v, domain.v.lo, domain.v.hi, e.dv.norm(), closure[1].has_value());
        // Snapping may have moved the parameters, and the pole tests need the tangents at the
        // final place.
        e = surface_.eval(u, v);
        // When a whole domain's worth of movement in u stays within `t`, the point hardly depends
        // on u. Fixing u to the lower end gives the candidates found at a pole the same
        // parameters.
        const bool pole_u = std::fabs((domain.u.hi - domain.u.lo) * e.du.norm()) <= t;
        const bool pole_v = std::fabs((domain.v.hi - domain.v.lo) * e.dv.norm()) <= t;
        if (pole_u) u = domain.u.lo;
        if (pole_v) v = domain.v.lo;
        if (pole_u || pole_v) e = surface_.eval(u, v);
        return {{u, v}, e.point, (e.point - x_).norm()};
    }

private:
    // The line search: the first of 40 halving factors with sufficient decrease.
    std::optional<Try> search(double u, double v, double f, Vec2 g, Vec2 step, const Box& b,
                              const Patch& patch) const {
        double a = 1.0;
        // Allows for rounding in a squared distance; without it, steps close to the minimum could
        // be refused for noise alone.
        const double slack = math::kRelativeZero * scale_ * scale_;
        for (int k = 0; k < kTries; ++k, a /= 2.0) {
            // The shift is clamped to the box first, and the decrease is then judged by the
            // clamped move, not by the step asked for.
            const double u1 = clamp(u + a * step.x, b.u0, b.u1), v1 = clamp(v + a * step.y, b.v0, b.v1);
            // A trial needs only its point; the derivatives are evaluated for the step taken.
            const double eu = below(u1, patch.span_u.hi), ev = below(v1, patch.span_v.hi);
            const double f1 = (surface_.point(eu, ev) - x_).norm_squared();
            // `f` is the squared distance, so its slope is twice `g`; 2e-4 therefore asks for one
            // ten-thousandth of the decrease the slope predicts.
            if (f1 <= f + 2e-4 * (g.x * (u1 - u) + g.y * (v1 - v)) + slack)
                return Try{u1, v1, surface_.eval(eu, ev), f1, a};
        }
        return std::nullopt;
    }

    const NurbsSurface& surface_;
    Vec3 x_;
    double scale_;
};

// A heap entry: the smallest bound first in the IEEE total order, the earlier push on ties.
struct Queued {
    Patch patch;
    double bound;
    // Makes the pop order of equal bounds repeatable.
    std::uint64_t order;
};

// The heap's "less" puts the entry to pop first at the top.
bool pops_later(const Queued& a, const Queued& b) {
    const auto c = std::strong_order(a.bound, b.bound);
    if (c != 0) return c > 0;
    return a.order > b.order;
}

}  // namespace

// The root patches, their middle points and their net points don't depend on the query, so they
// are computed once, on first use, even when several threads project together. The three lists run
// in parallel by index.
const NurbsSurface::Roots::Made& NurbsSurface::Roots::made(const NurbsSurface& surface) const {
    std::call_once(once_, [&] {
        made_.patches = surface.patches();
        made_.middles.reserve(made_.patches.size());
        made_.points.reserve(made_.patches.size());
        for (const Patch& patch : made_.patches) {
            made_.middles.push_back(surface.point((patch.u_range.lo + patch.u_range.hi) / 2.0,
                                                  (patch.v_range.lo + patch.v_range.hi) / 2.0));
            made_.points.push_back(patch.points());
        }
    });
    return made_;
}

// Branch and bound: the heap holds patches by lower bound, while `best` holds the smallest
// distance seen at a real surface point. Patches are split until small, then polished into
// candidates. The candidates within tolerance of the nearest must agree on one point in space, or
// the answer is ambiguous.
std::expected<SurfaceProjection, GeomError> NurbsSurface::project(Vec3 x) const {
    if (!x.is_finite())
        return std::unexpected(
            GeomError::Degenerate{GeomKind::point(), "the point " + point_text(x) + " to project is not finite"});
    const GeomKind kind = GeomKind::surface(SurfaceKind::Nurbs);
    const Scale s = scale_of(net_->control_points, x);
    const double diag = diagonal(net_->control_points);
    double best = kInf;
    std::vector<Queued> heap;
    std::uint64_t order = 0;
    // A patch is measured at the middle of its box, then kept while its bound can still win.
    auto measured = [&](const Patch& patch, Vec3 middle, const std::vector<Vec3>* points) {
        // The middle is a point of the surface, so its distance is an upper bound on the answer
        // and may rule out other patches straight away.
        best = std::fmin(best, (middle - x).norm());
        const double b = points ? patch.lower_bound(*points, x) : patch.lower_bound(x);
        return b <= best + s.tol ? std::optional<double>(b) : std::nullopt;
    };
    auto push = [&](Patch patch, double b) {
        heap.push_back({std::move(patch), b, order++});
        std::push_heap(heap.begin(), heap.end(), pops_later);
    };
    auto offer = [&](Patch patch) {
        const Vec3 middle =
            point((patch.u_range.lo + patch.u_range.hi) / 2.0, (patch.v_range.lo + patch.v_range.hi) / 2.0);
        if (const std::optional<double> b = measured(patch, middle, nullptr)) push(std::move(patch), *b);
    };
    // The cached lists are shared between calls, so a root patch is copied when it enters the
    // heap.
    const std::vector<Patch>& roots = net_->roots.patches(*this);
    const std::vector<Vec3>& middles = net_->roots.middles(*this);
    const std::vector<std::vector<Vec3>>& points = net_->roots.points(*this);
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (const std::optional<double> b = measured(roots[i], middles[i], &points[i])) push(roots[i], *b);

    // Limits the work when many patches stay equally near, as around the centre of a round
    // surface. Ten queued roots allow 4416 pops, after which the point is reported as ambiguous.
    const std::size_t cap = 32 * heap.size() + 4096;
    const double small = diag / 64.0, gap = kSpread * s.scale;
    const Polish polish(*this, x, s.scale);
    std::vector<Candidate> candidates;
    auto halve = [&](const Patch& patch) {
        std::array<Patch, 2> halves = patch.halves(patch.longer());
        offer(std::move(halves[0]));
        offer(std::move(halves[1]));
    };
    // The front has the smallest bound, so once it exceeds `best` by more than the tolerance, no
    // queued patch can hold a nearer point.
    for (std::size_t pops = 0; !heap.empty() && !(heap.front().bound > best + s.tol); ++pops) {
        if (pops == cap) return std::unexpected(GeomError::Ambiguous{x, kind, AmbiguousLocus::MedialAxis});
        std::pop_heap(heap.begin(), heap.end(), pops_later);
        // The entry is moved out before it is used, because `halve` pushes onto the same vector
        // and may reallocate it.
        Queued entry = std::move(heap.back());
        heap.pop_back();
        const Patch& patch = entry.patch;
        if (net_diagonal(patch) > small && patch.depth <= kMaxDepth) {
            halve(patch);
        } else {
            const Candidate c = polish.run(patch);
            candidates.push_back(c);
            best = std::fmin(best, c.distance);
            // A polished distance well above the patch's bound leaves room for a nearer point
            // elsewhere in the patch, so it is split as well. Once the two agree within `gap` the
            // patch is finished.
            if (c.distance - entry.bound > gap && patch.depth <= kMaxDepth) halve(patch);
        }
    }
    const GeomError none =
        GeomError::Degenerate{kind, "the search found no candidate to project onto"};
    if (candidates.empty()) return std::unexpected(none);

    double m = candidates.front().distance;
    for (const Candidate& c : candidates)
        if (total_less(c.distance, m)) m = c.distance;
    std::vector<Candidate> kept;
    for (const Candidate& c : candidates)
        if (c.distance <= m + s.tol) kept.push_back(c);
    if (kept.empty()) return std::unexpected(none);
    // Ordering by u and then v makes the chosen parameters independent of the order in which the
    // search found them.
    std::stable_sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        if (std::strong_order(a.uv.x, b.uv.x) != 0) return total_less(a.uv.x, b.uv.x);
        return total_less(a.uv.y, b.uv.y);
    });
    // Feet farther apart than this are different nearest points, for example on two opposite sides
    // of a tube seen from its middle.
    const double r = std::fmax(s.tol, kSpread * diag);
    for (const Candidate& c : kept)
        if ((c.point - kept.front().point).norm() > r)
            return std::unexpected(GeomError::Ambiguous{x, kind, AmbiguousLocus::MedialAxis});
    const Vec2 uv = kept.front().uv;
    // The foot is evaluated again so that the returned point and distance belong exactly to the
    // returned parameters.
    const Vec3 foot = point(uv.x, uv.y);
    return SurfaceProjection{uv, foot, (foot - x).norm()};
}

// Descends from `start` to a nearby minimum, which need not be the nearest point of the whole
// surface; the caller judges the distance. In a closed direction the parameter isn't clamped and
// may come back outside the domain, so that a curve crossing the seam can be followed.
SurfaceProjection NurbsSurface::project_from(Vec3 x, Vec2 start) const {
    const Scale s = scale_of(net_->control_points, x);
    const ParamBox domain = this->domain();
    const auto closure = this->closure();
    const bool wraps_u = closure[0].has_value(), wraps_v = closure[1].has_value();
    double u = wraps_u ? start.x : clamp(start.x, domain.u.lo, domain.u.hi);
    double v = wraps_v ? start.y : clamp(start.y, domain.v.lo, domain.v.hi);
    SurfaceEval e = eval(u, v);
    double f = (e.point - x).norm_squared();
    const double slack = math::kRelativeZero * s.scale * s.scale;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const Vec3 d = e.point - x;
        const Vec2 g{d.dot(e.du), d.dot(e.dv)};
        // A closed direction has no end to be held at, so it stays free.
        const FreeDirections free{
            wraps_u || !((u <= domain.u.lo && g.x > 0.0) || (u >= domain.u.hi && g.x < 0.0)),
            wraps_v || !((v <= domain.v.lo && g.y > 0.0) || (v >= domain.v.hi && g.y < 0.0))};
        const Vec2 step = newton_step(e, d, g, free);
        std::optional<Try> taken;
        double a = 1.0;
        for (int k = 0; k < kTries && !taken; ++k, a /= 2.0) {
            const double u1 = wraps_u ? u + a * step.x : clamp(u + a * step.x, domain.u.lo, domain.u.hi);
            const double v1 = wraps_v ? v + a * step.y : clamp(v + a * step.y, domain.v.lo, domain.v.hi);
            // A trial needs only its point; the derivatives are evaluated where a step is taken.
            const Vec3 p1 = point(u1, v1);
            const double f1 = (p1 - x).norm_squared();
            // Accepts a step that doesn't raise the squared distance beyond rounding, a weaker
            // test than the one in `Polish`.
            if (f1 <= f + slack) taken = Try{u1, v1, SurfaceEval{p1, {}, {}, {}, {}, {}}, f1, a};
        }
        if (!taken) break;
        const double moved = std::fabs(taken->u - u) * e.du.norm() + std::fabs(taken->v - v) * e.dv.norm();
        u = taken->u, v = taken->v, f = taken->f;
        // Knowing here that no further step follows saves one evaluation of the derivatives.
        const bool last = moved <= math::kRelativeZero * std::fabs(s.scale) || iteration + 1 == kIterations;
        // The last step's point is all that is returned.
        e = last ? taken->e : eval(u, v);
        if (last) break;
    }
    // `f` and `e.point` belong to the same parameters on each way out of the loop, so the root is
    // the distance of the returned point.
    return {{u, v}, e.point, std::sqrt(f)};
}

}  // namespace norve::geom::nurbs
