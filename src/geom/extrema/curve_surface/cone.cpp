/*
 * Finds where a curve's distance to a cone is stationary by working in the half-plane through the
 * axis and the curve point. There the cone is two straight generators, side +1 and side −1, and
 * `Radial` gives the signed distance h to either with its derivative g. `ConeSearch` takes starts
 * from a quadratic for a line, and from a polynomial on each piece for other curves; `newton1`
 * refines them, and those passing the axis and residual tests go into `found`. Stretches at
 * constant distance are recorded as continua. Duplicates are not removed here.
 */
#include "geom/extrema/curve_surface/cone.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "geom/extrema/piece.h"
#include "geom/extrema/scales.h"
#include "geom/extrema/target.h"
#include "math/periodic.h"
#include "math/roots.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::geom::extrema {

using platform::Vec3;

namespace {

constexpr int kConeNewtonSteps = 16;

// The bound grows with the distance from the frame's origin, and the added 1 keeps it above zero
// at the origin itself.
bool on_axis(Vec3 local) { return std::hypot(local.x, local.y) <= (local.norm() + 1) * kZeroBound; }

// The cone in its frame, with what every computation of one call shares.
struct ConeSearch {
    const Curve& curve;
    const Surface& surface;
    const math::Frame& frame;
    double alpha;
    double z_apex;
    double tol;
    CurveSurfaceExtrema found;

    std::optional<Radial> radial(double t) const { return Radial::at(curve, frame, z_apex, t); }

    // (g, g′) of side s at t, nothing on the axis.
    std::optional<std::pair<double, double>> g(double s, double t) const {
        const auto r = radial(t);
        if (!r) return std::nullopt;
        const auto [h, g, dg] = r->side(s, alpha);
        return std::pair{g, dg};
    }

    // The foot of the curve point at t on the generator of side s, into the given list.
    void push(double s, double t, bool isolated) {
        const Vec3 p = frame.to_local(curve.point(t));
        const double rho = std::hypot(p.x, p.y);
        const double zeta = p.z - z_apex;
        // Side −1 is the generator across the axis from the point, hence the half turn. On the
        // axis the angle is undefined and 0 stands in.
        const double u = on_axis(p) ? 0.0 : math::wrap_angle(std::atan2(p.y, p.x) + (s > 0 ? 0.0 : std::numbers::pi));
        const double c = std::cos(alpha);
        // The inner sum is the foot's slant distance from the apex; times c plus z_apex it is the
        // foot's height, and divided by c it is v. With α = 45°, z_apex = −1 and a point at rho =
        // 1, z = 0 on side +1, the slant is √2, the height 0 and v 0.
        const double v = ((zeta * c + s * rho * std::sin(alpha)) * c + z_apex) / c;
        (isolated ? found.isolated : found.continua).push_back(curve_surface_pair(curve, surface, t, {u, v}));
    }

    // Polishes t_c for side s within (lo, hi) and pushes it when it is off the axis and passes the
    // residual test.
    void polish_and_push(double s, double t_c, double lo, double hi) {
        const double t = canonical(curve, newton1(curve, lo, hi, [&](double x) { return g(s, x); }, t_c));
        // `newton1` can stop on the axis, where g does not exist, so such a result is dropped
        // before the residual test.
        if (on_axis(frame.to_local(curve.point(t)))) return;
        const auto r = radial(t);
        if (r && r->residual(s, alpha) <= tol) push(s, t, true);
    }

