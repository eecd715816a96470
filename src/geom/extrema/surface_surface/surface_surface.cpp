/*
 * Finds the distance extrema of two surfaces by putting them in a fixed order, choosing a method
 * from their kinds and finishing the collected pairs. Cylinders and tori are replaced by their
 * axis or spine circle, whose extrema against b are then lifted back to the surface. This works
 * because a common normal of the tube and b also meets the locus at a right angle. Methods append
 * to one local result, which is sorted and merged once at the end, and a call with the surfaces in
 * the other order solves the ordered problem and exchanges the feet.
 */
#include "geom/extrema/surface_surface/surface_surface.h"

#include <cmath>
#include <optional>
#include <utility>

#include "geom/curve.h"
#include "geom/extrema/curve_surface/curve_surface.h"
#include "geom/extrema/order.h"
#include "geom/extrema/surface_surface/closed_forms.h"
#include "math/periodic.h"
#include "platform/try.h"

namespace norve::geom {

using platform::Vec3;

namespace {

GeomError unsupported(const Surface& a, const Surface& b) {
    return GeomError::Unsupported{a.geom_kind(), b.geom_kind()};
}

// The curve/surface extrema of a's locus (axis or spine) against b; a refusal there is a's and
// b's refusal.
std::expected<CurveSurfaceExtrema, GeomError> locus_extrema(const Curve& locus, const Surface& a, const Surface& b,
                                                            math::Meter& meter, const math::Tolerance& tolerance) {
    auto found = extrema_curve_surface(locus, b, meter, tolerance);
    // The caller knows nothing of the line or circle used here, so the refusal is restated with
    // the surfaces' own kinds. Other errors pass through unchanged.
    if (!found && found.error().is<GeomError::Unsupported>()) return std::unexpected(unsupported(a, b));
    return found;
}

// Every pair of `found`, lifted by `lift` (which appends to the list it is given), isolated into
// `out.isolated` and continua into `out.continua`.
template <class Lift>
void lift_all(const CurveSurfaceExtrema& found, SurfaceExtrema& out, Lift lift) {
    for (const CurveSurfacePair& pair : found.isolated) lift(pair, out.isolated);
    for (const CurveSurfacePair& pair : found.continua) lift(pair, out.continua);
}

// A cylinder by its axis (the line parameter is the cylinder's v), lifted radially.
std::expected<void, GeomError> axis_line(const Surface& a, const Surface& b, math::Meter& meter,
                                         const math::Tolerance& tolerance, SurfaceExtrema& out) {
    const math::Frame& frame = geom::get<Cylinder>(a).frame;
    const CurveSurfaceExtrema found =
        NORVE_TRY(locus_extrema(Line{frame.origin(), frame.z()}, a, b, meter, tolerance));
    lift_all(found, out, [&](const CurveSurfacePair& pair, std::vector<SurfacePair>& into) {
        const std::optional<Vec3> n = extrema::lift_direction(pair, b, frame.z(), tolerance);
        if (!n) return;
        // The line through the foot crosses the cylinder on both sides of the axis: with radius 2
        // and a foot 5 from the axis, the distances are 3 and 7. Since the direction is
        // perpendicular to the axis, both feet keep v = pair.t and differ in angle alone.
        for (const Vec3 d : {*n, -*n}) {
            const Vec3 local = frame.vec_to_local(d);
            into.push_back(extrema::surface_pair(a, b, {math::wrap_angle(std::atan2(local.y, local.x)), pair.t},
                                                 pair.uv));
        }
    });
    return {};
}

// A torus by its spine circle (the circle parameter is the torus's u), lifted within the meridian
// plane.
std::expected<void, GeomError> spine_circle(const Surface& a, const Surface& b, math::Meter& meter,
                                            const math::Tolerance& tolerance, SurfaceExtrema& out) {
    const Torus& torus = geom::get<Torus>(a);
    const math::Frame& frame = torus.frame;
    const CurveSurfaceExtrema found =
        NORVE_TRY(locus_extrema(Circle{frame, torus.major_radius}, a, b, meter, tolerance));
    lift_all(found, out, [&](const CurveSurfacePair& pair, std::vector<SurfacePair>& into) {
        const double s = pair.t;
        const Vec3 radial = frame.x() * std::cos(s) + frame.y() * std::sin(s);
        // The derivative of radial with respect to s, hence the circle's unit tangent. A direction
        // perpendicular to it lies in the meridian plane spanned by radial and the frame's z.
        const Vec3 tangent = frame.x() * -std::sin(s) + frame.y() * std::cos(s);
        const std::optional<Vec3> n = extrema::lift_direction(pair, b, tangent, tolerance);
        if (!n) return;
        // The tube angle is measured from the outward radial towards the frame's z: a direction
        // straight outward gives 0 and one straight up a quarter turn. Negating both components
        // gives the point across the tube, while u stays the same.
        const double up = n->dot(frame.z()), outward = n->dot(radial);
        const double u = math::wrap_angle(s);
        into.push_back(extrema::surface_pair(a, b, {u, math::wrap_angle(std::atan2(up, outward))}, pair.uv));
        into.push_back(extrema::surface_pair(a, b, {u, math::wrap_angle(std::atan2(-up, -outward))}, pair.uv));
    });
    return {};
}

// The method for a and b with rank(a) <= rank(b).
std::expected<void, GeomError> dispatch(const Surface& a, const Surface& b, math::Meter& meter,
                                        const math::Tolerance& tolerance, SurfaceExtrema& out) {
    const SurfaceKind kb = b.kind();
    // The ranking limits what can arrive here as b: a plane's partner is a plane, cone, elliptic
    // cylinder or NURBS surface, so plane_quadric receives just the two quadrics. Cases that break
    // out reach the refusal below, such as a cone with an elliptic cylinder or two NURBS surfaces.
    // Calling this with the ranks reversed would refuse pairs that have a method.
    switch (a.kind()) {
        case SurfaceKind::Sphere: return extrema::centre_feet(a, b, meter, tolerance, out);
        case SurfaceKind::Cylinder: return axis_line(a, b, meter, tolerance, out);
        case SurfaceKind::Torus: return spine_circle(a, b, meter, tolerance, out);
        case SurfaceKind::Plane:
            if (kb == SurfaceKind::Plane) {
                extrema::plane_plane(a, b, tolerance, out);
                return {};
            }
            if (kb == SurfaceKind::Nurbs) return extrema::plane_nurbs(a, b, meter, tolerance, out);
            extrema::plane_quadric(a, b, tolerance, out);
            return {};
        case SurfaceKind::Cone:
            if (kb == SurfaceKind::Cone) return extrema::cone_cone(a, b, meter, tolerance, out);
            break;
        case SurfaceKind::EllipticCylinder:
            if (kb == SurfaceKind::EllipticCylinder) return extrema::elliptic_elliptic(a, b, meter, tolerance, out);
            break;
        case SurfaceKind::Nurbs: break;
    }
    return std::unexpected(unsupported(a, b));
}

}  // namespace

namespace extrema {

std::optional<Vec3> lift_direction(const CurveSurfacePair& pair, const Surface& b, Vec3 along,
                                   const math::Tolerance& tolerance) {
    // A segment this long gives a reliable direction and needs no check against the locus. With a
    // linear tolerance of 1e-6, the normal takes over at distances of 5e-7 and below.
    if (2 * pair.distance > tolerance.linear) return (pair.surface_point - pair.curve_point) / pair.distance;
    const std::optional<Vec3> normal = b.normal(pair.uv.x, pair.uv.y);
    // Written so that a normal that is not a number is skipped too.
    if (!normal || !(std::abs(normal->dot(along)) <= std::sin(tolerance.angular))) return std::nullopt;
    return normal;
}

int rank(SurfaceKind kind) {
    switch (kind) {
        case SurfaceKind::Sphere: return 0;
        case SurfaceKind::Cylinder: return 1;
        case SurfaceKind::Torus: return 2;
        case SurfaceKind::Plane: return 3;
        case SurfaceKind::Cone: return 4;
        case SurfaceKind::EllipticCylinder: return 5;
        case SurfaceKind::Nurbs: return 6;
    }
    // Reached only by a value outside the listed enumerators, which then ranks last.
    return 6;
}

}  // namespace extrema

std::expected<SurfaceExtrema, GeomError> extrema_surface_surface(const Surface& a, const Surface& b,
                                                                 math::Meter& meter,
                                                                 const math::Tolerance& tolerance) {
    NORVE_TRY(check_tolerance(tolerance));
    // Two surfaces of one rank are taken in the order of their keys, so that either order of the
    // arguments runs the same search.
    const int ra = extrema::rank(a.kind()), rb = extrema::rank(b.kind());
    // Strict comparisons let the nested call go straight to dispatch, so there is at most one
    // swap; surfaces with equal keys are taken as given.
    if (rb < ra || (rb == ra && extrema::order::key(b) < extrema::order::key(a))) {
        SurfaceExtrema swapped = NORVE_TRY(extrema_surface_surface(b, a, meter, tolerance));
        // The distance is symmetric, so exchanging parameters and points is enough. The lists keep
        // the order in which the nested call finished them, which sorted isolated pairs by the
        // parameters of its own first surface.
        for (auto* list : {&swapped.isolated, &swapped.continua})
            for (SurfacePair& pair : *list) {
                std::swap(pair.uv_a, pair.uv_b);
                std::swap(pair.point_a, pair.point_b);
            }
        return swapped;
    }
    SurfaceExtrema found;
    NORVE_TRY(dispatch(a, b, meter, tolerance, found));
    return SurfaceExtrema::finish(std::move(found), tolerance.linear);
}

}  // namespace norve::geom
