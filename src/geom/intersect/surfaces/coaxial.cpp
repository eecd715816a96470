/*
 * Works out how two surfaces sit relative to each other and hands them to the matching solver.
 * `intersect_coaxial` gets a route from `shared_axis` and visits it: a frame goes to the meridian
 * solver, a `ThroughAxis` to `through_axis`, an `OffAxis` to the table behind `off_axis`, and a
 * finished result is returned as it is. The position tests compare angles with `angular` and
 * distances with `linear`. The frame chosen here is also the one from which the meridian solver
 * builds its circles, so changing the choice changes their parametrisation.
 */
#include "geom/intersect/surfaces/coaxial.h"

#include <array>
#include <cmath>
#include <variant>

#include "geom/analytic_frame.h"
#include "geom/curve.h"
#include "geom/intersect/section_frames.h"
#include "geom/intersect/surfaces/cone_section.h"
#include "geom/intersect/surfaces/meridian.h"
#include "geom/trace/section.h"
#include "platform/try.h"
#include "math/periodic.h"

namespace norve::geom::intersect {

namespace {

using platform::Vec3;

using math::kHalfPi;

bool axis_kind(SurfaceKind kind) {
    return kind == SurfaceKind::Cylinder || kind == SurfaceKind::Cone || kind == SurfaceKind::Torus;
}

// The distance of p from the line through the frame's origin along its z.
double from_axis(const math::Frame& axis, Vec3 p) {
    const Vec3 e = p - axis.origin();
    return (e - e.dot(axis.z()) * axis.z()).norm();
}

GeomError unsupported(const Surface& a, const Surface& b) {
    return GeomError::Unsupported{a.geom_kind(), b.geom_kind()};
}

// How the pair is sectioned: about a shared axis frame, by a plane through the axis of `axis`,
// off axis, or already decided (two concentric spheres).
struct ThroughAxis {
    // Points at the caller's a or b, so a route must not outlive the two surfaces.
    const Surface* axis = nullptr;
    Vec3 normal;
};
struct OffAxis {};
using CoaxialRoute = std::variant<math::Frame, ThroughAxis, OffAxis, SurfaceIntersection>;

// Two spheres with distinct centres share the line of centres as an axis, so this never answers
// `OffAxis`. A frame whose z already follows that line is reused, a's before b's; otherwise one is
// built at a's centre.
std::expected<CoaxialRoute, GeomError> two_spheres(const Sphere& a, const Sphere& b, double linear, double angular) {
    const Vec3 d = b.frame.origin() - a.frame.origin();
    // Comes before the division by the norm of d, which needs distinct centres. Radii 2 and 2 then
    // coincide, while radii 2 and 3 leave no common point.
    if (d.norm_squared() <= linear * linear) {
        if (std::abs(a.radius - b.radius) <= linear) return SurfaceIntersection::Coincident{};
        return SurfaceIntersection::Empty{};
    }
    const Vec3 delta = d / d.norm();
    if (line_angle(a.frame.z(), delta) <= angular) return a.frame;
    if (line_angle(b.frame.z(), delta) <= angular) return b.frame;
    const Vec3 xa = a.frame.x(), ya = a.frame.y();
    const Vec3 x_off = xa - xa.dot(delta) * delta, y_off = ya - ya.dot(delta) * delta;
    // The x hint is whichever of a's x and y has the longer part across delta. With delta along
    // a's x, the part of x is zero and y is taken, so the hint does not run parallel to the new z.
    const auto frame = math::Frame::make(a.frame.origin(), delta, x_off.norm() < y_off.norm() ? ya : xa);
    if (!frame) return std::unexpected(GeomError::Degenerate{GeomKind::surface(SurfaceKind::Sphere), "non-finite frame"});
    return *frame;
}

// Each supported pair of kinds returns from its own block; an elliptic cylinder matches none of
// them and ends at the last `OffAxis`. Two surfaces that both have an axis take a's frame.
std::expected<CoaxialRoute, GeomError> shared_axis(const Surface& a, const Surface& b, const math::Tolerance& tolerance) {
    const double linear = tolerance.linear, angular = tolerance.angular;
    const SurfaceKind ka = a.kind(), kb = b.kind();
    const math::Frame *pa = analytic_frame(a), *pb = analytic_frame(b);
    if (pa == nullptr || pb == nullptr) return OffAxis{};
    const math::Frame &fa = *pa, &fb = *pb;
    if (axis_kind(ka) && axis_kind(kb)) {
        if (line_angle(fa.z(), fb.z()) <= angular && from_axis(fa, fb.origin()) <= linear) return fa;
        return OffAxis{};
    }
    if ((ka == SurfaceKind::Plane && axis_kind(kb)) || (kb == SurfaceKind::Plane && axis_kind(ka))) {
        const bool plane_first = ka == SurfaceKind::Plane;
        const math::Frame &plane = plane_first ? fa : fb, &axis = plane_first ? fb : fa;
        const double theta = line_angle(plane.z(), axis.z());
        if (theta <= angular) return axis;
        // An axis parallel to the plane is not enough, it must also lie in it to within `linear`.
        // A plane parallel to the axis but well away from it does not cut along a meridian and is
        // off axis.
        if (kHalfPi - theta <= angular && std::abs((axis.origin() - plane.origin()).dot(plane.z())) <= linear)
            return ThroughAxis{plane_first ? &b : &a, plane.z()};
        return OffAxis{};
    }
    if ((ka == SurfaceKind::Plane && kb == SurfaceKind::Sphere) || (kb == SurfaceKind::Plane && ka == SurfaceKind::Sphere)) {
        const bool plane_first = ka == SurfaceKind::Plane;
        const math::Frame &plane = plane_first ? fa : fb, &sphere = plane_first ? fb : fa;
        if (line_angle(sphere.z(), plane.z()) <= angular) return sphere;
        // The perpendicular from the sphere's centre to the plane is an axis of both, so this pair
        // is never off axis. That is why `kOffAxis` needs no route for it.
        return NORVE_TRY(moved_frame(plane, sphere.origin(), SurfaceKind::Plane));
    }
    if (axis_kind(ka) && kb == SurfaceKind::Sphere) {
        if (from_axis(fa, fb.origin()) <= linear) return fa;
        return OffAxis{};
    }
    if (ka == SurfaceKind::Sphere && axis_kind(kb)) {
        // Written as the other order's test, so that a centre that is not a number is off axis
        // in both.
        if (!(from_axis(fb, fa.origin()) <= linear)) return OffAxis{};
        return line_angle(fa.z(), fb.z()) <= angular ? fa : fb;
    }
    if (ka == SurfaceKind::Sphere && kb == SurfaceKind::Sphere)
        return two_spheres(geom::get<Sphere>(a), geom::get<Sphere>(b), linear, angular);
    return OffAxis{};
}

// A plane containing the axis of a cone or torus cuts it along its meridian: the cone's two
// generators, the torus's two tube circles (parametrised as the torus's v).
std::expected<SurfaceIntersection, GeomError> through_axis(const Surface& a, const Surface& b, const Surface& axis,
                                                           Vec3 normal) {
    const math::Frame& f = *analytic_frame(axis);
    const Vec3 w = f.z(), o = f.origin();
    // m lies in the plane and square to the axis, so +mh and -mh point to the two sides of the
    // meridian. The negated test also stops a vector that is not a number.
    const Vec3 m = w.cross(normal);
    if (!(m.norm_squared() > 0.0)) return std::unexpected(unsupported(a, b));
    const Vec3 mh = m / m.norm();
    if (const auto* cone = geom::get_if<Cone>(&axis)) {
        const double sa = std::sin(cone->half_angle), ca = std::cos(cone->half_angle);
        // The cone's radius is measured at its frame's origin, so the apex lies
        // radius·cot(half_angle) behind it: radius 1 at 45° puts it 1 below o along w.
        const Vec3 apex = o - cone->radius * (ca / sa) * w;
        const Vec3 first = ca * w + sa * mh, second = ca * w - sa * mh;
        return SurfaceIntersection::curves_of(
            MeetKind::Crossing, {Line{apex, first / first.norm()}, Line{apex, second / second.norm()}});
    }
    if (const auto* torus = geom::get_if<Torus>(&axis)) {
        const double big = torus->major_radius, small = torus->minor_radius;
        // x points away from the axis, and z is chosen so that a right-handed y equals w on both
        // sides. Each circle therefore starts at the outer equator and first rises along w.
        const auto first = math::Frame::make(o + big * mh, mh.cross(w), mh);
        const auto second = math::Frame::make(o - big * mh, w.cross(mh), -mh);
        if (!first || !second) return std::unexpected(unsupported(a, b));
        return SurfaceIntersection::curves_of(MeetKind::Crossing, {Circle{*first, small}, Circle{*second, small}});
    }
    return std::unexpected(unsupported(a, b));
}

enum class OffAxisRoute { Unsupported, PlaneCone, Traced };

// Rows a, columns b, in surface kind order: plane, cylinder, elliptic cylinder, cone, sphere,
// torus, NURBS. The one-letter names stay inside: other sources of a batch have their own.
constexpr auto kOffAxis = [] {
    constexpr OffAxisRoute U = OffAxisRoute::Unsupported, PK = OffAxisRoute::PlaneCone, T = OffAxisRoute::Traced;
    return std::array<std::array<OffAxisRoute, 7>, 7>{{
        {U, U, U, PK, U, T, U}, {U, U, U, T, T, T, U}, {U, U, U, U, U, U, U}, {PK, T, U, T, T, T, U},
        {U, T, U, T, T, T, U},  {T, T, U, T, T, T, U}, {U, U, U, U, U, U, U},
    }};
}();

}  // namespace

std::expected<SurfaceIntersection, GeomError> off_axis(const Surface& a, const Surface& b, const math::Aabb& bounds,
                                                       math::Meter& meter, const math::Tolerance& tolerance) {
    // The lookup relies on the surface variant's alternatives standing in the order of the table's
    // rows and columns. The table is symmetric, so swapping a and b keeps the route.
    switch (kOffAxis[a.index()][b.index()]) {
        case OffAxisRoute::PlaneCone: {
            const bool plane_first = a.kind() == SurfaceKind::Plane;
            const Plane& plane = std::get<Plane>(plane_first ? a : b);
            const Cone& cone = geom::get<Cone>(plane_first ? b : a);
            return plane_cone(plane.frame, cone.frame, bounds, cone.radius, cone.half_angle, tolerance.linear,
                              tolerance.angular);
        }
        case OffAxisRoute::Traced:
            return trace::traced(a, b, bounds, meter, tolerance);
        case OffAxisRoute::Unsupported:
            break;
    }
    return std::unexpected(unsupported(a, b));
}

std::expected<SurfaceIntersection, GeomError> intersect_coaxial(const Surface& a, const Surface& b,
                                                                const math::Aabb& bounds, math::Meter& meter,
                                                                const math::Tolerance& tolerance) {
    const CoaxialRoute route = NORVE_TRY(shared_axis(a, b, tolerance));
    return std::visit(
        [&](const auto& r) -> std::expected<SurfaceIntersection, GeomError> {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, math::Frame>)
                return meridian::meet(a, b, r, tolerance);
            else if constexpr (std::is_same_v<R, ThroughAxis>)
                return through_axis(a, b, *r.axis, r.normal);
            else if constexpr (std::is_same_v<R, OffAxis>)
                return off_axis(a, b, bounds, meter, tolerance);
            else
                return r;
        },
        route);
}

}  // namespace norve::geom::intersect
