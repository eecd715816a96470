// mesh/lattice.cpp
#include "mesh/lattice.h"

#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "math/predicates.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::mesh {

using geom::region::Polygon2;
using geom::region::Segment2;
using platform::Vec2;

namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

// The test is made against the room left above a, so the sum is formed only when it cannot wrap.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > kMaxCount - a ? kMaxCount : a + b; }

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    // A zero a is let through to the plain product, which also keeps it out of the division.
    if (a != 0 && b > kMaxCount / a) return kMaxCount;
    return a * b;
}

// p exactly on the closed side s; the box bounds pass over a NaN coordinate as the polygon's own
// boundary test does.
bool on_side(Segment2 s, Vec2 p) {
    return math::orient2d(s.start, s.end, p) == math::Sign::Zero && std::fmin(s.start.x, s.end.x) <= p.x &&
           p.x <= std::fmax(s.start.x, s.end.x) && std::fmin(s.start.y, s.end.y) <= p.y &&
           p.y <= std::fmax(s.start.y, s.end.y);
}

// The number of lattice steps across lo..hi, or none when the width is not finite and positive,
// the step not positive, or the quotient infinite or NaN.
std::optional<std::uint64_t> divisions(double lo, double hi, double step) {
    const double width = hi - lo;
    if (!(std::isfinite(width) && width > 0.0) || !(step > 0.0)) return std::nullopt;
    // A width of 1 with a step of 0.3 gives 4. An infinite step gives 0, not none, and
    // `interior_grid` raises that to 1 when it sizes the grid.
    const double q = std::ceil(width / step);
    if (std::isnan(q) || q == platform::kInf) return std::nullopt;
    return saturating_count(q);
}

// The point at fraction i/n of lo..hi, weighted as the lattice formulas have it.
double at_fraction(double i, double n, double lo, double hi) {
    const double f = i / n;
    return f * hi + (1.0 - f) * lo;
}

}  // namespace

InsideTest::InsideTest(std::span<const Polygon2> polygons) : index_(geom::region::SideIndex::make(polygons)) {}

// Strictly inside: a nonzero winding number is not enough, as a point lying on a side is turned
// down too.
bool InsideTest::operator()(Vec2 p) const {
    if (index_.winding_number(p) == 0) return false;
    // A side through p reaches p's height, so it lies in p's band.
    for (const std::size_t i : index_.band_at(p.y))
        if (on_side(index_.sides()[i], p)) return false;
    return true;
}

std::uint64_t saturating_count(double x) {
    // The negated test sends NaN to 0 as well as zero and negative values.
    if (!(x > 0.0)) return 0;
    // Converting a double of 2^64 or more to this type is undefined, so such values stop at the
    // maximum.
    if (x >= 0x1p64) return kMaxCount;
    return static_cast<std::uint64_t>(x);
}

std::expected<std::vector<Vec2>, MeshError> interior_grid(topo::FaceId face, std::span<const Polygon2> polygons,
                                                          const geom::ParamBox& box, double step_u, double step_v,
                                                          math::Meter* meter) {
    const std::optional<std::uint64_t> nu = divisions(box.u.lo, box.u.hi, step_u);
    const std::optional<std::uint64_t> nv = divisions(box.v.lo, box.v.hi, step_v);
    // Empty braces make a successful, empty result: a box that cannot be divided simply gets no
    // interior points.
    if (!nu || !nv) return {};
    const std::uint64_t size = saturating_mul(std::max<std::uint64_t>(*nu, 1), std::max<std::uint64_t>(*nv, 1));
    // The size is a bound taken before any point is tested: 4 by 3 divisions count as 12, though
    // only 3 * 2 = 6 lattice points lie off the border. It precedes the early return below, so a
    // grid of 1 by a huge count is refused too.
    if (size > kMaxInteriorPoints) return std::unexpected(MeshError::GridTooLarge{face, size});
    std::vector<Vec2> out;
    if (*nu <= 1 || *nv <= 1 || polygons.empty()) return out;
    const InsideTest inside(polygons);
    const double du = static_cast<double>(*nu), dv = static_cast<double>(*nv);
    // Both loops skip the first and last lattice lines, which lie on the box's border.
    for (std::uint64_t i = 1; i < *nu; ++i) {
        if (meter) NORVE_TRY(meter->poll());
        const double u = at_fraction(static_cast<double>(i), du, box.u.lo, box.u.hi);
        for (std::uint64_t j = 1; j < *nv; ++j) {
            const Vec2 p{u, at_fraction(static_cast<double>(j), dv, box.v.lo, box.v.hi)};
            if (inside(p)) out.push_back(p);
        }
    }
    return out;
}

