/*
 * Reduces pairs of simple surfaces to smaller problems whose answers give the distance extrema
 * directly. A sphere becomes its centre projected on b, a plane becomes a normal in b's frame or a
 * height over b, and parallel elliptic cylinders become two coplanar ellipses. The resulting
 * parameters go through surface_pair, which evaluates both feet, and are appended neither sorted
 * nor merged. Steps that can fail run before the first append, so an early return leaves the
 * caller's lists as they were.
 */
#include "geom/extrema/surface_surface/closed_forms.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "geom/curve.h"
#include "geom/extrema/curve_curve.h"
#include "geom/nurbs/critical.h"
#include "math/periodic.h"
#include "platform/try.h"

namespace norve::geom::extrema {

using platform::Vec2;
using platform::Vec3;

namespace {

// The angle between undirected lines, from 0 to a quarter turn: the absolute dot product makes
// opposite directions parallel. The vectors' lengths cancel in atan2, which stays accurate near
// zero, where an arccosine would lose digits.
bool parallel(Vec3 d1, Vec3 d2, double angular) {
    return std::atan2(d1.cross(d2).norm(), std::abs(d1.dot(d2))) <= angular;
}

GeomError unsupported(const Surface& a, const Surface& b) {
    return GeomError::Unsupported{a.geom_kind(), b.geom_kind()};
}

// The plane's (u, v) of the orthogonal foot of p.
Vec2 plane_uv(const math::Frame& plane, Vec3 p) {
    const Vec3 q = p - plane.z() * (p - plane.origin()).dot(plane.z());
    const Vec3 local = plane.to_local(q);
    return {local.x, local.y};
}

// A pair of b's point at uv_b with its foot on the plane a.
SurfacePair with_plane_foot(const Surface& a, const Surface& b, Vec2 uv_b) {
    const math::Frame& plane = std::get<Plane>(a).frame;
    return surface_pair(a, b, plane_uv(plane, b.point(uv_b.x, uv_b.y)), uv_b);
}

// The frame with its origin moved, its axes kept.
math::Frame moved(const math::Frame& frame, Vec3 origin) {
    // The axes must survive the move, because the moved ellipse's parameter is later used as the
    // surface's u. Rebuilding from x and z is the fallback when from_orthonormal yields nothing.
    if (auto kept = math::Frame::from_orthonormal(origin, frame.x(), frame.y(), frame.z())) return *kept;
    return math::Frame::orthonormalised(origin, frame.x(), frame.z());
}

}  // namespace

std::expected<void, GeomError> centre_feet(const Surface& a, const Surface& b, math::Meter& meter,
                                           const math::Tolerance& tolerance, SurfaceExtrema& out) {
    const math::Frame& frame = geom::get<Sphere>(a).frame;
    const Vec3 centre = frame.origin();
    const Feet<SurfaceProjection> feet = NORVE_TRY(b.feet(centre, meter, tolerance));
    SurfaceExtrema found;
    const auto lift = [&](const std::vector<SurfaceProjection>& list, std::vector<SurfacePair>& into) {
        for (const SurfaceProjection& foot : list) {
            std::optional<Vec3> direction;
            // Over a tiny distance the quotient would be mostly rounding noise, so b's normal
            // replaces it; a foot without a normal yields no pair.
            if (2 * foot.distance > tolerance.linear) {
                direction = (foot.point - centre) / foot.distance;
            } else {
                direction = b.normal(foot.uv.x, foot.uv.y);
            }
            if (!direction) continue;
            const Vec3 local = frame.vec_to_local(*direction);
            // The line meets the sphere on both sides of the centre. With radius 2 and a foot 5
            // away, the two distances are 3 and 7.
            into.push_back(surface_pair(a, b, sphere_uv(local), foot.uv));
            into.push_back(surface_pair(a, b, sphere_uv(-local), foot.uv));
        }
    };
    lift(feet.isolated, found.isolated);
    lift(feet.continua, found.continua);
    out.isolated.insert(out.isolated.end(), found.isolated.begin(), found.isolated.end());
    out.continua.insert(out.continua.end(), found.continua.begin(), found.continua.end());
    return {};
}

void plane_plane(const Surface& a, const Surface& b, const math::Tolerance& tolerance, SurfaceExtrema& out) {
    const math::Frame& fa = std::get<Plane>(a).frame;
    const math::Frame& fb = std::get<Plane>(b).frame;
    if (!parallel(fa.z(), fb.z(), tolerance.angular)) return;
    out.continua.push_back(surface_pair(a, b, {0.0, 0.0}, plane_uv(fb, fa.origin())));
}

void plane_quadric(const Surface& a, const Surface& b, const math::Tolerance& tolerance, SurfaceExtrema& out) {
    const Vec3 n = [&] {
        const math::Frame& fa = std::get<Plane>(a).frame;
        if (const auto* e = geom::get_if<EllipticCylinder>(&b)) return e->frame.vec_to_local(fa.z());
        if (const auto* c = geom::get_if<Cone>(&b)) return c->frame.vec_to_local(fa.z());
        return Vec3{};
    }();
    if (const auto* e = geom::get_if<EllipticCylinder>(&b)) {
        if (std::abs(n.z) > std::sin(tolerance.angular)) return;
        // The ellipse's normal at t runs along (minor cos t, major sin t), and making it parallel
        // to (n.x, n.y) gives this atan2. With radii 2 and 1 and n along (1, 1), t = atan2(1, 2),
        // about 0.464. The ruling half a turn on has the opposite normal, hence the second pair.
        const double t = std::atan2(e->minor_radius * n.y, e->major_radius * n.x);
        out.continua.push_back(with_plane_foot(a, b, {math::wrap_angle(t), 0.0}));
        out.continua.push_back(with_plane_foot(a, b, {math::wrap_angle(t + std::numbers::pi), 0.0}));
    } else if (const auto* c = geom::get_if<Cone>(&b)) {
        if (std::abs(std::asin(std::abs(n.z)) - c->half_angle) > tolerance.angular) return;
        // For half-angle h the ruling at u runs along (sin h cos u, sin h sin u, cos h). It is
        // perpendicular to n when its radial part opposes n's for positive n.z, or follows it for
        // negative n.z. With h = 30 degrees and n = (0.866, 0, 0.5), the ruling (-0.5, 0, 0.866)
        // gives a zero dot product.
        const double u = n.z < 0 ? std::atan2(n.y, n.x) : std::atan2(-n.y, -n.x);
        out.continua.push_back(with_plane_foot(a, b, {math::wrap_angle(u), 0.0}));
    }
}

std::expected<void, GeomError> plane_nurbs(const Surface& a, const Surface& b, math::Meter& meter,
                                           const math::Tolerance& tolerance, SurfaceExtrema& out) {
    const math::Frame& plane = std::get<Plane>(a).frame;
    const nurbs::Field height{nurbs::Field::Height{plane.origin(), plane.z()}};
    const nurbs::Critical critical =
        NORVE_TRY(nurbs::critical_points(std::get<nurbs::NurbsSurface>(b), height, meter, tolerance));
    for (const Vec2 uv : critical.isolated) out.isolated.push_back(with_plane_foot(a, b, uv));
    for (const Vec2 uv : critical.continua) out.continua.push_back(with_plane_foot(a, b, uv));
    return {};
}

std::expected<void, GeomError> elliptic_elliptic(const Surface& a, const Surface& b, math::Meter& meter,
                                                 const math::Tolerance& tolerance, SurfaceExtrema& out) {
    const auto* ea = geom::get_if<EllipticCylinder>(&a);
    const auto* eb = geom::get_if<EllipticCylinder>(&b);
    if (!ea || !eb || !parallel(ea->frame.z(), eb->frame.z(), tolerance.angular))
        return std::unexpected(unsupported(a, b));
    const Vec3 oa = ea->frame.origin(), ob = eb->frame.origin(), za = ea->frame.z(), zb = eb->frame.z();
    const Curve section_a = Ellipse{ea->frame, ea->major_radius, ea->minor_radius};
    // Slides b's origin along a's axis into a's base plane, so that the two ellipses are coplanar.
    const Curve section_b = Ellipse{moved(eb->frame, ob - za * (ob - oa).dot(za)), eb->major_radius, eb->minor_radius};
    const Extrema sections = NORVE_TRY(extrema_curve_curve(section_a, section_b, meter, tolerance));
    for (const auto* list : {&sections.isolated, &sections.continua})
        for (const ExtremumPair& pair : *list) {
            // Puts b's foot level with a's point at v = 0, so the segment is perpendicular to the
            // axes. If b's origin lies 5 further along a common axis direction, v_b is -5.
            // Isolated section pairs become continua too, since sliding both feet along the axis
            // keeps their distance.
            const double v_b = (a.point(pair.s, 0.0) - ob).dot(zb);
            out.continua.push_back(surface_pair(a, b, {pair.s, 0.0}, {pair.t, v_b}));
        }
    return {};
}

std::expected<void, GeomError> cone_cone(const Surface& a, const Surface& b, math::Meter& meter,
                                         const math::Tolerance& tolerance, SurfaceExtrema& out) {
    const auto* ca = geom::get_if<Cone>(&a);
    const auto* cb = geom::get_if<Cone>(&b);
    if (!ca || !cb) return std::unexpected(unsupported(a, b));
    const auto apex = [](const Cone& c) {
        // The radius shrinks to zero at this depth below the origin: 1 for radius 1 and 45
        // degrees.
        return c.frame.origin() - c.frame.z() * (c.radius / std::tan(c.half_angle));
    };
    const Vec3 za = ca->frame.z();
    const Vec3 gap = apex(*cb) - apex(*ca);
    const Vec3 w = gap - za * gap.dot(za);
    if (!parallel(za, cb->frame.z(), tolerance.angular) || w.norm() > tolerance.linear)
        return std::unexpected(unsupported(a, b));
    if (std::abs(ca->half_angle - cb->half_angle) > tolerance.angular) return {};
    const SurfaceEval start = a.eval(0.0, 0.0);
    const Feet<SurfaceProjection> feet = NORVE_TRY(b.feet(start.point, meter, tolerance));
    const Vec3 g = start.dv / start.dv.norm();
    const SurfaceProjection* best = nullptr;
    double best_lean = 0.0;
    for (const auto* list : {&feet.isolated, &feet.continua})
        for (const SurfaceProjection& foot : *list) {
            // A foot's offset is already normal to b, but on the far side of b it leans along a's
            // ruling. The least lean picks the common normal, and equal leans go to the smaller u
            // so that the choice is repeatable.
            const double lean = std::abs((start.point - foot.point).dot(g));
            if (!best || total_less(lean, best_lean) ||
                (std::strong_order(lean, best_lean) == 0 && total_less(foot.uv.x, best->uv.x))) {
                best = &foot;
                best_lean = lean;
            }
        }
    if (best) out.continua.push_back(surface_pair(a, b, {0.0, 0.0}, best->uv));
    return {};
}

}  // namespace norve::geom::extrema
