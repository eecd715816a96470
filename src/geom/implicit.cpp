/*
 * Works with the implicit equation F of an analytic surface: as a signed distance with its
 * gradient, as the raw value and slope of F, and as polynomials along whole curves or patches.
 * `of` packs a surface into a kind, three numbers and a frame, and the other methods switch on the
 * kind to read those numbers. World points go through the frame first in `distance`, `gradient`,
 * `level` and `along_conic`, while `value`, `slope` and `along` take local input. The formulas of
 * F recur in several methods with one scaling, so a change to one must be carried to the rest.
 */
#include "geom/implicit.h"

#include <cmath>
#include <initializer_list>
#include <span>

#include "geom/projection.h"
#include "platform/boxed.h"
#include "platform/fault.h"
#include "platform/overload.h"

namespace norve::geom {

using platform::Vec2;
using platform::Vec3;

namespace {

// +1 for +0, −1 for −0; a NaN passes through.
double signum(double x) { return std::isnan(x) ? x : std::copysign(1.0, x); }

// The cone's apex height r·cos h / sin h below the frame origin.
double apex_depth(double r, double sin_h, double cos_h) { return r * cos_h / sin_h; }

// Univariate coefficients multiply through a free function and Poly2 through a member; these two
// overloads let `along_with` call both by one name.
std::vector<double> product(const std::vector<double>& a, const std::vector<double>& b,
                            const Binomials& binomials) {
    return mul(a, b, binomials);
}

Poly2 product(const Poly2& a, const Poly2& b, const Binomials& binomials) { return a.mul(b, binomials); }

// W^d·F(X/W, Y/W, Z/W), written once for both coefficient types: products through the algebra's
// multiplication, sums as weighted combinations with their terms in the order of the formula.
template <class P>
    requires BernsteinAlgebra<Binomials, P>
P along_with(SurfaceKind kind, const std::array<double, 3>& k, const P& X, const P& Y, const P& Z,
             const P& W, const Binomials& algebra) {
    auto square = [&](const P& a) { return product(a, a, algebra); };
    auto combine = [&](std::initializer_list<Term<P>> terms) {
        return algebra.combine(std::span<const Term<P>>(terms.begin(), terms.size()));
    };
    switch (kind) {
        // F has degree 1, so W·(Z/W) is Z itself and W drops out.
        case SurfaceKind::Plane: return Z;
        case SurfaceKind::Cylinder: {
            const P xx = square(X), yy = square(Y), ww = square(W);
            // Multiplying x² + y² − r² by W² gives every term degree 2; with r = 2 the weight of
            // W² is −4.
            return combine({{1.0, xx}, {1.0, yy}, {-(k[0] * k[0]), ww}});
        }
        case SurfaceKind::EllipticCylinder: {
            const P xx = square(X), yy = square(Y), ww = square(W);
            return combine({{1.0 / (k[0] * k[0]), xx}, {1.0 / (k[1] * k[1]), yy}, {-1.0, ww}});
        }
        case SurfaceKind::Cone: {
            const double s = k[1], c = k[2];
            // e/W is the height ζ above the apex. The constant offset is multiplied by W so that
            // both terms of e share one degree before squaring.
            const P e = combine({{1.0, Z}, {apex_depth(k[0], s, c), W}});
            const P xx = square(X), yy = square(Y), ee = square(e);
            return combine({{c * c, xx}, {c * c, yy}, {-(s * s), ee}});
        }
        case SurfaceKind::Sphere: {
            const P xx = square(X), yy = square(Y), zz = square(Z), ww = square(W);
            return combine({{1.0, xx}, {1.0, yy}, {1.0, zz}, {-(k[0] * k[0]), ww}});
        }
        case SurfaceKind::Torus: {
            const double big = k[0], small = k[1];
            const P xx = square(X), yy = square(Y);
            const P q = combine({{1.0, xx}, {1.0, yy}});
            const P zz = square(Z), ww = square(W);
            // s is W²·(x² + y² + z² + R² − r²); with R = 3 and r = 1 the weight of W² is 8.
            const P s = combine({{1.0, q}, {1.0, zz}, {big * big - small * small, ww}});
            // q has only degree 2, so it is raised by W² to match the degree 4 of s². This is the
            // case that needs the largest binomial table.
            const P ss = square(s), qww = product(q, ww, algebra);
            return combine({{1.0, ss}, {-(4.0 * (big * big)), qww}});
        }
        case SurfaceKind::Nurbs: break;
    }
    // `of` makes no form for a NURBS surface and the constructor is private, so arriving here
    // means that invariant was broken.
    throw InternalFault("kernel bug: an implicit form of a NURBS surface");
}

}  // namespace

std::optional<Implicit> Implicit::of(const Surface& surface) {
    return platform::visit_unboxed(
        platform::Overload{
            [](const Plane& s) -> std::optional<Implicit> {
                return Implicit(SurfaceKind::Plane, {0.0, 0.0, 0.0}, s.frame);
            },
            [](const Cylinder& s) -> std::optional<Implicit> {
                return Implicit(SurfaceKind::Cylinder, {s.radius, 0.0, 0.0}, s.frame);
            },
            [](const EllipticCylinder& s) -> std::optional<Implicit> {
                return Implicit(SurfaceKind::EllipticCylinder, {s.major_radius, s.minor_radius, 0.0},
                                s.frame);
            },
            [](const Cone& s) -> std::optional<Implicit> {
                // The half angle is reduced to its sine and cosine once, here; the later cone
                // formulas read only these two numbers.
                return Implicit(SurfaceKind::Cone,
                                {s.radius, std::sin(s.half_angle), std::cos(s.half_angle)}, s.frame);
            },
            [](const Sphere& s) -> std::optional<Implicit> {
                return Implicit(SurfaceKind::Sphere, {s.radius, 0.0, 0.0}, s.frame);
            },
            [](const Torus& s) -> std::optional<Implicit> {
                return Implicit(SurfaceKind::Torus, {s.major_radius, s.minor_radius, 0.0}, s.frame);
            },
            [](const nurbs::NurbsSurface&) -> std::optional<Implicit> { return std::nullopt; },
        },
        static_cast<const Surface::variant&>(surface));
}

double Implicit::ellipse_angle(Vec3 p, double x, double y) const {
    const double a = parameters_[0], b = parameters_[1];
    // The last argument is |p| plus |origin|, the size of the world numbers behind x and y, which
    // can be far larger than x and y themselves.
    const auto foot = ellipse_nearest(a, b, x, y, p.norm() + frame_.origin().norm());
    // Without a nearest point, the angle is that of the ellipse point on the ray from the centre
    // through (x, y). It is exact on the ellipse and approximate off it: with a = 4 and b = 2, the
    // point (4, 2) gives π/4.
    return foot ? foot->theta : std::atan2(y / b, x / a);
}

double Implicit::distance(Vec3 p) const {
    const Vec3 q = frame_.to_local(p);
    const double x = q.x, y = q.y, z = q.z;
    const double rho = std::hypot(x, y);
    const auto& k = parameters_;
    switch (kind_) {
        case SurfaceKind::Plane: return z;
        case SurfaceKind::Cylinder: return rho - k[0];
        case SurfaceKind::EllipticCylinder: {
            const double a = k[0], b = k[1];
            const double theta = ellipse_angle(p, x, y);
            const double d = std::hypot(x - a * std::cos(theta), y - b * std::sin(theta));
            const double xa = x / a, yb = y / b;
            // hypot has no sign, so the ellipse equation decides it: below 1 is inside and
            // negative. With a = 2 and b = 1 the centre gives −1.
            return xa * xa + yb * yb < 1.0 ? -d : d;
        }
        case SurfaceKind::Cone: {
            // The absolute value of ζ folds the lower nappe onto the upper, so one line formula
            // serves both. With r = 1 and h = 45° the frame origin has rho = 0 and ζ = 1, hence
            // distance −0.707.
            const double zeta = z + apex_depth(k[0], k[1], k[2]);
            return rho * k[2] - std::fabs(zeta) * k[1];
        }
        case SurfaceKind::Sphere: return std::sqrt(x * x + y * y + z * z) - k[0];
        case SurfaceKind::Torus: return std::hypot(rho - k[0], z) - k[1];
        case SurfaceKind::Nurbs: break;
    }
    throw InternalFault("kernel bug: an implicit form of a NURBS surface");
}

Vec3 Implicit::gradient(Vec3 p) const {
    const Vec3 q = frame_.to_local(p);
    const double x = q.x, y = q.y, z = q.z;
    const double rho = std::hypot(x, y);
    // On the axis there is no radial direction; n stays zero there instead of dividing by zero.
    const Vec3 n = rho > 0.0 ? Vec3{x / rho, y / rho, 0.0} : Vec3{};
    const auto& k = parameters_;
    switch (kind_) {
        case SurfaceKind::Plane: return {0.0, 0.0, 1.0};
        case SurfaceKind::Cylinder: return n;
        case SurfaceKind::EllipticCylinder: {
            const double a = k[0], b = k[1];
            const double theta = ellipse_angle(p, x, y);
            // The ellipse's normal at θ is (cos θ/a, sin θ/b), scaled here by a·b to avoid
            // dividing. It points outward for inner points too, because the distance is negative
            // inside and still grows outward.
            const Vec3 g{b * std::cos(theta), a * std::sin(theta), 0.0};
            const double length = g.norm();
            return length == 0.0 ? Vec3{} : g / length;
        }
        case SurfaceKind::Cone: {
            const double zeta = z + apex_depth(k[0], k[1], k[2]);
            // The derivative of |ζ| is the sign of ζ. signum gives ±1 even at ζ = 0, so off the
            // axis the gradient keeps unit length at the apex height.
            return {k[2] * n.x, k[2] * n.y, -signum(zeta) * k[1]};
        }
        case SurfaceKind::Sphere: {
            const double length = q.norm();
            return length > 0.0 ? q / length : Vec3{};
        }
        case SurfaceKind::Torus: {
            const double radial = rho - k[0];
            const double g = std::hypot(radial, z);
            // On the circle at the centre of the tube g is 0 and every direction leads equally
            // outward, so the gradient is zero.
            return g > 0.0 ? Vec3{radial * n.x, radial * n.y, z} / g : Vec3{};
        }
        case SurfaceKind::Nurbs: break;
    }
    throw InternalFault("kernel bug: an implicit form of a NURBS surface");
}

Level Implicit::level(Vec3 p) const {
    if (kind_ != SurfaceKind::EllipticCylinder) return {distance(p), gradient(p)};
    const double a = parameters_[0], b = parameters_[1];
    const Vec3 q = frame_.to_local(p);
    const Vec2 g{2.0 * q.x / (a * a), 2.0 * q.y / (b * b)};
    const double g2 = g.norm_squared();
    // On the axis ∇F vanishes and F/|∇F| has no value, so the true distance of the centre, −min(a,
    // b), is returned with a zero gradient.
    if (!(g2 > 0.0)) return {-std::fmin(a, b), {}};
    const double length = std::sqrt(g2);
    const double f = q.x * q.x / (a * a) + q.y * q.y / (b * b) - 1.0;
    // With a = 2 and b = 1, the local point (3, 0, 0) has F = 1.25 and |∇F| = 1.5, giving 0.833
    // where the true distance is 1; the two agree to first order near the surface.
    return {f / length, {g.x / length, g.y / length, 0.0}};
}

Vec3 Implicit::slope(Vec3 q) const {
    const double x = q.x, y = q.y, z = q.z;
    const auto& k = parameters_;
    switch (kind_) {
        case SurfaceKind::Plane: return {0.0, 0.0, 1.0};
        case SurfaceKind::Cylinder: return {2.0 * x, 2.0 * y, 0.0};
        case SurfaceKind::EllipticCylinder: return {2.0 * x / (k[0] * k[0]), 2.0 * y / (k[1] * k[1]), 0.0};
        case SurfaceKind::Cone: {
            const double s = k[1], c = k[2];
            const double zeta = z + apex_depth(k[0], s, c);
            return {2.0 * (c * c) * x, 2.0 * (c * c) * y, -2.0 * (s * s) * zeta};
        }
        case SurfaceKind::Sphere: return {2.0 * x, 2.0 * y, 2.0 * z};
        case SurfaceKind::Torus: {
            const double big2 = k[0] * k[0];
            const double s = x * x + y * y + z * z + big2 - k[1] * k[1];
            // The second term comes from 4R²(x² + y²), which does not depend on z, so the z
            // component lacks it.
            return {4.0 * s * x - 8.0 * big2 * x, 4.0 * s * y - 8.0 * big2 * y, 4.0 * s * z};
        }
        case SurfaceKind::Nurbs: break;
    }
    throw InternalFault("kernel bug: an implicit form of a NURBS surface");
}

double Implicit::value(Vec3 q) const {
    const double x = q.x, y = q.y, z = q.z;
    const auto& k = parameters_;
    switch (kind_) {
        case SurfaceKind::Plane: return z;
        case SurfaceKind::Cylinder: return x * x + y * y - k[0] * k[0];
        case SurfaceKind::EllipticCylinder: return x * x / (k[0] * k[0]) + y * y / (k[1] * k[1]) - 1.0;
        case SurfaceKind::Cone: {
            const double s = k[1], c = k[2];
            const double zeta = z + apex_depth(k[0], s, c);
            // This factors into (ρ·c − |ζ|·s)·(ρ·c + |ζ|·s), whose first factor is the cone's
            // `distance`, so the signs agree.
            return (x * x + y * y) * (c * c) - zeta * zeta * (s * s);
        }
        case SurfaceKind::Sphere: return x * x + y * y + z * z - k[0] * k[0];
        case SurfaceKind::Torus: {
            const double big2 = k[0] * k[0];
            const double s = x * x + y * y + z * z + big2 - k[1] * k[1];
            return s * s - 4.0 * big2 * (x * x + y * y);
        }
        case SurfaceKind::Nurbs: break;
    }
    throw InternalFault("kernel bug: an implicit form of a NURBS surface");
}

std::vector<double> Implicit::along(const std::vector<double>& x, const std::vector<double>& y,
                                    const std::vector<double>& z, const std::vector<double>& w,
                                    const Binomials& algebra) const {
    return along_with(kind_, parameters_, x, y, z, w, algebra);
}

Poly2 Implicit::along(const Poly2& x, const Poly2& y, const Poly2& z, const Poly2& w,
                      const Binomials& algebra) const {
    return along_with(kind_, parameters_, x, y, z, w, algebra);
}

std::optional<std::array<double, 5>> Implicit::along_conic(Vec3 centre, Vec3 u, Vec3 v) const {
    // The torus has degree 4, so its restriction to a conic has terms up to 4θ, which five
    // coefficients cannot hold.
    if (kind_ == SurfaceKind::Torus) return std::nullopt;
    const Vec3 c = frame_.to_local(centre);
    const Vec3 lu = frame_.vec_to_local(u), lv = frame_.vec_to_local(v);
    const auto& k = parameters_;
    // The symmetric bilinear form of F's quadratic part.
    auto q = [&](Vec3 a, Vec3 b) -> double {
        switch (kind_) {
            case SurfaceKind::Cylinder: return a.x * b.x + a.y * b.y;
            case SurfaceKind::EllipticCylinder: return a.x * b.x / (k[0] * k[0]) + a.y * b.y / (k[1] * k[1]);
            case SurfaceKind::Cone: return (k[2] * k[2]) * (a.x * b.x + a.y * b.y) - (k[1] * k[1]) * (a.z * b.z);
            case SurfaceKind::Sphere: return a.dot(b);
            // A plane has no quadratic part, which leaves K3 and K4 zero; the torus has already
            // returned.
            default: return 0.0;
        }
    };
    // F is at most quadratic, so F(c + d) = F(c) + ∇F(c)·d + q(d, d) holds exactly, not just to
    // first order.
    const Vec3 g = slope(c);
    const double quu = q(lu, lu), qvv = q(lv, lv);
    // cos² θ and sin² θ become (1 ± cos 2θ)/2, which splits quu and qvv between K3 and K0. For a
    // sphere with r = 2, centre (1, 0, 0) and u, v the unit x and y axes, K1 = 2, K0 = 1 − 3 = −2
    // and the rest are 0; at θ = 0 the sum is 0, as (2, 0, 0) lies on the sphere.
    return std::array<double, 5>{lu.dot(g), lv.dot(g), (quu - qvv) / 2.0, q(lu, lv),
                                 (quu + qvv) / 2.0 + value(c)};
}

double Implicit::firmness(const Surface& other) const {
    const auto& k = parameters_;
    switch (kind_) {
        case SurfaceKind::Plane: return 1.0;
        case SurfaceKind::Cylinder:
        case SurfaceKind::Sphere: return 2.0 * k[0];
        // The slope is least at the ends of the longer axis: with a = 4 and b = 2 it is 0.5 there
        // and 1 at the shorter ones.
        case SurfaceKind::EllipticCylinder: return 2.0 / std::fmax(k[0], k[1]);
        // This is |∇F| on the inner equator, at radius R − r. With R = 3 and r = 1, `slope` at (2,
        // 0, 0) gives 96 − 144 = −48, and the bound is 48.
        case SurfaceKind::Torus: return 8.0 * k[0] * k[1] * (k[0] - k[1]);
        case SurfaceKind::Cone: {
            const auto partner = Implicit::of(other);
            if (!partner) return 0.0;
            const double s = k[1], c = k[2];
            // The cone's slope falls to 0 at its apex, so the bound depends on the partner:
            // section points lie on it and are no nearer to the apex than its distance. With r =
            // 1, h = 45° and the plane z = 1 in the same frame, the apex is at z = −1, the
            // distance 2 and the bound 2. A partner through the apex gives 0.
            const Vec3 apex = frame_.to_world({0.0, 0.0, -apex_depth(k[0], s, c)});
            // |∇F| = 2·t·sin h·cos h at distance t from the apex; a NaN distance gives 0.
            return 2.0 * s * c * std::fmax(std::fabs(partner->distance(apex)), 0.0);
        }
        case SurfaceKind::Nurbs: break;
    }
    throw InternalFault("kernel bug: an implicit form of a NURBS surface");
}

}  // namespace norve::geom