    // Whether the line's distance to the generator of side s is constant over five samples: each
    // off the axis and stationary within the tolerance, the first, middle and last distances
    // within the tolerance of each other.
    bool constant_along(double s, const std::array<double, 5>& samples) const;
    void line(const Line& line);
    void piece(const Piece& piece);
    bool continuum_within(const Piece& piece, double s) const;
};

bool ConeSearch::constant_along(double s, const std::array<double, 5>& samples) const {
    const bool stationary = std::all_of(samples.begin(), samples.end(), [&](double t) {
        const auto r = radial(t);
        return r && (r->speed == 0.0 || r->residual(s, alpha) <= tol);
    });
    if (!stationary) return false;
    double largest = -platform::kInf, smallest = platform::kInf;
    int count = 0;
    for (const double t : {samples[0], samples[2], samples[4]})
        if (const auto r = radial(t)) {
            const double d = std::abs(r->side(s, alpha)[0]);
            largest = std::max(largest, d);
            smallest = std::min(smallest, d);
            ++count;
        }
    return count == 3 && largest - smallest <= tol;
}

void ConeSearch::line(const Line& stored) {
    const Vec3 o = frame.to_local(stored.origin);
    const Vec3 e = frame.vec_to_local(stored.direction / stored.direction.norm());
    const double a2 = e.x * e.x + e.y * e.y, b1 = e.x * o.x + e.y * o.y, c2 = o.x * o.x + o.y * o.y;
    const double k = std::cos(alpha) * std::cos(alpha), q = std::sin(alpha) * std::sin(alpha) * e.z * e.z;
    // With r the distance from the axis, r² = a2·t² + 2·b1·t + c2 and r·r′ = a2·t + b1, so
    // cos²α·(r·r′)² = sin²α·z′²·r² becomes a·t² + b·t + c0 = 0. The products x1, x2, y1 and y2 are
    // kept apart so that their sums can scale the zero tests below.
    const double x1 = b1 * (b1 * k), x2 = q * c2, y1 = a2 * (a2 * k), y2 = a2 * q;
    const double a = y1 - y2, b = a2 * (b1 * 2 * k) - b1 * 2 * q, c0 = x1 - x2;
    const bool generator = std::abs(x1 - x2) <= (x1 + x2) * kZeroBound &&
                           std::abs(b) <= (std::abs(b1) * q + std::abs(a2 * b1) * k) * 2 * kZeroBound &&
                           std::abs(y1 - y2) <= (y1 + y2) * kZeroBound;
    // With the three coefficients zero, any t solves the quadratic and its roots say nothing. The
    // line then has the generators' slope and crosses the axis, or is the axis itself.
    if (generator) {
        const double c1 = o.norm() + 1;
        bool found_any = false;
        for (const double s : {1.0, -1.0})
            if (constant_along(s, {-c1, -1.0, 0.0, 1.0, c1})) {
                push(s, 0.0, false);
                found_any = true;
            }
        // Samples on both sides of the axis crossing see a different generator on either side, so
        // such a line is sampled again on each half of it, beyond the crossing. Both halves keep
        // one distance; the continuum is represented at t = 0, as above, by the half holding the
        // origin, and at a sample of each half only when the origin is the crossing itself.
        if (!found_any && a2 > 0) {
            const double crossing = -b1 / a2;
            std::vector<std::pair<double, double>> elsewhere;
            bool at_origin = false;
            for (const double s : {1.0, -1.0})
                for (const double half : {1.0, -1.0}) {
                    std::array<double, 5> samples;
                    // The samples run from 1 to 1 + c1 beyond the crossing: with |o| = 3, c1 is 4
                    // and they lie 1, 2, 3, 4 and 5 away from it.
                    for (int j = 0; j < 5; ++j) samples[j] = crossing + half * (1 + j * c1 / 4);
                    if (!constant_along(s, samples)) continue;
                    // Positive when t = 0 lies on this half: for a crossing at 2, half −1 gives 2
                    // and half +1 gives −2.
                    if (half * (0.0 - crossing) > 0.0 && !on_axis(o)) {
                        push(s, 0.0, false);
                        at_origin = true;
                    } else {
                        elsewhere.emplace_back(s, samples[2]);
                    }
                }
            if (!at_origin)
                for (const auto& [s, t] : elsewhere) push(s, t, false);
        }
        return;
    }
    const auto roots = math::quadratic(a, b, c0);
    if (!roots) return;
    // Squaring lost the side a root belongs to, so both are tried. The infinite limits leave the
    // Newton window open.
    for (const math::Root& root : *roots)
        for (const double s : {1.0, -1.0}) polish_and_push(s, root.value, -platform::kInf, platform::kInf);
}

bool ConeSearch::continuum_within(const Piece& piece, double s) const {
    double largest = -platform::kInf, smallest = platform::kInf;
    for (int k = 0; k <= kSampleSteps; ++k) {
        const auto r = radial(piece.param(k * kSampleStep));
        double distance = platform::kInf;
        if (!r) {
            // A sample on the axis has no side function, which rules out a family under any finite
            // tolerance.
            if (tol != platform::kInf) return false;
        } else {
            // Written as a negation so that a NaN residual fails as well.
            if (!(r->residual(s, alpha) <= tol)) return false;
            distance = std::abs(r->side(s, alpha)[0]);
        }
        if (!std::isnan(distance)) {
            largest = std::max(largest, distance);
            smallest = std::min(smallest, distance);
        }
    }
    return tol >= largest - smallest;
}

void ConeSearch::piece(const Piece& piece) {
    const Binomials binomials = Binomials::make(6 * piece.degree + 2);
    const std::array<BoundedJet, 3> tangent = piece.tangent(binomials);
    const Vec3 d = piece.anchor - frame.origin();
    std::array<BoundedJet, 3> x, dx;
    const Vec3 axes[3] = {frame.x(), frame.y(), frame.z()};
    for (int i = 0; i < 3; ++i) {
        const Vec3 a = axes[i];
        // Frame coordinates times the weight: the numerators are relative to the piece's anchor,
        // so the anchor's own coordinate is added through the weight. The tangents need no such
        // term, since a constant shift has no derivative.
        x[i] = BoundedJet::sum({{a.x, piece.numerators[0]},
                                {a.y, piece.numerators[1]},
                                {a.z, piece.numerators[2]},
                                {a.dot(d), piece.weight}});
        dx[i] = BoundedJet::sum({{a.x, tangent[0]}, {a.y, tangent[1]}, {a.z, tangent[2]}});
    }
    const auto mul = [&](const BoundedJet& p, const BoundedJet& q) { return BoundedJet::product(p, q, binomials); };
    const BoundedJet r1 = BoundedJet::sum({{1.0, mul(x[0], dx[0])}, {1.0, mul(x[1], dx[1])}});
    const BoundedJet r2 = BoundedJet::sum({{1.0, mul(x[0], x[0])}, {1.0, mul(x[1], x[1])}});
    const double cos2 = std::cos(alpha) * std::cos(alpha), sin2 = std::sin(alpha) * std::sin(alpha);
    // Up to powers of the weight, f is cos²α·(r·r′)² − sin²α·r²·z′², which equals −r² times the
    // product of the two sides' g. One polynomial, free of the square root in r, therefore
    // vanishes wherever either side is stationary, and on the axis too.
    const BoundedJet f = BoundedJet::sum({{cos2, mul(r1, r1)}, {-sin2, mul(r2, mul(dx[2], dx[2]))}});

    const double level = kZeroBound * f.largest_bound();
    const bool vanishes =
        std::all_of(f.value.begin(), f.value.end(), [level](double c) { return std::abs(c) <= level; });
    std::vector<double> candidates;
    if (vanishes) {
        for (const double s : {1.0, -1.0}) {
            // A vanishing f tells that some side is stationary along the piece, not that both are,
            // so the sides are tested separately. A side that is no continuum is searched by
            // sampling its g directly.
            if (continuum_within(piece, s)) {
                push(s, piece.param(0.0), false);
                continue;
            }
            const std::vector<double> roots = sampled_roots([&](double h) {
                const auto r = g(s, piece.param(h));
                return r ? r->first : 0.0;
            });
            candidates.insert(candidates.end(), roots.begin(), roots.end());
        }
    } else {
        candidates = sign_change_candidates(f.value, level);
        // Where f touches zero without changing sign, the first list can miss the root, but f′
        // changes sign there: (h − 0.5)² has slope 2·(h − 0.5), negative before 0.5 and positive
        // after. The piece's ends are added as further starts.
        const BoundedJet df = BoundedJet::derivative(f);
        const std::vector<double> slopes = sign_change_candidates(df.value, kZeroBound * df.largest_bound());
        candidates.insert(candidates.end(), slopes.begin(), slopes.end());
        candidates.push_back(0.0);
        candidates.push_back(1.0);
    }
    for (const double h : candidates) {
        const double t_c = piece.param(h);
        // A start does not record which side it came from, so both sides are polished from it,
        // within this piece's parameter range.
        for (const double s : {1.0, -1.0}) polish_and_push(s, t_c, piece.t0, piece.t1);
    }
}

}  // namespace

