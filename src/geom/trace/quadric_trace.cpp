#include "geom/trace/quadric_trace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <memory>
#include <numbers>
#include <vector>

#include "geom/implicit.h"
#include "geom/trace/chain.h"
#include "math/periodic.h"
#include "math/roots.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::geom::trace {

using platform::Vec3;

namespace {

// The relative noise of the pencil's coefficients and of its discriminant.
constexpr double kNoise = 0x1p-44;

bool ruled(const Surface& s) {
    const SurfaceKind k = s.kind();
    return k == SurfaceKind::Cylinder || k == SurfaceKind::EllipticCylinder || k == SurfaceKind::Cone;
}

// How two ruled surfaces are ordered to pick the base: non-cones first, then by size (radius,
// minor radius or half-angle), kind, and the frame's origin, z axis and x axis.
std::array<double, 12> base_key(const Surface& s) {
    double size = 0.0;
    if (const auto* c = geom::get_if<Cylinder>(&s)) size = c->radius;
    if (const auto* e = geom::get_if<EllipticCylinder>(&s)) size = e->minor_radius;
    if (const auto* c = geom::get_if<Cone>(&s)) size = c->half_angle;
    const math::Frame f = Implicit::of(s)->frame();
    const Vec3 o = f.origin(), z = f.z(), x = f.x();
    return {s.kind() == SurfaceKind::Cone ? 1.0 : 0.0,
            size,
            static_cast<double>(s.kind()),
            o.x, o.y, o.z, z.x, z.y, z.z, x.x, x.y, x.z};
}

bool base_is_first(const Surface& a, const Surface& b) {
    if (!ruled(a) || !ruled(b)) return ruled(a);
    const auto ka = base_key(a), kb = base_key(b);
    for (std::size_t i = 0; i < ka.size(); ++i) {
        const auto order = std::strong_order(ka[i], kb[i]);
        if (order != 0) return order < 0;
    }
    return true;
}

// The distance around the circle between two angles.
double circular_distance(double a, double b) {
    return std::fabs(math::wrap_angle(a - b + std::numbers::pi) - std::numbers::pi);
}

// The critical angles of the discriminant with what each tells: singular or not, its value.
struct Critical {
    double angle = 0.0;
    double delta = 0.0;
    bool singular = false;
};

// The quadric along the rulings with the magnitudes of its coefficients.
struct Sweep {
    math::Frame frame;
    Rulings rulings;
    CanonicalQuadric quadric;
    Quadric q;
    double ma = 0.0, mf = 0.0, mc = 0.0;
    Trig2 delta;
};

}  // namespace

RulingRange extent(const Pencil& pencil, const math::Aabb& bounds) {
    const Rulings& r = pencil.rulings();
    const bool parallel = r.parallel();
    RulingRange range{platform::kInf, -platform::kInf};
    double reach = 0.0;
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) ? bounds.max.x : bounds.min.x, (i & 2) ? bounds.max.y : bounds.min.y,
                          (i & 4) ? bounds.max.z : bounds.min.z};
        const Vec3 local = pencil.frame().to_local(corner) - r.o0;
        if (parallel) {
            const double t = local.dot(r.d0);
            range.lo = std::min(range.lo, t);
            range.hi = std::max(range.hi, t);
        } else {
            reach = std::max(reach, local.norm());
        }
    }
    if (!parallel) range = {-reach, reach};
    return range;
}

