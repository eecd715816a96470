/*
 * Evaluates surfaces and derives new ones by dispatching on the kind held, with closed forms in a
 * frame for the analytic kinds and calls into the NURBS surface otherwise. Evaluation is the base:
 * the normal is the cross product of its first derivatives, and normal curvature combines that
 * normal with first and second derivatives. Moves, mirror images and offsets leave the surface as
 * it is and return a new one, for analytic kinds by replacing the frame or a radius. Places
 * without a normal are judged by tests relative to the size of the terms involved.
 */
#include "geom/surface.h"

#include <cmath>

#include "math/periodic.h"
#include "platform/boxed.h"
#include "platform/overload.h"

namespace norve::geom {

using platform::Vec3;

namespace {

using math::kHalfPi;

// e(u) = cos u·x + sin u·y and e′(u) = −sin u·x + cos u·y of a frame.
struct Radial {
    // The second derivative of e is −e, so these two vectors are enough for all second derivatives
    // too.
    Vec3 e, de;
};

Radial radial(const math::Frame& f, double u) {
    const double c = std::cos(u), s = std::sin(u);
    return {c * f.x() + s * f.y(), -s * f.x() + c * f.y()};
}

// Gives the scale for the relative tests below: a sum counts as zero when it is tiny beside its
// larger term.
double larger_magnitude(double a, double b) { return std::fmax(std::fabs(a), std::fabs(b)); }

}  // namespace

// Results are listed as point, S_u, S_v, S_uu, S_uv, S_vv; empty braces mark second derivatives
// that vanish for the kind.
SurfaceEval Surface::eval(double u, double v) const {
    return platform::visit_unboxed(
        platform::Overload{
            [&](const Plane& s) {
                const math::Frame& f = s.frame;
                return SurfaceEval{f.origin() + u * f.x() + v * f.y(), f.x(), f.y(), {}, {}, {}};
            },
            [&](const Cylinder& s) {
                const math::Frame& f = s.frame;
                const Radial r = radial(f, u);
                return SurfaceEval{f.origin() + s.radius * r.e + v * f.z(), s.radius * r.de, f.z(),
                                   -s.radius * r.e, {}, {}};
            },
            [&](const EllipticCylinder& s) {
                const math::Frame& f = s.frame;
                const double c = std::cos(u), sn = std::sin(u);
                const double a = s.major_radius, b = s.minor_radius;
                return SurfaceEval{f.origin() + a * c * f.x() + b * sn * f.y() + v * f.z(),
                                   -a * sn * f.x() + b * c * f.y(),
                                   f.z(),
                                   -(a * c * f.x() + b * sn * f.y()),
                                   {},
                                   {}};
            },
            [&](const Cone& s) {
                const math::Frame& f = s.frame;
                const Radial r = radial(f, u);
                const double sh = std::sin(s.half_angle), ch = std::cos(s.half_angle);
                // ρ is signed. With radius 1 and sin h = 0.5, v = −2 gives the apex (ρ = 0) and v
                // = −4 gives ρ = −1, a point on the opposite nappe.
                const double rho = s.radius + v * sh;
                return SurfaceEval{f.origin() + rho * r.e + v * ch * f.z(), rho * r.de,
                                   sh * r.e + ch * f.z(), -rho * r.e, sh * r.de, {}};
            },
            [&](const Sphere& s) {
                const math::Frame& f = s.frame;
                const Radial r = radial(f, u);
                const double rc = s.radius * std::cos(v), rs = s.radius * std::sin(v);
                return SurfaceEval{f.origin() + rc * r.e + rs * f.z(), rc * r.de,
                                   -rs * r.e + rc * f.z(), -rc * r.e, -rs * r.de,
                                   -rc * r.e - rs * f.z()};
            },
            [&](const Torus& s) {
                const math::Frame& f = s.frame;
                const Radial r = radial(f, u);
                const double rc = s.minor_radius * std::cos(v), rs = s.minor_radius * std::sin(v);
                const double rho = s.major_radius + rc;
                return SurfaceEval{f.origin() + rho * r.e + rs * f.z(), rho * r.de,
                                   -rs * r.e + rc * f.z(), -rho * r.e, -rs * r.de,
                                   -rc * r.e - rs * f.z()};
            },
            [&](const nurbs::NurbsSurface& s) { return s.eval(u, v); },
        },
        static_cast<const variant&>(*this));
}

// Singular places are tested first because rounding hides them: at a unit sphere's pole cos(π/2)
// evaluates to about 6e-17, so S_u is tiny but not zero and the cross product would still yield a
// direction.
std::optional<Vec3> Surface::normal(double u, double v) const {
    const bool singular = platform::visit_unboxed(
        platform::Overload{
            [](const Plane&) { return false; },
            [](const Cylinder& s) { return s.radius == 0.0; },
            [](const EllipticCylinder& s) { return s.major_radius == 0.0 || s.minor_radius == 0.0; },
            [&](const Cone& s) {
                const double vs = v * std::sin(s.half_angle);
                // Compares ρ with the larger of its two terms, so cancellation near the apex
                // counts as zero. With `>=`, a radius and v both 0 also count as singular.
                return kRelativeZero * larger_magnitude(s.radius, vs) >= std::fabs(s.radius + vs);
            },
            [&](const Sphere& s) {
                return kRelativeZero * std::fabs(s.radius) >= std::fabs(s.radius * std::cos(v));
            },
            [&](const Torus& s) {
                const double rc = s.minor_radius * std::cos(v);
                // A tube of radius 0 has no S_v. The second test finds points where the tube
                // reaches the axis, which needs a minor radius about as large as the major one or
                // larger.
                return s.minor_radius == 0.0 ||
                       kRelativeZero * larger_magnitude(s.major_radius, rc) >=
                           std::fabs(s.major_radius + rc);
            },
            [&](const nurbs::NurbsSurface& s) {
                const SurfaceEval e = s.eval(u, v);
                const Vec3 c = e.du.cross(e.dv);
                // The negated comparison also catches NaN. The second test compares |S_u × S_v|
                // with |S_u|·|S_v|, that is, the sine of the angle between the tangents, so nearly
                // parallel tangents are singular whatever their lengths.
                return !(c.norm_squared() > 0.0) ||
                       kRelativeZero * e.du.norm() * e.dv.norm() >= c.norm();
            },
        },
        static_cast<const variant&>(*this));
    if (singular) return std::nullopt;
    const SurfaceEval e = eval(u, v);
    const Vec3 c = e.du.cross(e.dv);
    const double c2 = c.norm_squared();
    // Reached by NaN parameters, which pass the comparisons above as not singular, and by products
    // that underflow to 0.
    if (!(c2 > 0.0)) return std::nullopt;
    return c / std::sqrt(c2);
}

// A closed angle is given as one turn from 0 to 2π. Evaluation does not clamp or wrap to this box.
ParamBox Surface::domain() const {
    constexpr ParamRange whole{-INFINITY, INFINITY}, turn{0.0, math::kTwoPi};
    return platform::visit_unboxed(
        platform::Overload{
            [&](const Plane&) { return ParamBox{whole, whole}; },
            [&](const Cylinder&) { return ParamBox{turn, whole}; },
            [&](const EllipticCylinder&) { return ParamBox{turn, whole}; },
            [&](const Cone&) { return ParamBox{turn, whole}; },
            [&](const Sphere&) { return ParamBox{turn, {-kHalfPi, kHalfPi}}; },
            [&](const Torus&) { return ParamBox{turn, turn}; },
            [&](const nurbs::NurbsSurface& s) { return s.domain(); },
        },
        static_cast<const variant&>(*this));
}

SurfacePeriod Surface::period() const {
    switch (kind()) {
        case SurfaceKind::Plane: return {};
        case SurfaceKind::Torus: return {math::kTwoPi, math::kTwoPi};
        case SurfaceKind::Nurbs: {
            const auto closure = std::get<nurbs::NurbsSurface>(*this).closure();
            return {closure[0], closure[1]};
        }
        // Cylinder, elliptic cylinder, cone and sphere close in u alone; a sphere's latitude runs
        // from pole to pole and has no period.
        default: return {math::kTwoPi, std::nullopt};
    }
}

// Writes d as α·S_u + β·S_v and returns the second fundamental form over the first, so the length
// of d cancels. On a cylinder of radius 2 with d the unit tangent around it, E = 4, L = −2 and α =
// 1/2, giving −1/2: the surface bends away from its outward normal.
std::optional<double> Surface::normal_curvature(Vec3 d, double u, double v,
                                                const math::Tolerance& tolerance) const {
    const std::optional<Vec3> n = normal(u, v);
    if (!n) return std::nullopt;
    const double length = d.norm();
    if (d.dot(d) == 0.0 || !std::isfinite(length)) return std::nullopt;
    // |d·n| is |d| times the sine of the angle between d and the tangent plane, so this compares
    // that angle with the angular tolerance.
    if (std::fabs(d.dot(*n)) > std::sin(tolerance.angular) * length) return std::nullopt;
    const SurfaceEval e = eval(u, v);
    const double E = e.du.dot(e.du), F = e.du.dot(e.dv), G = e.dv.dot(e.dv);
    const double D = E * G - F * F;
    // D equals |S_u × S_v|², the determinant of the system for α and β; zero, NaN or overflow
    // would make the division meaningless.
    if (!(D > 0.0 && std::isfinite(D))) return std::nullopt;
    const double p = d.dot(e.du), q = d.dot(e.dv);
    // Solves the two normal equations by Cramer's rule, which projects d onto the tangent plane
    // and drops the small normal part admitted above.
    const double alpha = (G * p - F * q) / D, beta = (E * q - F * p) / D;
    const double first = E * alpha * alpha + 2.0 * F * alpha * beta + G * beta * beta;
    if (!(first > 0.0 && std::isfinite(first))) return std::nullopt;
    const double L = e.duu.dot(*n), M = e.duv.dot(*n), N = e.dvv.dot(*n);
    return (L * alpha * alpha + 2.0 * M * alpha * beta + N * beta * beta) / first;
}

std::vector<Singularity> Surface::singularities() const {
    return platform::visit_unboxed(
        platform::Overload{
            [](const Cone& s) -> std::vector<Singularity> {
                const math::Frame& f = s.frame;
                // Solves r + v·sin h = 0. For radius 1 and a half angle of 30° the apex is at v =
                // −2, about 1.73 below the origin along z. It relies on a half angle that is not
                // 0.
                const double apex = -s.radius / std::sin(s.half_angle);
                return {{f.origin() + apex * std::cos(s.half_angle) * f.z(), 1, apex}};
            },
            [](const Sphere& s) -> std::vector<Singularity> {
                const math::Frame& f = s.frame;
                return {{f.origin() + s.radius * f.z(), 1, kHalfPi},
                        {f.origin() - s.radius * f.z(), 1, -kHalfPi}};
            },
            [](const nurbs::NurbsSurface& s) {
                std::vector<Singularity> out;
                for (const nurbs::CollapsedRow& row : s.collapsed_rows())
                    out.push_back({row.point, row.param, row.value});
                return out;
            },
            [](const auto&) { return std::vector<Singularity>{}; },
        },
        static_cast<const variant&>(*this));
}

Surface Surface::transformed(const math::Isometry& motion) const {
    return platform::visit_unboxed(
        [&]<class S>(const S& s) -> Surface {
            if constexpr (std::is_same_v<S, nurbs::NurbsSurface>) {
                return s.transformed(motion);
            } else {
                S moved = s;
                // A rigid motion keeps lengths and angles, so the frame alone changes and each (u,
                // v) maps to the moved point.
                moved.frame = s.frame.transformed(motion);
                return moved;
            }
        },
        static_cast<const variant&>(*this));
}

// A reflection makes a right-handed frame left-handed, so one axis must be reversed. For a plane
// it is z, which keeps u and v. For the other analytic kinds it is y, and cos(2π − u)·x + sin(2π −
// u)·y = cos u·x − sin u·y explains `MirrorU`. Under `Identity` the normal is the reversed image
// of the old one; under `MirrorU` it is the image itself.
std::pair<Surface, ParamMap> Surface::mirrored(const math::Reflection& mirror) const {
    return platform::visit_unboxed(
        [&]<class S>(const S& s) -> std::pair<Surface, ParamMap> {
            if constexpr (std::is_same_v<S, nurbs::NurbsSurface>) {
                return {s.mirrored(mirror), ParamMap::Identity};
            } else if constexpr (std::is_same_v<S, Plane>) {
                return {Plane{mirror.apply_frame_reversed(s.frame)}, ParamMap::Identity};
            } else {
                S image = s;
                image.frame = mirror.apply_frame(s.frame);
                return {image, ParamMap::MirrorU};
            }
        },
        static_cast<const variant&>(*this));
}

// Normals of cylinders, spheres and tori point outward, so a positive d enlarges the radius.
// Elliptic cylinders have no result because a curve parallel to an ellipse is in general not an
// ellipse.
std::optional<Surface> Surface::offset(double d) const {
    if (!std::isfinite(d)) return std::nullopt;
    // A new radius r + d that is positive and not lost in the rounding of r and d.
    auto grown = [d](double r) -> std::optional<double> {
        const double moved = r + d;
        // Radius 3 with d = −1 gives 2; radius 1 with d = −1 gives 0 and is refused, as is a
        // remainder so small that it is mostly rounding error.
        if (moved <= 0.0 || kRelativeZero * larger_magnitude(r, d) >= std::fabs(moved))
            return std::nullopt;
        return moved;
    };
    return platform::visit_unboxed(
        platform::Overload{
            [&](const Plane& s) -> std::optional<Surface> {
                const math::Frame& f = s.frame;
                auto frame = math::Frame::from_orthonormal(f.origin() + d * f.z(), f.x(), f.y(), f.z());
                if (!frame) return std::nullopt;
                return Plane{*frame};
            },
            [&](const Cylinder& s) -> std::optional<Surface> {
                const auto r = grown(s.radius);
                if (!r) return std::nullopt;
                return Cylinder{s.frame, *r};
            },
            [&](const Sphere& s) -> std::optional<Surface> {
                const auto r = grown(s.radius);
                if (!r) return std::nullopt;
                return Sphere{s.frame, *r};
            },
            [&](const Torus& s) -> std::optional<Surface> {
                const auto r = grown(s.minor_radius);
                const double big = s.major_radius;
                // The tube must stay clearly thinner than the centre circle. With major radius 5
                // and minor radius 2, d = 2 gives a tube of 4, while d = 4 gives 6 and is refused.
                if (!r || big <= *r || kRelativeZero * larger_magnitude(*r, big) >= std::fabs(big - *r))
                    return std::nullopt;
                return Torus{s.frame, big, *r};
            },
            [&](const Cone& s) -> std::optional<Surface> {
                // Axis and angle stay, and the circle in the origin's plane grows by d/cos h:
                // radius 1, h = 60° and d = 1 give 3. The parameters do not carry over directly:
                // the offset of the point at (u, v) lies at (u, v − d·tan h) on the new cone.
                return Cone{s.frame, s.radius + d / std::cos(s.half_angle), s.half_angle};
            },
            [](const EllipticCylinder&) -> std::optional<Surface> { return std::nullopt; },
            [](const nurbs::NurbsSurface&) -> std::optional<Surface> { return std::nullopt; },
        },
        static_cast<const variant&>(*this));
}

}  // namespace norve::geom
