// Surface::feet: closed forms in the surface's frame for the analytic kinds, the base ellipse for
// elliptic cylinders, critical points for NURBS surfaces.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "geom/analytic_frame.h"
#include "geom/curve.h"
#include "geom/extrema/records.h"
#include "geom/extrema/scales.h"
#include "geom/nurbs/critical.h"
#include "geom/surface.h"
#include "math/periodic.h"
#include "platform/try.h"

namespace norve::geom {

using math::wrap_angle;
using platform::Vec2;
using platform::Vec3;

namespace {

using math::kPi;

// Feet collected as parameter pairs, before they are measured and finished.
struct Found {
    // Each entry is (u, v) on the surface.
    std::vector<Vec2> isolated, continua;
};

// The feet lie on the perpendicular from P to the axis, at P's angle and opposite it, both at P's
// height. The radius does not affect these parameters, so it is not passed.
Found cylinder_feet(Vec3 local, double rho, double tolerance) {
    // Near the axis the distance to the circle at P's height runs from r − rho to r + rho. When
    // that spread of 2·rho is within tolerance, the angle no longer matters and the foot at angle
    // 0 stands for the whole circle.
    if (2.0 * rho <= tolerance) return {{}, {{0.0, local.z}}};
    const double theta = wrap_angle(std::atan2(local.y, local.x));
    return {{{theta, local.z}, {wrap_angle(theta + kPi), local.z}}, {}};
}

Found sphere_feet(Vec3 local, double tolerance) {
    const double length = local.norm();
    // The same spread argument about the centre. It also keeps a zero length out of the division
    // below.
    if (2.0 * length <= tolerance) return {{}, {{0.0, 0.0}}};
    const Vec3 unit = local / length;
    return {{sphere_uv(unit), sphere_uv(-unit)}, {}};
}

Found cone_feet(const Cone& cone, Vec3 local, double rho, double tolerance) {
    const double sin_a = std::sin(cone.half_angle), cos_a = std::cos(cone.half_angle);
    // The height at which the cone's radius reaches zero; the sine of the half angle must not be
    // zero.
    const double z_apex = -cone.radius * cos_a / sin_a;
    // The foot on the generator on P's side (k = +1) or the opposite one (k = −1), as v.
    const auto v_of = [&](double k) {
        // s is the foot's position along the generator, measured from the apex; a negative s lies
        // beyond it. The return converts the foot's height to slant length. With radius 1, half
        // angle 45° and P at rho 3, height 0, the apex is at −1, s is 2.83, the foot's height is 1
        // and v is 1.41.
        const double s = (local.z - z_apex) * cos_a + k * rho * sin_a;
        return (s * cos_a + z_apex) / cos_a;
    };
    // Both generators are entered at angle 0; finishing merges them when their distances agree
    // within tolerance.
    if (2.0 * rho <= tolerance) return {{}, {{0.0, v_of(1.0)}, {0.0, v_of(-1.0)}}};
    const double theta = std::atan2(local.y, local.x);
    return {{{wrap_angle(theta), v_of(1.0)}, {wrap_angle(theta + kPi), v_of(-1.0)}}, {}};
}

// Works in cross-sections through the axis, where the tube is a circle around a point at
// major_radius. The line from that point through P meets the circle twice, and the section
// opposite P gives two more feet. The minor radius does not change these directions.
Found torus_feet(Vec3 local, double rho, double major_radius, double tolerance) {
    const bool on_axis = 2.0 * rho <= tolerance;
    const double phi = std::atan2(local.y, local.x);
    Found found;
    const auto visit = [&](double u) {
        // P as seen from the centre of the section at u: with major radius 5 and P = (8, 0, 4), d
        // is 3, h is 5 and the direction is (0.6, 0.8).
        const double d = local.x * std::cos(u) + local.y * std::sin(u) - major_radius;
        const double h = std::hypot(d, local.z);
        const bool on_centre_circle = 2.0 * h <= tolerance;
        // At the centre of the tube there is no direction to P and h may be zero, so the outward
        // direction is used as a representative.
        const double sigma = on_centre_circle ? 0.0 : local.z / h;
        const double gamma = on_centre_circle ? 1.0 : d / h;
        std::vector<Vec2>& list = on_axis || on_centre_circle ? found.continua : found.isolated;
        list.push_back({wrap_angle(u), wrap_angle(std::atan2(sigma, gamma))});
        list.push_back({wrap_angle(u), wrap_angle(std::atan2(-sigma, -gamma))});
    };
    // On the axis the sections at all angles look alike, so the one at 0 stands for them.
    if (on_axis) {
        visit(0.0);
    } else {
        visit(phi);
        visit(phi + kPi);
    }
    return found;
}

std::expected<Found, GeomError> elliptic_cylinder_feet(const EllipticCylinder& cylinder, Vec3 local,
                                                       math::Meter& meter, const math::Tolerance& tolerance) {
    const Curve base = Ellipse{cylinder.frame, cylinder.major_radius, cylinder.minor_radius};
    // The surface is the base ellipse extruded along z, so P's height can be removed for the
    // search and put back as v in each foot.
    const Vec3 dropped = cylinder.frame.to_world({local.x, local.y, 0.0});
    const Feet<CurveProjection> feet = NORVE_TRY(base.feet(dropped, meter, tolerance));
    Found found;
    for (const CurveProjection& f : feet.isolated) found.isolated.push_back({f.t, local.z});
    for (const CurveProjection& f : feet.continua) found.continua.push_back({f.t, local.z});
    return found;
}

std::expected<Found, GeomError> nurbs_feet(const nurbs::NurbsSurface& surface, Vec3 p, math::Meter& meter,
                                           const math::Tolerance& tolerance) {
    // The feet are the critical points of the distance to p over the surface.
    const nurbs::Field field{nurbs::Field::Distance{p}};
    nurbs::Critical critical = NORVE_TRY(nurbs::critical_points(surface, field, meter, tolerance));
    return Found{std::move(critical.isolated), std::move(critical.continua)};
}

std::vector<SurfaceProjection> measured(const Surface& surface, Vec3 p, const std::vector<Vec2>& uvs) {
    std::vector<SurfaceProjection> out;
    out.reserve(uvs.size());
    for (Vec2 uv : uvs) {
        // The distance is taken to the evaluated point, so parameters, foot and distance in a
        // record agree.
        const Vec3 foot = surface.point(uv.x, uv.y);
        out.push_back({uv, foot, (p - foot).norm()});
    }
    return out;
}

// The common finish: isolated feet sorted by (u, v), kept as they are; continua sorted by
// (distance, u, v) and thinned.
Feet<SurfaceProjection> finished(const Surface& surface, Vec3 p, const Found& found, double tolerance) {
    Feet<SurfaceProjection> feet{measured(surface, p, found.isolated), measured(surface, p, found.continua)};
    std::stable_sort(feet.isolated.begin(), feet.isolated.end(),
                     [](const SurfaceProjection& a, const SurfaceProjection& b) {
                         return total_less_by(a.uv.x, b.uv.x, a.uv.y, b.uv.y);
                     });
    std::stable_sort(feet.continua.begin(), feet.continua.end(),
                     [](const SurfaceProjection& a, const SurfaceProjection& b) {
                         return total_less_by(a.distance, b.distance, a.uv.x, b.uv.x, a.uv.y, b.uv.y);
                     });
    // Thinning looks only at the last kept distance, so it has to follow the sort above.
    feet.continua = thin_continua(std::move(feet.continua), tolerance);
    return feet;
}

}  // namespace

Vec2 sphere_uv(Vec3 local) {
    const double rho = std::hypot(local.x, local.y);
    // At a pole the x and y parts are no more than rounding, so u is fixed at 0. The threshold is
    // absolute and fits unit vectors, such as those sphere_feet passes: (0, 0, −1) gives (0,
    // −π/2).
    const double u = rho <= extrema::kZeroBound ? 0.0 : wrap_angle(std::atan2(local.y, local.x));
    return {u, std::atan2(local.z, rho)};
}

std::expected<Feet<SurfaceProjection>, GeomError> Surface::feet(Vec3 p, math::Meter& meter,
                                                                const math::Tolerance& tolerance) const {
    NORVE_TRY(check_tolerance(tolerance));
    const double tol = tolerance.linear;
    // NURBS surfaces return here, before the code below dereferences the analytic frame.
    if (const auto* nurbs = std::get_if<nurbs::NurbsSurface>(this))
        return finished(*this, p, NORVE_TRY(nurbs_feet(*nurbs, p, meter, tolerance)), tol);
    const Vec3 local = analytic_frame(*this)->to_local(p);
    const double rho = std::hypot(local.x, local.y);
    if (std::holds_alternative<Plane>(*this)) {
        const Vec2 uv{local.x, local.y};
        // A single foot needs no sorting or thinning, and its distance is simply P's height over
        // the plane.
        return Feet<SurfaceProjection>{{{uv, point(uv.x, uv.y), std::abs(local.z)}}, {}};
    }
    if (geom::holds<Cylinder>(*this)) return finished(*this, p, cylinder_feet(local, rho, tol), tol);
    if (geom::holds<Sphere>(*this)) return finished(*this, p, sphere_feet(local, tol), tol);
    if (const auto* cone = geom::get_if<Cone>(this)) return finished(*this, p, cone_feet(*cone, local, rho, tol), tol);
    if (const auto* torus = geom::get_if<Torus>(this))
        return finished(*this, p, torus_feet(local, rho, torus->major_radius, tol), tol);
    // The elliptic cylinder is the kind left once the others have returned; a new kind needs its
    // own branch above.
    const auto& cylinder = geom::get<EllipticCylinder>(*this);
    return finished(*this, p, NORVE_TRY(elliptic_cylinder_feet(cylinder, local, meter, tolerance)), tol);
}

}  // namespace norve::geom