namespace {

// The refusal of a section that the sweep cannot trace, naming both surfaces.
std::unexpected<GeomError> section_refused(const Surface& base, const Surface& other, SectionFault f) {
    return std::unexpected(GeomError(GeomError::DegenerateSection{base.geom_kind(), other.geom_kind(), f}));
}

// The other quadric along the base's rulings, with the magnitudes its noise is measured by.
Sweep sweep_of(const Surface& base, const Surface& other, const CanonicalQuadric& quadric) {
    Sweep sweep{Implicit::of(other)->frame(), {}, quadric, {}, 0, 0, 0, {}};
    sweep.rulings = Rulings::of(base)->in(sweep.frame);
    sweep.q = Quadric::against(sweep.quadric, sweep.rulings);
    const Quadric magnitude = Quadric::against(sweep.quadric.absolute(), sweep.rulings.absolute());
    sweep.ma = coefficient_sum(magnitude.a);
    sweep.mf = coefficient_sum(magnitude.f_trig());
    sweep.mc = coefficient_sum(magnitude.c);
    return sweep;
}

// What the critical angles of the discriminant tell: each angle, the singular ones, and the
// bumps the pencil is widened by about those where the discriminant does not vanish.
struct Criticals {
    std::vector<Critical> critical;
    std::vector<Singular> singulars;
    std::vector<Pencil::Bump> bumps;
};

// Singular where the discriminant (or the gap of the ruling from the other surface at the double
// root) vanishes; a ruling lying on the other surface, turning points too close to part, or two
// singular angles side by side are refused.
std::expected<Criticals, GeomError> critical_angles(const Surface& base, const Surface& other, const Sweep& sweep,
                                                    const Pencil& probe, const Angles& angles, double eps,
                                                    math::Meter& meter, const math::Tolerance& tolerance) {
    const Trig2& delta = sweep.delta;
    const Trig2 bend = delta.derivative().derivative();
    Criticals out;
    std::vector<Critical>& critical = out.critical;
    std::vector<Singular>& singulars = out.singulars;
    std::vector<Pencil::Bump>& bumps = out.bumps;
    for (double theta : angles) {
        NORVE_TRY(meter.tick());
        const RulingQuadratic at = probe.at(theta);
        const double t_star = std::fabs(at.a) > kNoise * sweep.ma ? -at.f / (2.0 * at.a) : platform::kInf;
        const double dk = delta(theta);
        bool singular = std::fabs(dk) <= eps;
        // An infinite double root has no gap: the ruling there is asymptotic, not touching.
        if (!singular && std::isfinite(t_star)) {
            const Vec3 p = at.origin + t_star * at.direction;
            const Vec3 w = sweep.quadric.diagonal;
            const Vec3 gradient = 2.0 * (Vec3{w.x * p.x, w.y * p.y, w.z * p.z} + sweep.quadric.linear);
            const double gap = std::fabs(dk) / (4.0 * std::fabs(at.a) * gradient.norm());
            singular = std::isfinite(gap) && gap <= tolerance.linear;
        }
        critical.push_back({theta, dk, singular});
        if (!singular) continue;
        if (std::fabs(at.a) <= kNoise * sweep.ma && std::fabs(at.f) <= kNoise * sweep.mf &&
            std::fabs(at.c) <= kNoise * sweep.mc)
            return section_refused(base, other, SectionFault::RulingOnOther);
        double width = 0.0;
        if (dk != 0.0) {
            const double s = std::fabs(bend(theta)) / 2;
            if (s <= kNoise * coefficient_sum(delta))
                return section_refused(base, other, SectionFault::ClusteredTurningPoints);
            width = 2.0 * std::sqrt(std::fabs(dk) / s);
            bumps.push_back({theta, dk, width});
        }
        singulars.push_back({std::nullopt, theta, width, t_star});
    }
    const std::size_t n = critical.size();
    if (n >= 2)
        for (std::size_t k = 0; k < n; ++k)
            if (critical[k].singular && critical[(k + 1) % n].singular)
                return section_refused(base, other, SectionFault::TangentAlongCurve);
    return out;
}

// Turning angles: a zero of the discriminant between two plain critical angles of either sign.
std::vector<double> turning_angles(const std::vector<Critical>& critical, const Trig2& delta) {
    const Trig2 slope = delta.derivative();
    const std::size_t n = critical.size();
    std::vector<double> turning;
    if (n >= 2)
        for (std::size_t k = 0; k < n; ++k) {
            const Critical& lo = critical[k];
            const Critical& hi = critical[(k + 1) % n];
            if (lo.singular || hi.singular || (lo.delta < 0.0) == (hi.delta < 0.0)) continue;
            const double end = k + 1 < n ? hi.angle : hi.angle + math::kTwoPi;
            const auto root = math::newton_in_interval([&](double x) { return delta(x); },
                                                       [&](double x) { return slope(x); }, lo.angle, end, 0.0);
            if (root) turning.push_back(math::wrap_angle(*root));
        }
    return turning;
}

// Whether a turning angle or another singular angle lies within a singular angle's width.
bool clustered(const std::vector<double>& turning, const std::vector<Singular>& singulars) {
    for (double tau : turning)
        for (const Singular& s : singulars)
            if (circular_distance(tau, s.angle) <= s.width) return true;
    for (std::size_t i = 0; i < singulars.size(); ++i)
        for (std::size_t j = i + 1; j < singulars.size(); ++j)
            if (circular_distance(singulars[i].angle, singulars[j].angle) < singulars[i].width + singulars[j].width)
                return true;
    return false;
}

// The breaks of the angle circle, one per angle: turning and singular angles, and where the
// rulings leave the parameter range that reaches the box.
std::vector<Break> angle_breaks(const std::vector<double>& turning, const std::vector<Singular>& singulars,
                                const Quadric& q, const RulingRange& range) {
    std::vector<Break> breaks;
    for (double tau : turning) breaks.push_back({tau, BreakKind::Turning, 0});
    for (std::size_t i = 0; i < singulars.size(); ++i) breaks.push_back({singulars[i].angle, BreakKind::Singular, i});
    for (double t : {range.lo, range.hi})
        for (double theta : q.at_parameter(t).roots()) breaks.push_back({theta, BreakKind::BoxLimit, 0});
    std::stable_sort(breaks.begin(), breaks.end(), [](const Break& x, const Break& y) {
        const auto order = std::strong_order(x.angle, y.angle);
        return order != 0 ? order < 0 : x.kind < y.kind;
    });
    breaks.erase(std::unique(breaks.begin(), breaks.end(),
                             [](const Break& x, const Break& y) { return std::strong_order(x.angle, y.angle) == 0; }),
                 breaks.end());
    return breaks;
}

}  // namespace