std::optional<Radial> Radial::at(const Curve& curve, const math::Frame& frame, double offset, double t) {
    const CurveEval e = curve.eval(t);
    const Vec3 p = frame.to_local(e.point), p1 = frame.vec_to_local(e.d1), p2 = frame.vec_to_local(e.d2);
    // The derivatives of r below divide by rho, so a point on the axis gives no result and callers
    // must handle that.
    if (on_axis(p)) return std::nullopt;
    const double rho = std::hypot(p.x, p.y);
    const double along = p.x * p1.x + p.y * p1.y;
    Radial r;
    r.r = rho;
    r.dr = along / rho;
    // The second derivative of hypot(x, y) by the quotient rule. At (3, 4) moving with (1, 0) and
    // no acceleration, rho = 5 and along = 3, so dr = 0.6 and ddr = 1/5 − 9/125 = 0.128.
    r.ddr = (p.x * p2.x + p.y * p2.y + p1.x * p1.x + p1.y * p1.y) / rho - along * along / (rho * rho * rho);
    r.z = p.z - offset;
    r.dz = p1.z;
    r.ddz = p2.z;
    r.speed = e.d1.norm();
    return r;
}

std::array<double, 3> Radial::side(double s, double alpha) const {
    const double c = std::cos(alpha), n = std::sin(alpha);
    // h is the offset along the generator's normal (s·cos α, −sin α). That normal is constant, so
    // the same combination of first and second derivatives gives g and its slope. With α = 45°, s
    // = 1, r = 3 and z = 1, h is about 1.41.
    return {r * s * c - z * n, dr * s * c - dz * n, ddr * s * c - ddz * n};
}

