/*
 * Finds where the rulings of one surface meet a quadric, as the roots of A·t² + F·t + C at an
 * angle. `CanonicalQuadric::of` describes one surface in its own frame, and `Rulings::of`
 * describes the other as lines origin + t·direction, which `Rulings::in` moves into that frame
 * before the two are combined. `Quadric::against` expands the coefficients into trigonometric
 * polynomials of the angle, from which the discriminant follows, while `Pencil::at` evaluates them
 * at one angle. `Pencil::root` joins both, lowering the discriminant by the bumps.
 */
#include "geom/trace/pencil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "math/periodic.h"
#include "platform/boxed.h"
#include "platform/fault.h"
#include "platform/overload.h"

namespace norve::geom::trace {

using platform::Vec3;

namespace {

Vec3 absolute(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// A degree-1 trigonometric polynomial (constant, cos θ, sin θ).
using Trig1 = std::array<double, 3>;

// The product of two degree-1 polynomials, with cos² = (1 + cos 2θ)/2, sin² = (1 − cos 2θ)/2 and
// cos·sin = sin 2θ/2.
Trig2 product(const Trig1& p, const Trig1& q) {
    // Squaring cos θ, (0, 1, 0), gives (1/2, 0, 0, 1/2, 0), which is (1 + cos 2θ)/2.
    return Trig2{{p[0] * q[0] + (p[1] * q[1] + p[2] * q[2]) / 2, p[0] * q[1] + p[1] * q[0],
                  p[0] * q[2] + p[2] * q[0], (p[1] * q[1] - p[2] * q[2]) / 2, (p[1] * q[2] + p[2] * q[1]) / 2}};
}

Trig2 plus(const Trig2& a, const Trig2& b) {
    return Trig2{{a.c[0] + b.c[0], a.c[1] + b.c[1], a.c[2] + b.c[2], a.c[3] + b.c[3], a.c[4] + b.c[4]}};
}

Trig2 scaled(const Trig2& a, double s) {
    return Trig2{{s * a.c[0], s * a.c[1], s * a.c[2], s * a.c[3], s * a.c[4]}};
}

bool constant(const Trig2& t) { return t.c[1] == 0.0 && t.c[2] == 0.0 && t.c[3] == 0.0 && t.c[4] == 0.0; }

// Component i of o(θ) or d(θ) as a degree-1 polynomial.
Trig1 component(Vec3 v0, Vec3 v1, Vec3 v2, int i) { return {v0[i], v1[i], v2[i]}; }

}  // namespace

std::optional<CanonicalQuadric> CanonicalQuadric::of(const Surface& surface) {
    return platform::visit_unboxed(
        platform::Overload{
            [](const Cylinder& s) -> std::optional<CanonicalQuadric> {
                return CanonicalQuadric{{1.0, 1.0, 0.0}, {}, -(s.radius * s.radius)};
            },
            [](const EllipticCylinder& s) -> std::optional<CanonicalQuadric> {
                // The ellipse equation is multiplied by a·b: radii 2 and 1 give 0.5x² + 2y² - 2,
                // which is 0 at x = 2, y = 0. Equal radii reduce to the circular cylinder.
                const double a = s.major_radius, b = s.minor_radius;
                return CanonicalQuadric{{b / a, a / b, 0.0}, {}, -(a * b)};
            },
            [](const Cone& s) -> std::optional<CanonicalQuadric> {
                // This is c²(x² + y²) - (sn·z + r·c)² multiplied out, which avoids the tangent of
                // the half angle. The linear term is stored halved because `value` doubles it.
                const double c = std::cos(s.half_angle), sn = std::sin(s.half_angle), r = s.radius;
                return CanonicalQuadric{{c * c, c * c, -(sn * sn)}, {0.0, 0.0, -(r * sn * c)}, -(r * r * (c * c))};
            },
            [](const Sphere& s) -> std::optional<CanonicalQuadric> {
                return CanonicalQuadric{{1.0, 1.0, 1.0}, {}, -(s.radius * s.radius)};
            },
            [](const auto&) -> std::optional<CanonicalQuadric> { return std::nullopt; },
        },
        static_cast<const Surface::variant&>(surface));
}

CanonicalQuadric CanonicalQuadric::absolute() const {
    return {trace::absolute(diagonal), trace::absolute(linear), std::fabs(k)};
}

double CanonicalQuadric::value(Vec3 p) const {
    const Vec3 w = diagonal;
    return (w.x * p.x * p.x + w.y * p.y * p.y + w.z * p.z * p.z) + 2.0 * linear.dot(p) + k;
}

// Adding the terms by absolute value gives the scale against which rounding in `value` is judged.
// On a unit sphere at (1, 0, 0) the value is 0 but the magnitude is 2.
double CanonicalQuadric::magnitude(Vec3 p) const { return absolute().value(trace::absolute(p)); }

std::optional<Rulings> Rulings::of(const Surface& surface) {
    return platform::visit_unboxed(
        platform::Overload{
            [](const Cylinder& s) -> std::optional<Rulings> {
                const math::Frame& f = s.frame;
                return Rulings{f.origin(), s.radius * f.x(), s.radius * f.y(), f.z(), {}, {}};
            },
            [](const EllipticCylinder& s) -> std::optional<Rulings> {
                const math::Frame& f = s.frame;
                return Rulings{f.origin(), s.major_radius * f.x(), s.minor_radius * f.y(), f.z(), {}, {}};
            },
            [](const Cone& s) -> std::optional<Rulings> {
                const math::Frame& f = s.frame;
                const double c = std::cos(s.half_angle), sn = std::sin(s.half_angle);
                // The rulings of a cone all pass through the apex, so the origin is constant and
                // the direction turns; for cylinders it is the reverse. The direction has unit
                // length, so t is the distance from the apex. The sine must not be 0.
                const Vec3 apex = f.origin() - s.radius * (c / sn) * f.z();
                return Rulings{apex, {}, {}, c * f.z(), sn * f.x(), sn * f.y()};
            },
            [](const auto&) -> std::optional<Rulings> { return std::nullopt; },
        },
        static_cast<const Surface::variant&>(surface));
}

// o0 is the one position here; the others are offsets and directions, which must not be shifted by
// the frame's origin.
Rulings Rulings::in(const math::Frame& frame) const {
    return {frame.to_local(o0),     frame.vec_to_local(o1), frame.vec_to_local(o2),
            frame.vec_to_local(d0), frame.vec_to_local(d1), frame.vec_to_local(d2)};
}

Rulings Rulings::absolute() const {
    using trace::absolute;
    return {absolute(o0), absolute(o1), absolute(o2), absolute(d0), absolute(d1), absolute(d2)};
}

Vec3 Rulings::origin(double theta) const { return o0 + std::cos(theta) * o1 + std::sin(theta) * o2; }
Vec3 Rulings::direction(double theta) const { return d0 + std::cos(theta) * d1 + std::sin(theta) * d2; }
bool Rulings::parallel() const { return d1 == Vec3{} && d2 == Vec3{}; }

Quadric Quadric::against(const CanonicalQuadric& q, const Rulings& r) {
    Quadric out;
    Trig2 df, oo;
    for (int i = 0; i < 3; ++i) {
        const Trig1 d = component(r.d0, r.d1, r.d2, i);
        const Trig1 o = component(r.o0, r.o1, r.o2, i);
        const double w = q.diagonal[i], l = q.linear[i];
        out.a = plus(out.a, scaled(product(d, d), w));
        // df collects half of F, and the factor 2 is applied once after the loop.
        df = plus(df, plus(scaled(product(d, o), w), Trig2{{l * d[0], l * d[1], l * d[2], 0.0, 0.0}}));
        oo = plus(oo, plus(scaled(product(o, o), w), Trig2{{2.0 * l * o[0], 2.0 * l * o[1], 2.0 * l * o[2], 0.0, 0.0}}));
    }
    // o or d is constant, so the degree-2 terms of d·o vanish.
    out.f = {2.0 * df.c[0], 2.0 * df.c[1], 2.0 * df.c[2]};
    out.c = plus(oo, Trig2{{q.k, 0.0, 0.0, 0.0, 0.0}});
    return out;
}

// F² - 4AC stays within degree 2 only if A or C is constant. A constant direction makes A constant
// and a constant origin makes C constant, so rulings from `Rulings::of` satisfy this.
Trig2 Quadric::discriminant() const {
    const Trig1 f1 = f;
    Trig2 ac;
    if (constant(a))
        ac = scaled(c, a.c[0]);
    else if (constant(c))
        ac = scaled(a, c.c[0]);
    else
        throw InternalFault("kernel bug: a pencil whose A and C both vary with the angle");
    return plus(product(f1, f1), scaled(ac, -4.0));
}

Trig2 Quadric::at_parameter(double t) const {
    return plus(plus(scaled(a, t * t), scaled(f_trig(), t)), c);
}

// Bounds |t(θ)| at every angle, since sines and cosines do not exceed 1 in size.
double coefficient_sum(const Trig2& t) {
    return std::fabs(t.c[0]) + std::fabs(t.c[1]) + std::fabs(t.c[2]) + std::fabs(t.c[3]) + std::fabs(t.c[4]);
}

double Pencil::bumped(double theta) const {
    double sum = 0.0;
    for (const Bump& b : bumps_) {
        // The distance is measured the short way round: with the centre at 0.1, the angle 6.2 is
        // about 0.18 away, not 6.1.
        const double l = std::fabs(math::wrap_angle(theta - b.centre + std::numbers::pi) - std::numbers::pi) / b.width;
        // Falls smoothly from the full amplitude at the centre to 0 at the width, with zero slope
        // at both; halfway, l = 0.5, it is half the amplitude.
        if (l < 1.0) sum += b.amplitude * (1.0 - (3.0 - 2.0 * l) * l * l);
    }
    return sum;
}

RulingQuadratic Pencil::at(double theta) const {
    const Vec3 o = rulings_.origin(theta);
    const Vec3 d = rulings_.direction(theta);
    const Vec3 w = quadric_.diagonal;
    const Vec3 wd{w.x * d.x, w.y * d.y, w.z * d.z};
    const double a = wd.dot(d);
    const double f = 2.0 * (wd.dot(o) + quadric_.linear.dot(d));
    return {o, d, a, f, quadric_.value(o)};
}

// Differentiates the fields of `at` by the angle with the product rule, so a change to the
// coefficients there must be repeated here.
RulingQuadratic Pencil::rate(double theta) const {
    const Vec3 o = rulings_.origin(theta);
    const Vec3 d = rulings_.direction(theta);
    const double c = std::cos(theta), s = std::sin(theta);
    const Vec3 o1 = c * rulings_.o2 - s * rulings_.o1;
    const Vec3 d1 = c * rulings_.d2 - s * rulings_.d1;
    const Vec3 w = quadric_.diagonal;
    const Vec3 wd{w.x * d.x, w.y * d.y, w.z * d.z};
    const Vec3 wo{w.x * o.x, w.y * o.y, w.z * o.z};
    const Vec3& l = quadric_.linear;
    return {o1, d1, 2.0 * wd.dot(d1), 2.0 * (wo.dot(d1) + wd.dot(o1) + l.dot(d1)), 2.0 * wo.dot(o1) + 2.0 * l.dot(o1)};
}

RulingRoot Pencil::root(double theta, Label label, std::optional<Turning> turning) const {
    const RulingQuadratic q = at(theta);
    double delta;
    if (turning) {
        // The discriminant is 0 at the turning angle, so its value here is the difference of the
        // two, written as a product. This keeps the digits that subtracting nearly equal numbers
        // would lose, and gives exactly 0 for half = 0. It expects theta to be turning->angle +
        // 2·half.
        const auto& k = discriminant_.c;
        const double h = turning->half;
        const double m = turning->angle + h;
        delta = 2.0 * std::sin(h) *
                (k[2] * std::cos(m) - k[1] * std::sin(m) + 2.0 * std::cos(h) * (k[4] * std::cos(2.0 * m) - k[3] * std::sin(2.0 * m)));
    } else {
        delta = discriminant_(theta);
    }
    const double bump = bumped(theta);
    // std::max keeps a NaN discriminant NaN.
    const double root_delta = std::sqrt(std::max(delta - bump, 0.0));
    const bool minus = label == Label::Minus;
    double t = minus ? (-q.f - root_delta) / (2.0 * q.a) : (-q.f + root_delta) / (2.0 * q.a);
    // The product of the roots is C/A only for the unchanged discriminant, so this step is left
    // out under a bump.
    if (bump == 0.0) {
        const double s = quadric_.magnitude(q.origin);
        const double spread = std::fabs(q.f) + root_delta;
        // Where A is small against the other terms, one root is got from the product of the two.
        if (!(4.0 * std::fabs(q.a) * s >= spread * spread)) {
            // Here -F and the square root nearly cancel, while the rewritten denominator adds
            // them. With A = 0, F = -3 and C = 6 the first formula gives 0/0 for Minus, and this
            // one gives 12/(3 + 3) = 2. Plus stays infinite, which `chains` treats as no root.
            if (minus && q.f < 0.0)
                t = 2.0 * q.c / (root_delta - q.f);
            else if (!minus && q.f > 0.0)
                t = 2.0 * q.c / (-q.f - root_delta);
        }
    }
    return {t, q.origin, q.direction};
}

}  // namespace norve::geom::trace