std::expected<SectionTrace, GeomError> trace_quadrics(const Surface& a, const Surface& b, const math::Aabb& bounds,
                                                      math::Meter& meter, const math::Tolerance& tolerance) {
    NORVE_TRY(check_tolerance(tolerance));
    if (!ruled(a) && !ruled(b)) return std::unexpected(GeomError::Unsupported{a.geom_kind(), b.geom_kind()});
    const bool first = base_is_first(a, b);
    const Surface& base = first ? a : b;
    const Surface& other = first ? b : a;
    const auto quadric = CanonicalQuadric::of(other);
    if (!quadric) return std::unexpected(GeomError::Unsupported{base.geom_kind(), other.geom_kind()});

    Sweep sweep = sweep_of(base, other, *quadric);
    const double eps = kNoise * (sweep.mf * sweep.mf + 4.0 * sweep.ma * sweep.mc);
    if (!std::isfinite(eps))
        return std::unexpected(GeomError::Degenerate{base.geom_kind(), "a non-finite frame or radius"});
    // Only finite coefficients keep one of A and C constant, which the discriminant needs.
    sweep.delta = sweep.q.discriminant();
    const Trig2& delta = sweep.delta;

    const Angles angles = delta.derivative().roots();
    if (angles.empty() && std::fabs(delta.c[0]) <= eps)
        return section_refused(base, other, SectionFault::TangentAlongCurve);
    const Pencil probe({}, sweep.frame, sweep.rulings, sweep.quadric, delta);
    auto found_critical = NORVE_TRY(critical_angles(base, other, sweep, probe, angles, eps, meter, tolerance));
    std::vector<Singular>& singulars = found_critical.singulars;
    const std::vector<double> turning = turning_angles(found_critical.critical, delta);
    if (clustered(turning, singulars)) return section_refused(base, other, SectionFault::ClusteredTurningPoints);

    const RulingRange range = extent(probe, bounds);
    const std::vector<Break> breaks = angle_breaks(turning, singulars, sweep.q, range);
    const auto pencil = std::make_shared<const Pencil>(std::move(found_critical.bumps), sweep.frame, sweep.rulings,
                                                       sweep.quadric, delta);
    for (Singular& s : singulars)
        if (std::isfinite(s.t_star) && range.lo <= s.t_star && s.t_star <= range.hi)
            s.point = pencil->point(pencil->root(s.angle, Label::Plus, std::nullopt));
    NORVE_TRY(meter.tick());
    const std::vector<Chain> found = chains(*pencil, breaks, range.lo, range.hi);
    return assemble(pencil, found, singulars, tolerance);
}

}  // namespace norve::geom::trace
