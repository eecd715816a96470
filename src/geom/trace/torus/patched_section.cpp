/*
 * Decides the sign of another surface's implicit function, or of its derivatives, over boxes of
 * the torus's parameter square. The function is composed once with rational quarter circles into
 * sixteen polynomial patches; a query is cut at the quarter seams, each patch is restricted to its
 * piece, and the smallest and largest Bernstein coefficient bound the values there. An answer
 * needs every piece to clear the noise threshold with the same sign. The patches start with zero
 * bounds, so `bounded` has to run before signs are asked for.
 */
#include "geom/trace/torus/patched_section.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "math/periodic.h"
#include "platform/ieee.h"

namespace norve::geom::trace::torus {

using platform::Vec3;

namespace {

// 2^-46: the relative size below which a value of the composed function counts as zero.
constexpr double kNoiseScale = 0x1p-46;
// Quarter numbers beyond this are not exact integers in a double.
constexpr double kLargestQuarter = 0x1p52;

// The binomial orders of the patch composition and of the second v operator's products.
std::size_t composition_order(SurfaceKind kind) {
    // This is 4d for the degree d that implicit_degree gives, and product_order is 4d + 4. A kind
    // with a new degree has to be entered in all three switches.
    switch (kind) {
        case SurfaceKind::Plane: return 4;
        case SurfaceKind::Torus: return 16;
        default: return 8;
    }
}
std::size_t product_order(SurfaceKind kind) {
    switch (kind) {
        case SurfaceKind::Plane: return 8;
        case SurfaceKind::Torus: return 20;
        default: return 12;
    }
}

// The homogeneous control coefficients of the rational quarter circle of quarter k.
struct QuarterArc {
    // Each array holds one value for the start, the corner and the end of the arc, with cosine and
    // sine already multiplied by the weight.
    std::array<double, 3> c, s, w;
};
QuarterArc quarter_arc(std::size_t k) {
    // The cosines and sines of multiples of q, exactly.
    static constexpr std::array<double, 5> kCos{1.0, 0.0, -1.0, 0.0, 1.0};
    // The fifth entry repeats the first so that k + 1 can be read for the last quarter, k = 3.
    static constexpr std::array<double, 5> kSin{0.0, 1.0, 0.0, -1.0, 0.0};
    const double c0 = kCos[k], s0 = kSin[k];
    // The middle control point is the corner where the end tangents meet, times its weight √2/2.
    // For k = 0 the corner is (1, 1), for k = 1 it is (-1, 1).
    return {{c0, kHalfRoot2 * (c0 - s0), kCos[k + 1]}, {s0, kHalfRoot2 * (s0 + c0), kSin[k + 1]}, {1.0, kHalfRoot2, 1.0}};
}

// The local parameter clamped to [0, 1]; NaN gives 0.
double clamped(double s) { return std::fmin(std::fmax(s, 0.0), 1.0); }

// L(P) = W·P_v − d·W_v·P.
Poly2 second_operator_step(const Poly2& p, const Poly2& w, const Poly2& w_v, double d, const Binomials& table) {
    // By the quotient rule L(N) is the numerator of the v derivative of N / W^d. Applied again
    // with the same d it is not the full second derivative, but where L(N) is zero it has that
    // derivative's sign, because the weight is positive.
    const Poly2 a = w.mul(p.dv(), table);
    const Poly2 b = w_v.mul(p, table);
    const std::array<Term<Poly2>, 2> terms{Term<Poly2>{1.0, a}, Term<Poly2>{-d, b}};
    return Poly2::combine(terms);
}

}  // namespace

CoefficientRange coefficient_range(const Poly2& p) {
    // Starting from the reversed infinite range makes the empty case show itself as lo > hi, which
    // callers must test before using the bounds.
    CoefficientRange r{platform::kInf, -platform::kInf};
    for (const double c : p.coefficients()) {
        if (std::isnan(c)) continue;
        r.lo = std::min(r.lo, c);
        r.hi = std::max(r.hi, c);
    }
    return r;
}

unsigned implicit_degree(SurfaceKind kind) {
    switch (kind) {
        case SurfaceKind::Plane: return 1;
        case SurfaceKind::Torus: return 4;
        default: return 2;
    }
}

double global_angle(std::size_t quarter, double s) {
    return static_cast<double>(quarter) * kQuarter + kEighthTurn + 2.0 * std::atan((2.0 * s - 1.0) * kTanEighth);
}

double local_parameter(long long quarter, double angle) {
    // The quarter number may be negative or beyond 3, for angles in other turns. An angle outside
    // the quarter gives a value outside [0, 1], which is why `quarters` clamps it.
    const double offset = angle - static_cast<double>(quarter) * kQuarter - kEighthTurn;
    return (std::tan(offset / 2.0) / kTanEighth + 1.0) / 2.0;
}

std::vector<QuarterPiece> quarters(double lo, double hi) {
    const double first = std::floor(lo / kQuarter);
    // A NaN or huge lo has no quarter to start from; nothing can be decided over it.
    if (!(std::fabs(first) <= kLargestQuarter)) return {};
    const double last = std::floor(hi / kQuarter);
    const double difference = last - first;
    long long n = 1;
    // Six stands for any longer range. Only five pieces are then made, so no piece is the last and
    // hi is ignored: the first quarter from lo on and four whole quarters already cover a full
    // turn.
    if (difference > 0.0) n = difference >= 5.0 ? 6 : static_cast<long long>(difference) + 1;
    const long long e0 = static_cast<long long>(first);
    const long long count = std::min<long long>(n, 5);
    std::vector<QuarterPiece> pieces;
    pieces.reserve(static_cast<std::size_t>(count));
    for (long long p = 0; p < count; ++p) {
        const long long e = e0 + p;
        const double s0 = p == 0 ? clamped(local_parameter(e, lo)) : 0.0;
        // The fmax keeps a piece from running backwards when hi is below lo or NaN. A hi exactly
        // on a seam adds a piece of zero width: [0, π/2] gives quarter 0 in full and quarter 1 at
        // its start.
        const double s1 = p == n - 1 ? std::fmax(clamped(local_parameter(e, hi)), s0) : 1.0;
        // Division rounded towards minus infinity, which plain integer division is not for
        // negative numbers. Quarter -1 gives turn -1 and index 3, and quarter -5 gives turn -2 and
        // index 3.
        const long long turn = e >= 0 ? e / 4 : -((-e + 3) / 4);
        const long long index = e - 4 * turn;
        pieces.push_back({static_cast<std::size_t>(index), s0, s1, (turn & 1) != 0});
    }
    return pieces;
}

PatchedSection PatchedSection::make(const Implicit& implicit, double major, double minor, Vec3 o, Vec3 x, Vec3 y,
                                    Vec3 z) {
    const SurfaceKind kind = implicit.kind();
    const Binomials table = Binomials::make(composition_order(kind));
    std::vector<Patch> patches;
    patches.reserve(16);
    for (std::size_t i = 0; i < 4; ++i) {
        const QuarterArc qu = quarter_arc(i);
        for (std::size_t j = 0; j < 4; ++j) {
            const QuarterArc qv = quarter_arc(j);
            std::array<double, 3> a{}, b{};
            for (std::size_t k = 0; k < 3; ++k) {
                // Radius from the torus axis and height above its plane, both in homogeneous form
                // along v. Hence major is multiplied by the weight while the cosine and sine
                // already carry it.
                a[k] = major * qv.w[k] + minor * qv.c[k];
                b[k] = minor * qv.s[k];
            }
            const Poly2 px = Poly2::outer(qu.c, a), py = Poly2::outer(qu.s, a);
            const Poly2 pz = Poly2::outer(qu.w, b), pw = Poly2::outer(qu.w, qv.w);
            std::array<Poly2, 3> coordinates{pw, pw, pw};
            const std::array<double, 3> ok{o.x, o.y, o.z}, xk{x.x, x.y, x.z}, yk{y.x, y.y, y.z}, zk{z.x, z.y, z.z};
            for (std::size_t k = 0; k < 3; ++k) {
                // Origin plus axes times coordinates, with the origin multiplied by the common
                // weight because the sums are homogeneous.
                const std::array<Term<Poly2>, 4> terms{Term<Poly2>{ok[k], pw}, Term<Poly2>{xk[k], px},
                                                       Term<Poly2>{yk[k], py}, Term<Poly2>{zk[k], pz}};
                coordinates[k] = Poly2::combine(terms);
            }
            Poly2 numerator = implicit.along(coordinates[0], coordinates[1], coordinates[2], pw, table);
            // The push order makes the patch of quarters i and j entry 4i + j, which the index in
            // `sign_over` depends on.
            patches.push_back({std::move(numerator), pw, i, j});
        }
    }
    return {implicit, std::move(patches), 0.0, 0.0, 0.0, false, Binomials::make(product_order(kind))};
}

void PatchedSection::bounded(double origin_distance, double major, double minor, double t) {
    // No point of the torus lies farther than g0 from the other surface's origin, and none within
    // the tolerance of it farther than e. From these, m bounds the summed sizes of the function's
    // terms and g its gradient. For a sphere with k[0] = 2 and g0 = 4, m = 4 + 3·16 = 52 and g = 8
    // + 2t.
    const double g0 = origin_distance + major + minor;
    const double h = g0 * g0;
    const double e = g0 + t;
    const auto& k = implicit.parameters();
    double m = 0.0, g = 0.0;
    switch (implicit.kind()) {
        case SurfaceKind::Plane: m = g0, g = 1.0; break;
        case SurfaceKind::Cylinder: m = k[0] * k[0] + 2.0 * h, g = 2.0 * e; break;
        case SurfaceKind::EllipticCylinder:
            // Dividing by k[1] alone bounds the gradient as long as k[1] is not the larger of the
            // two.
            m = h / (k[0] * k[0]) + h / (k[1] * k[1]) + 1.0, g = 2.0 * e / (k[1] * k[1]);
            break;
        case SurfaceKind::Cone: {
            const double sin2 = k[1] * k[1], cos2 = k[2] * k[2];
            const double n = std::fabs(k[0] * k[2] / k[1]);
            m = sin2 * ((n + g0) * (n + g0)) + 2.0 * cos2 * h;
            g = 2.0 * (sin2 * (n + g0 + t) + cos2 * e);
            break;
        }
        case SurfaceKind::Sphere: m = k[0] * k[0] + 3.0 * h, g = 2.0 * e; break;
        case SurfaceKind::Torus: {
            const double big2 = k[0] * k[0];
            const double d = std::fabs(big2 - k[1] * k[1]);
            m = 8.0 * big2 * h + (3.0 * h + d) * (3.0 * h + d);
            g = 8.0 * big2 * e + 4.0 * e * (e * e + d);
            break;
        }
        case SurfaceKind::Nurbs: break;
    }
    noise = m * kNoiseScale;
    slack = g * t;
    level = noise + slack;
    // Any earlier choice is cleared here, so a caller that needs the flip has to set it after this
    // call.
    flipped = false;
}

std::optional<bool> PatchedSection::sign_over(SignProbe probe, double u_lo, double u_hi, double v_lo,
                                              double v_hi) const {
    const auto us = quarters(u_lo, u_hi);
    const auto vs = quarters(v_lo, v_hi);
    if (us.empty() || vs.empty()) return std::nullopt;
    const double d = degree();
    std::optional<bool> held;
    for (const QuarterPiece& pu : us) {
        for (const QuarterPiece& pv : vs) {
            const std::size_t index = 4 * pu.quarter + pv.quarter;
            if (index >= patches.size()) return std::nullopt;
            const Patch& patch = patches[index];
            const auto [nu, nv] = patch.numerator.degrees();
            const double n_u = static_cast<double>(nu), n_v = static_cast<double>(nv);
            // The probe below replaces this threshold. A derivative's coefficients are n times the
            // difference of two neighbours, so an error of noise in each grows to 2n·noise.
            double tau = noise;
            Poly2 probed = [&] {
                switch (probe) {
                    case SignProbe::Value: return patch.numerator;
                    case SignProbe::Du: tau = 2.0 * n_u * noise; return patch.numerator.du();
                    case SignProbe::Dv: tau = 2.0 * n_v * noise; return patch.numerator.dv();
                    case SignProbe::Dvv: {
                        // Each use of L multiplies the error by 2n + d, and the first raises the v
                        // degree by one. With n_v = 2 and d = 1 the factor is 7·5 = 35.
                        tau = (2.0 * (n_v + 1.0) + d) * (2.0 * n_v + d) * noise;
                        const Poly2 w_v = patch.weight.dv();
                        const Poly2 once = second_operator_step(patch.numerator, patch.weight, w_v, d, products);
                        return second_operator_step(once, patch.weight, w_v, d, products);
                    }
                }
                return patch.numerator;
            }();
            const auto [lo, hi] = coefficient_range(probed.restricted({pu.s0, pu.s1}, {pv.s0, pv.s1}));
            // Every coefficient NaN leaves lo above hi: nothing is known.
            if (lo > hi) return std::nullopt;
            bool sign;
            if (lo > tau) sign = true;
            else if (hi < -tau) sign = false;
            else return std::nullopt;
            // Only whole turns in u change the sign; the turn of the v piece is left out on
            // purpose of the rule, as `flipped` concerns u alone.
            if (pu.odd_turn && flipped) sign = !sign;
            if (held && *held != sign) return std::nullopt;
            held = sign;
        }
    }
    return held;
}

std::vector<Zero2> PatchedSection::census(std::size_t index, std::span<const Zero2> zeros) const {
    // The index is used unchecked and must name an existing patch. The angle grows with the local
    // parameter, so each zero's lo and hi keep their order. Angles are not wrapped: the end of
    // quarter 3 becomes 2π, not 0.
    const std::size_t i = patches[index].u_quarter, j = patches[index].v_quarter;
    auto global = [&](platform::Vec2 p) { return platform::Vec2{global_angle(i, p.x), global_angle(j, p.y)}; };
    std::vector<Zero2> out;
    out.reserve(zeros.size());
    for (const Zero2& z : zeros) out.push_back({global(z.point), global(z.lo), global(z.hi), z.isolated});
    return out;
}

std::vector<double> PatchedSection::tube_circle_candidates(std::size_t u_quarter, std::span<const double> first,
                                                           std::span<const double> second) {
    std::vector<double> out;
    // Nothing is sorted or merged, so a root on a seam that both neighbouring quarters report
    // appears once from each call.
    out.reserve(first.size() + second.size());
    for (const auto list : {first, second})
        for (const double s : list) out.push_back(math::wrap_angle(global_angle(u_quarter, s)));
    return out;
}

}  // namespace norve::geom::trace::torus
