// Surface::bounds, Surface::chord_steps and Surface::chord_steps_along.
#include <cmath>

#include "geom/nurbs/active_points.h"
#include "geom/sinusoid.h"
#include "geom/surface.h"
#include "math/periodic.h"
#include "platform/boxed.h"
#include "platform/overload.h"

namespace norve::geom {

using platform::Vec3;

namespace {

ParamRange sum(ParamRange a, ParamRange b) { return {a.lo + b.lo, a.hi + b.hi}; }
ParamRange shifted(double c, ParamRange a) { return {c + a.lo, c + a.hi}; }

// The smaller and larger of two values, a NaN ignored in favour of the other.
ParamRange span_of(double a, double b) { return {std::fmin(a, b), std::fmax(a, b)}; }

// The range of the products of two ranges: the extremes of the four corner products, a NaN
// product ignored.
ParamRange range_product(ParamRange a, ParamRange b) {
    // With one factor held fixed the product is linear in the other, so its extremes lie at the
    // corners. -1..2 times 3..4 gives -3, -4, 6 and 8, hence -4..8. Signs need no separate cases.
    const double p0 = a.lo * b.lo, p1 = a.lo * b.hi, p2 = a.hi * b.lo, p3 = a.hi * b.hi;
    return {std::fmin(std::fmin(std::fmin(p0, p1), p2), p3),
            std::fmax(std::fmax(std::fmax(p0, p1), p2), p3)};
}

// The box whose coordinate k has the range `coordinate(k)`, k = 0, 1, 2.
template <class Range>
math::Aabb box_of_ranges(Range&& coordinate) {
    const ParamRange x = coordinate(0), y = coordinate(1), z = coordinate(2);
    return math::Aabb{{x.lo, y.lo, z.lo}, {x.hi, y.hi, z.hi}};
}

// Boxes the control points that are active over the box in both directions instead of evaluating
// the surface. Control points need not lie on the surface, so the result can be larger than the
// patch.
std::optional<math::Aabb> nurbs_patch_bounds(const nurbs::NurbsSurface& s, const ParamBox& box) {
    const std::vector<std::size_t> rows =
        active_indices(s.degree(0), s.knots(0), s.count(0), box.u.lo, box.u.hi);
    if (rows.empty()) return std::nullopt;
    const std::vector<std::size_t> columns =
        active_indices(s.degree(1), s.knots(1), s.count(1), box.v.lo, box.v.hi);
    const std::size_t nu = s.count(0), nv = s.count(1);
    // Starting from no box, not from a zero one, keeps the origin out of the union. If no index
    // pair falls inside the net, the result stays nullopt.
    std::optional<math::Aabb> out;
    for (std::size_t i : rows) {
        // An index past the net is skipped before it is used. Points are stored row by row, so
        // with nv = 4 the pair (2, 3) reads element 11, and a column of 4 or more would read from
        // the next row.
        if (i >= nu) continue;
        for (std::size_t j : columns) {
            if (j >= nv) continue;
            const math::Aabb one = point_box(s.control_points()[i * nv + j]);
            out = out ? out->united(one) : one;
        }
    }
    return out;
}

// q(A, X): +∞ for X = 0, 0 for an infinite or NaN X, else √(A/|X|).
double step(double a, double x) {
    if (x == 0.0) return INFINITY;
    if (!std::isfinite(x)) return 0.0;
    // An arc of radius r over a small angle h bulges by about r·h²/8 from its chord, so a bulge c
    // allows h = √(8c/r). With c = 0.01 and r = 2 that is √0.04 = 0.2.
    return std::sqrt(a / std::fabs(x));
}

// The box clipped to the domain, per direction; a direction that misses the domain takes all of it.
ParamRange clipped(ParamRange r, ParamRange domain) {
    // Ranges that merely touch count as overlapping. On the domain 0..3, the range 2..5 becomes
    // 2..3, while 4..5 falls back to 0..3. A NaN end fails the comparison and takes the whole
    // domain too.
    if (r.lo <= domain.hi && r.hi >= domain.lo)
        return {std::fmax(r.lo, domain.lo), std::fmin(r.hi, domain.hi)};
    return domain;
}

// K = max|S_uu·n| + 2·max|S_uv·n| + max|S_vv·n| over a 33 × 33 grid, skipping points without a
// normal.
double nurbs_curvature_bound(const nurbs::NurbsSurface& s, const ParamBox& box) {
    const ParamBox domain = s.domain();
    const ParamRange u = clipped(box.u, domain.u), v = clipped(box.v, domain.v);
    constexpr int kSteps = 32;
    double luu = 0.0, luv = 0.0, lvv = 0.0;
    for (int i = 0; i <= kSteps; ++i) {
        const double fu = i / static_cast<double>(kSteps);
        // The weighted form lands exactly on u.lo at i = 0 and on u.hi at i = 32, so both borders
        // are sampled.
        const double uu = u.lo * (1.0 - fu) + u.hi * fu;
        for (int j = 0; j <= kSteps; ++j) {
            const double fv = j / static_cast<double>(kSteps);
            const double vv = v.lo * (1.0 - fv) + v.hi * fv;
            const SurfaceEval e = s.eval(uu, vv);
            const Vec3 c = e.du.cross(e.dv);
            const double length = c.norm();
            // The negated comparison also rejects a NaN. The second test is relative to the
            // derivative lengths, so it detects nearly parallel derivatives whatever the scale of
            // the parameters.
            if (!(c.norm_squared() > 0.0) || length <= kRelativeZero * e.du.norm() * e.dv.norm())
                continue;
            const Vec3 n = c / length;
            luu = std::fmax(luu, std::fabs(e.duu.dot(n)));
            luv = std::fmax(luv, std::fabs(e.duv.dot(n)));
            lvv = std::fmax(lvv, std::fabs(e.dvv.dot(n)));
        }
    }
    // For a step (a, b) with |a|, |b| ≤ 1, the normal part of the second derivative is a²·S_uu +
    // 2ab·S_uv + b²·S_vv, which this sum covers in any direction. If every grid point was skipped
    // the sum is 0, which `step` turns into an infinite step.
    return luu + 2.0 * luv + lvv;
}

}  // namespace

std::optional<math::Aabb> Surface::bounds(const ParamBox& box) const {
    const double u0 = box.u.lo, u1 = box.u.hi, v0 = box.v.lo, v1 = box.v.hi;
    // An infinite side would turn into NaN below, where it is multiplied by a zero frame
    // component.
    if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1))
        return std::nullopt;
    return platform::visit_unboxed(
        platform::Overload{
            [&](const Plane&) -> std::optional<math::Aabb> {
                // A plane patch is the flat hull of its four corners, so their box is the box of
                // the patch.
                return point_box(point(u0, v0))
                    .united(point_box(point(u0, v1)))
                    .united(point_box(point(u1, v0)))
                    .united(point_box(point(u1, v1)));
            },
            [&](const Cylinder& s) -> std::optional<math::Aabb> {
                // Coordinate k is a sinusoid in u plus a linear term in v. The two vary
                // independently, so adding their ranges loses nothing. With radius 2, a frame
                // along the axes, a full turn and v in 0..5, x spans -2..2 and z spans 0..5.
                const math::Frame& f = s.frame;
                const double r = s.radius;
                return box_of_ranges([&](int k) {
                    return sum(shifted(f.origin()[k], sinusoid_range(r * f.x()[k], r * f.y()[k], u0, u1)),
                               span_of(v0 * f.z()[k], v1 * f.z()[k]));
                });
            },
            [&](const EllipticCylinder& s) -> std::optional<math::Aabb> {
                const math::Frame& f = s.frame;
                const double a = s.major_radius, b = s.minor_radius;
                return box_of_ranges([&](int k) {
                    return sum(shifted(f.origin()[k], sinusoid_range(a * f.x()[k], b * f.y()[k], u0, u1)),
                               span_of(v0 * f.z()[k], v1 * f.z()[k]));
                });
            },
            [&](const Cone& s) -> std::optional<math::Aabb> {
                const math::Frame& f = s.frame;
                const double sh = std::sin(s.half_angle), ch = std::cos(s.half_angle);
                // The distance from the axis is linear in v, so its extremes are at the two ends,
                // in either order. Radius 1, sine 0.5 and v in -4..2 give -1..2; the negative part
                // lies beyond the apex, and `range_product` handles its sign.
                const ParamRange rho = span_of(s.radius + v0 * sh, s.radius + v1 * sh);
                return box_of_ranges([&](int k) {
                    const ParamRange around = sinusoid_range(f.x()[k], f.y()[k], u0, u1);
                    return sum(shifted(f.origin()[k], range_product(rho, around)),
                               span_of(v0 * ch * f.z()[k], v1 * ch * f.z()[k]));
                });
            },
            [&](const Sphere& s) -> std::optional<math::Aabb> {
                const math::Frame& f = s.frame;
                const double r = s.radius;
                // The distance from the axis is r·cos v and the height is r·sin v. Both depend on
                // v but are ranged separately, so the box contains the patch and may exceed it.
                const ParamRange across = sinusoid_range(r, 0.0, v0, v1);
                return box_of_ranges([&](int k) {
                    const ParamRange around = sinusoid_range(f.x()[k], f.y()[k], u0, u1);
                    return sum(shifted(f.origin()[k], range_product(across, around)),
                               sinusoid_range(0.0, r * f.z()[k], v0, v1));
                });
            },
            [&](const Torus& s) -> std::optional<math::Aabb> {
                const math::Frame& f = s.frame;
                const double r = s.minor_radius;
                // Distance of the tube from the axis: radii 3 and 1 over a full turn of v give
                // 2..4.
                const ParamRange rho = shifted(s.major_radius, sinusoid_range(r, 0.0, v0, v1));
                return box_of_ranges([&](int k) {
                    const ParamRange around = sinusoid_range(f.x()[k], f.y()[k], u0, u1);
                    return sum(shifted(f.origin()[k], range_product(rho, around)),
                               sinusoid_range(0.0, r * f.z()[k], v0, v1));
                });
            },
            [&](const nurbs::NurbsSurface& s) { return nurbs_patch_bounds(s, box); },
        },
        static_cast<const variant&>(*this));
}

