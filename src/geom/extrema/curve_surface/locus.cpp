/*
 * Solves the cylinder, sphere and torus cases by searching against the axis, centre or spine
 * circle, then stepping from there to the surface in both directions along the connecting line.
 * The cylinder and torus share `lifted`, which walks the pairs and asks two callbacks for surface
 * parameters, one for ordinary pairs and one for pairs that touch the locus. The sphere uses point
 * feet instead and needs no touching rule, since it skips such feet outright.
 */
#include "geom/extrema/curve_surface/locus.h"

#include <cmath>
#include <optional>

#include "geom/extrema/curve_curve.h"
#include "math/periodic.h"
#include "platform/try.h"

namespace norve::geom::extrema {

using platform::Vec2;
using platform::Vec3;

namespace {

// Whether the curve crosses the locus at a touching pair: the part of its tangent across the
// locus direction, as a sine times the surface's radius, exceeds the tolerance. A zero tangent
// does not cross.
bool crosses(Vec3 tangent, Vec3 along, double radius, double tolerance) {
    const double speed2 = tangent.norm_squared();
    // Keeps the division below away from zero.
    if (speed2 == 0.0) return false;
    // `along` must be a unit vector for the subtraction to leave just the perpendicular part. With
    // radius 50 and tolerance 0.001, a sine of 0.00001 gives 0.0005 and does not cross, while
    // 0.0001 gives 0.005 and does.
    const double k = (tangent - along * tangent.dot(along)).norm() * radius / std::sqrt(speed2);
    // Written as a negation so that a NaN counts as a crossing.
    return !(k <= tolerance);
}

// Lifts every extremum of the curve against a locus: `lift` gives the two (u, v) of a pair that
// does not touch, `touching` the (u, v) of a touching pair's continuum (none to drop it).
template <class Lift, class Touching>
CurveSurfaceExtrema lifted(const Curve& curve, const Surface& surface, const Extrema& extrema, double tolerance,
                           Lift&& lift, Touching&& touching) {
    CurveSurfaceExtrema found;
    const auto lift_list = [&](const std::vector<ExtremumPair>& pairs, bool isolated) {
        for (const ExtremumPair& pair : pairs) {
            // At distance d from the locus, inside radius R, the near and far feet lie R − d and R
            // + d away, a gap of 2d. For R = 10, d = 0.0004 and tolerance 0.001 the gap is 0.0008,
            // so the two cannot be told apart. The test also keeps a zero distance out of the
            // division below.
            if (2 * pair.distance <= tolerance) {
                const std::optional<Vec2> uv = touching(pair, isolated);
                if (uv) found.continua.push_back(curve_surface_pair(curve, surface, pair.s, *uv));
                continue;
            }
            // Unit direction from the locus to the curve point. The callbacks return the foot
            // along it first and the opposite foot second.
            const Vec3 e = (pair.p - pair.q) / pair.distance;
            auto& list = isolated ? found.isolated : found.continua;
            for (const Vec2 uv : lift(pair, e)) list.push_back(curve_surface_pair(curve, surface, pair.s, uv));
        }
    };
    lift_list(extrema.isolated, true);
    lift_list(extrema.continua, false);
    return found;
}

}  // namespace

std::expected<CurveSurfaceExtrema, GeomError> against_cylinder(const Curve& curve, const Surface& surface,
                                                               math::Meter& meter, const math::Tolerance& tolerance) {
    const Cylinder& cylinder = geom::get<Cylinder>(surface);
    const math::Frame& frame = cylinder.frame;
    // The line starts at the frame's origin and runs along its z, so the pair's `t` serves
    // directly as the height v.
    const Extrema axis = NORVE_TRY(extrema_curve_curve(curve, Line{frame.origin(), frame.z()}, meter, tolerance));
    const double tol = tolerance.linear;
    return lifted(
        curve, surface, axis, tol,
        [&](const ExtremumPair& pair, Vec3 e) {
            const Vec3 local = frame.vec_to_local(e);
            // Negating both arguments turns the angle by half a circle: e = (0, 1, 0) gives π/2
            // and its opposite −π/2, before wrapping.
            return std::array<Vec2, 2>{Vec2{math::wrap_angle(std::atan2(local.y, local.x)), pair.t},
                                       Vec2{math::wrap_angle(std::atan2(-local.y, -local.x)), pair.t}};
        },
        [&](const ExtremumPair& pair, bool isolated) -> std::optional<Vec2> {
            // The crossing test applies to isolated touchings alone; a continuum along the axis is
            // kept. Since every angle is equally far, u = 0 represents them.
            if (isolated && crosses(curve.eval(pair.s).d1, frame.z(), cylinder.radius, tol)) return std::nullopt;
            return Vec2{0.0, pair.t};
        });
}

std::expected<CurveSurfaceExtrema, GeomError> against_sphere(const Curve& curve, const Surface& surface,
                                                             math::Meter& meter, const math::Tolerance& tolerance) {
    const math::Frame& frame = geom::get<Sphere>(surface).frame;
    const Feet<CurveProjection> feet = NORVE_TRY(curve.feet(frame.origin(), meter, tolerance));
    CurveSurfaceExtrema found;
    const auto lift_list = [&](const std::vector<CurveProjection>& list, std::vector<CurveSurfacePair>& out) {
        for (const CurveProjection& foot : list) {
            if (2 * foot.distance <= tolerance.linear) continue;  // the whole sphere is equidistant
            // For a sphere of radius 5 and a curve point 8 from the centre, this direction leads
            // to the foot 3 away and its negation to the one 13 away. A circle around the centre
            // arrives as a continuum and yields two, one for each side.
            const Vec3 local = frame.vec_to_local((foot.point - frame.origin()) / foot.distance);
            out.push_back(curve_surface_pair(curve, surface, foot.t, sphere_uv(local)));
            out.push_back(curve_surface_pair(curve, surface, foot.t, sphere_uv(-local)));
        }
    };
    lift_list(feet.isolated, found.isolated);
    lift_list(feet.continua, found.continua);
    return found;
}

std::expected<CurveSurfaceExtrema, GeomError> against_torus(const Curve& curve, const Surface& surface,
                                                            math::Meter& meter, const math::Tolerance& tolerance) {
    const Torus& torus = geom::get<Torus>(surface);
    const math::Frame& frame = torus.frame;
    const Extrema spine = NORVE_TRY(extrema_curve_curve(curve, Circle{frame, torus.major_radius}, meter, tolerance));
    const double tol = tolerance.linear;
    return lifted(
        curve, surface, spine, tol,
        [&](const ExtremumPair& pair, Vec3 e) {
            // `w` points outward from the torus axis at the spine angle. At a stationary pair `e`
            // is perpendicular to the spine, so its parts along `w` and z fix the tube angle: e =
            // −w gives v = π, and the opposite foot gives 0.
            const Vec3 w = frame.vec_to_world({std::cos(pair.t), std::sin(pair.t), 0.0});
            const double ez = e.dot(frame.z()), ew = e.dot(w);
            return std::array<Vec2, 2>{Vec2{pair.t, math::wrap_angle(std::atan2(ez, ew))},
                                       Vec2{pair.t, math::wrap_angle(std::atan2(-ez, -ew))}};
        },
        [&](const ExtremumPair& pair, bool isolated) -> std::optional<Vec2> {
            // The unit tangent of the spine at the touching point plays the part the axis has for
            // a cylinder, with the tube's radius as the scale.
            const Vec3 tangent = frame.vec_to_world({-std::sin(pair.t), std::cos(pair.t), 0.0});
            if (isolated && crosses(curve.eval(pair.s).d1, tangent, torus.minor_radius, tol)) return std::nullopt;
            return Vec2{pair.t, 0.0};
        });
}

}  // namespace norve::geom::extrema