double Radial::residual(double s, double alpha) const {
    // Testing the square also catches a speed so small that its square underflows, and it keeps
    // the division below from seeing zero.
    if (speed * speed == 0.0) return 0.0;
    const auto [h, g, unused] = side(s, alpha);
    // h·g is the derivative of h²/2, and dividing by the speed makes it a rate per unit length,
    // independent of how fast the parameter runs. It is zero as well where the curve meets the
    // generator, since h is zero there.
    return std::abs(h * g) / speed;
}

double newton1(const Curve& curve, double lo, double hi, const SideFunction& g, double t0) {
    const double width = std::abs(hi - lo);
    // The interval widened by its own width on both sides: [2, 3] allows steps within [1, 4]. The
    // limit applies just to curves for which `windowed` holds.
    const double window_lo = std::min(lo, hi) - width, window_hi = std::max(lo, hi) + width;
    const bool bounded = windowed(curve);
    const auto first = g(t0);
    double last = first ? std::abs(first->first) : 0.0;
    double t = t0;
    for (int step = 0; step < kConeNewtonSteps; ++step) {
        const auto here = g(t);
        if (!here) break;
        const auto [value, slope] = *here;
        if (value == 0.0 || slope == 0.0 || !std::isfinite(slope)) break;
        const double next = t - value / slope;
        if (!std::isfinite(next)) break;
        if (bounded && (next < window_lo || next > window_hi)) break;
        const auto there = g(next);
        // Landing on the axis counts as 0, so that step is accepted, the next pass stops there and
        // `polish_and_push` drops the result. Any other step must strictly lower |g|; a NaN ends
        // the run at the last good t.
        const double e = there ? std::abs(there->first) : 0.0;
        if (!(e < last)) break;
        t = next;
        last = e;
    }
    return canonical(curve, t);
}

std::expected<CurveSurfaceExtrema, GeomError> cone(const Curve& curve, const Surface& surface, math::Meter& meter,
                                                   const math::Tolerance& tolerance) {
    const Cone& shape = geom::get<Cone>(surface);
    // The height at which the cone's radius shrinks to zero: a half angle of 45° with radius 2
    // puts the apex at −2.
    const double z_apex = -std::cos(shape.half_angle) * shape.radius / std::sin(shape.half_angle);
    // The search borrows the curve, the surface and the cone's frame, so it must not outlive them;
    // `found` is its own and is moved out on return.
    ConeSearch search{curve, surface, shape.frame, shape.half_angle, z_apex, tolerance.linear, {}};
    if (const auto* line = std::get_if<Line>(&curve)) {
        search.line(*line);
        return std::move(search.found);
    }
    const std::vector<Piece> cut = NORVE_TRY(pieces(curve, std::nullopt));
    for (const Piece& piece : cut) {
        NORVE_TRY(meter.tick());
        search.piece(piece);
    }
    return std::move(search.found);
}

}  // namespace norve::geom::extrema