std::expected<std::vector<Vec2>, MeshError> cone_rings(topo::FaceId face, const geom::Surface& surface,
                                                       std::span<const Polygon2> polygons, double chord,
                                                       const geom::ParamBox& box, std::uint64_t count) {
    std::vector<Vec2> out;
    const geom::Cone* cone = geom::get_if<geom::Cone>(&surface);
    if (cone == nullptr || !std::isfinite(box.u.lo) || !std::isfinite(box.u.hi) || !std::isfinite(box.v.lo) ||
        !std::isfinite(box.v.hi))
        return out;
    const double r = cone->radius, sine = std::sin(cone->half_angle);
    // The signed radius at each end of the box. `sigma` picks the side of the apex the box mostly
    // lies on, and an end beyond the apex is clamped to 0. Distances of 8 and 1 give rings at 4
    // and 2; the next, 1, is not above `d_min`.
    const double rho_lo = box.v.lo * sine + r, rho_hi = box.v.hi * sine + r;
    const double sum = rho_lo + rho_hi;
    const double sigma = (sum < 0.0 || std::isnan(sum)) ? -1.0 : 1.0;
    const double d_lo = std::fmax(sigma * rho_lo, 0.0), d_hi = std::fmax(sigma * rho_hi, 0.0);
    const double d_min = std::fmin(d_lo, d_hi);
    std::optional<InsideTest> inside;
    if (!polygons.empty()) inside.emplace(polygons);
    // h halves each turn, so the loop ends within about 2100 turns even when d_min is 0.
    for (double h = 0.5 * std::fmax(d_lo, d_hi); h > d_min; h *= 0.5) {
        // Solves the radius formula for v: with r = 0, sine 0.5 and h = 4, v is 8, and 8 * 0.5
        // gives back 4.
        const double v_ring = (sigma * h - r) / sine;
        if (std::isnan(v_ring)) break;
        const double step_u = surface.chord_steps({{box.u.lo, box.u.hi}, {v_ring, v_ring}}, chord).du;
        const double t = std::ceil((box.u.hi - box.u.lo) / step_u);
        // A ring of fewer than two steps has no point between its ends, and the search stops there
        // instead of trying smaller rings.
        if (!(t >= 2.0) || !std::isfinite(t)) break;
        const std::uint64_t n = saturating_count(t);
        // `count` is the total the caller starts from. With 100 there, 5 points kept so far and 8
        // steps on this ring, the total is 112, before the inside test drops any.
        const std::uint64_t total = saturating_add(saturating_add(count, out.size()), n - 1);
        if (total > kMaxInteriorPoints) return std::unexpected(MeshError::GridTooLarge{face, total});
        // Without polygons no point is kept, but the size limit is still applied to each ring.
        if (!inside) continue;
        for (std::uint64_t i = 1; i < n; ++i) {
            const Vec2 p{at_fraction(static_cast<double>(i), t, box.u.lo, box.u.hi), v_ring};
            if ((*inside)(p)) out.push_back(p);
        }
    }
    return out;
}

// Mean derivative lengths over a 5 by 5 sample set the scale: means of 2 and 8 give 0.25 and 1, so
// the larger direction keeps its unit.
std::pair<double, double> uv_scale(const geom::Surface& surface, const geom::ParamBox& box, double step_u,
                                   double step_v) {
    double sum_u = 0.0, sum_v = 0.0;
    for (int i = 0; i <= 4; ++i) {
        const double a = static_cast<double>(i) / 4.0;
        const double u = (1.0 - a) * box.u.lo + a * box.u.hi;
        for (int k = 0; k <= 4; ++k) {
            const double b = static_cast<double>(k) / 4.0;
            const double v = (1.0 - b) * box.v.lo + b * box.v.hi;
            const geom::SurfaceEval e = surface.eval(u, v);
            sum_u += e.du.norm();
            sum_v += e.dv.norm();
        }
    }
    const double mean_u = sum_u / 25.0, mean_v = sum_v / 25.0;
    // The larger mean; a NaN m_v gives way to m_u, but a NaN m_u makes m NaN (unit scale).
    const double m = mean_v > mean_u ? mean_v : mean_u;
    if (!(std::isfinite(m) && m > 0.0)) return {1.0, 1.0};
    const auto factor = [m](double mean) { return std::isfinite(mean) && mean > 0.0 ? mean / m : 1.0; };
    double su = factor(mean_u), sv = factor(mean_v);
    // Squeezes the straight direction's extent E to D, an eighth of a scaled chord step.
    const auto squeeze = [](double& s, double extent, double d) {
        // Shrinks only, so that the scaled extent becomes d: an extent of 10 at scale 1 with d =
        // 0.5 gives 0.05.
        const double e = extent * s;
        if (d > 0.0 && e > d && std::isfinite(e)) s = s * d / e;
    };
    // Applies when just one direction has a finite step; with both finite or neither, the scales
    // stand.
    if (!std::isfinite(step_u) && std::isfinite(step_v)) {
        squeeze(su, box.u.hi - box.u.lo, step_v * 0.125 * sv);
    } else if (std::isfinite(step_u) && !std::isfinite(step_v)) {
        squeeze(sv, box.v.hi - box.v.lo, step_u * 0.125 * su);
    }
    return {su, sv};
}

}  // namespace norve::mesh