// A direction in which the surface is straight gets an infinite step. Sphere and torus curve in
// both directions, so each direction is allowed half the chord error, hence 4c where a singly
// curved surface uses 8c.
ChordSteps Surface::chord_steps(const ParamBox& box, double chord) const {
    const double c = chord;
    return platform::visit_unboxed(
        platform::Overload{
            [](const Plane&) { return ChordSteps{INFINITY, INFINITY}; },
            [&](const Cylinder& s) { return ChordSteps{step(8.0 * c, s.radius), INFINITY}; },
            [&](const EllipticCylinder& s) { return ChordSteps{step(8.0 * c, s.major_radius), INFINITY}; },
            [&](const Cone& s) {
                const double sh = std::sin(s.half_angle);
                const double v0 = box.v.lo, v1 = box.v.hi;
                // The absolute value of a linear function peaks at an end of the range, so two
                // values suffice. An unbounded v range gives an infinite radius and thereby a step
                // of 0.
                const double rho = std::isfinite(v0) && std::isfinite(v1)
                                       ? std::fmax(std::fabs(s.radius + v0 * sh), std::fabs(s.radius + v1 * sh))
                                       : INFINITY;
                return ChordSteps{step(8.0 * c, std::cos(s.half_angle) * rho), INFINITY};
            },
            [&](const Sphere& s) { return ChordSteps{step(4.0 * c, s.radius), step(4.0 * c, s.radius)}; },
            [&](const Torus& s) {
                return ChordSteps{step(4.0 * c, s.major_radius + s.minor_radius), step(4.0 * c, s.minor_radius)};
            },
            [&](const nurbs::NurbsSurface& s) {
                // K already combines both directions and the mixed term, so u and v share one step
                // and the error is not split again.
                const double k = nurbs_curvature_bound(s, box);
                return ChordSteps{step(8.0 * c, k), step(8.0 * c, k)};
            },
        },
        static_cast<const variant&>(*this));
}

ChordSteps Surface::chord_steps_along(const ParamBox& box, double chord) const {
    // A NURBS surface is measured over its whole domain, so its steps do not depend on the box;
    // the other surfaces use the box.
    if (const auto* s = std::get_if<nurbs::NurbsSurface>(this)) return chord_steps(s->domain(), chord);
    return chord_steps(box, chord);
}

}  // namespace norve::geom
