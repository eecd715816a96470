/*
 * Reduces the search against an elliptic cylinder to a planar one. The shortest link to a cylinder
 * is perpendicular to its axis, so height along the axis drops out: the curve is flattened onto
 * the plane through the frame's origin and compared with the cross-section ellipse there. Each
 * branch on the curve kind supplies the flattened curve together with a map back to the original
 * parameter, and the shared tail uses both to rebuild pairs in space. A line along the axis
 * flattens to a point and returns early.
 */
#include "geom/extrema/curve_surface/elliptic.h"

#include <cmath>
#include <functional>

#include "geom/extrema/curve_curve.h"
#include "geom/nurbs/curve.h"
#include "geom/nurbs/exact.h"
#include "math/periodic.h"
#include "platform/try.h"

namespace norve::geom::extrema {

using platform::Vec3;

namespace {

// The curve projected onto the cross-section plane, with the map from its parameter back to the
// given curve's.
struct Projected {
    Curve curve;
    std::function<double(double)> to_curve;
};

std::expected<nurbs::NurbsCurve, GeomError> projected_nurbs(const nurbs::NurbsCurve& form, const math::Frame& frame) {
    std::vector<Vec3> points;
    points.reserve(form.control_points().size());
    for (const Vec3& p : form.control_points()) {
        const Vec3 local = frame.to_local(p);
        // Flattening is an affine map, and a rational curve follows its control points under such
        // a map. Keeping the degree, knots and weights therefore makes each parameter of the
        // result name the projection of the same parameter's point on `form`.
        points.push_back(frame.to_world({local.x, local.y, 0.0}));
    }
    const auto& spline = form.spline();
    return nurbs::NurbsCurve::make(spline.degree(), spline.knots(), std::move(points), spline.weights());
}

// A conic's projection through its exact NURBS form; the map takes the form's point back to the
// conic's angle.
std::expected<Projected, GeomError> projected_conic(nurbs::NurbsCurve form, const math::Frame& own, double a, double b,
                                                    const math::Frame& frame) {
    // A tilted circle flattens to an ellipse, or to a segment when its plane contains the axis;
    // the NURBS form covers both. This call must precede the move of `form` into the lambda below.
    Curve projected = NORVE_TRY(projected_nurbs(form, frame));
    return Projected{std::move(projected), [form = std::move(form), own, a, b](double t) {
                         // The parameter is evaluated on the unflattened form, which gives the
                         // point on the conic itself. Dividing by the radii recovers the angle:
                         // with a = 4 and b = 2, the point (2, 1.732) gives atan2(0.866, 0.5),
                         // which is π/3. A circle can pass 1 for both, since a common scale does
                         // not alter atan2.
                         const Vec3 local = own.to_local(form.spline().eval(t).point);
                         return math::wrap_angle(std::atan2(local.y / b, local.x / a));
                     }};
}

}  // namespace

std::expected<CurveSurfaceExtrema, GeomError> elliptic(const Curve& curve, const Surface& surface, math::Meter& meter,
                                                       const math::Tolerance& tolerance) {
    const EllipticCylinder& cylinder = geom::get<EllipticCylinder>(surface);
    const math::Frame& frame = cylinder.frame;
    const Curve section = Ellipse{frame, cylinder.major_radius, cylinder.minor_radius};
    const auto height = [&](Vec3 p) { return (p - frame.origin()).dot(frame.z()); };
    const auto trace = [&](Vec3 p) {
        const Vec3 local = frame.to_local(p);
        return frame.to_world({local.x, local.y, 0.0});
    };
    CurveSurfaceExtrema found;

    std::optional<Projected> projected;
    if (const auto* line = std::get_if<Line>(&curve)) {
        const Vec3 d = line->direction / line->direction.norm();
        const Vec3 across = d - frame.z() * d.dot(frame.z());
        // The length of the part across the axis is the sine of the angle between line and axis.
        // It is tested before anything is divided by it.
        const double k = across.norm();
        if (k <= tolerance.angular) {
            const Feet<CurveProjection> feet = NORVE_TRY(section.feet(trace(line->origin), meter, tolerance));
            const double v = height(curve.point(0.0));
            for (const auto* list : {&feet.isolated, &feet.continua})
                for (const CurveProjection& foot : *list)
                    found.continua.push_back(curve_surface_pair(curve, surface, 0.0, {foot.t, v}));
            return found;
        }
        // A step t along the unit direction moves the flattened line by t·k. For direction (0.6,
        // 0, 0.8), k is 0.6, so 3 along the projection comes back as t = 5.
        projected = Projected{Line{trace(line->origin), across / k}, [k](double t) { return t / k; }};
    } else if (const auto* c = geom::get_if<Circle>(&curve)) {
        nurbs::NurbsCurve form = NORVE_TRY(nurbs::NurbsCurve::circle(c->frame, c->radius, 0.0, math::kTwoPi));
        projected = NORVE_TRY(projected_conic(std::move(form), c->frame, 1.0, 1.0, frame));
    } else if (const auto* e = geom::get_if<Ellipse>(&curve)) {
        nurbs::NurbsCurve form =
            NORVE_TRY(nurbs::NurbsCurve::ellipse(e->frame, e->major_radius, e->minor_radius, 0.0, math::kTwoPi));
        projected = NORVE_TRY(projected_conic(std::move(form), e->frame, e->major_radius, e->minor_radius, frame));
    } else {
        const auto& n = std::get<nurbs::NurbsCurve>(curve);
        projected = Projected{NORVE_TRY(projected_nurbs(n, frame)), [](double t) { return t; }};
    }

    const Extrema extrema = NORVE_TRY(extrema_curve_curve(projected->curve, section, meter, tolerance));
    const auto carry = [&](const std::vector<ExtremumPair>& pairs, std::vector<CurveSurfacePair>& out) {
        for (const ExtremumPair& pair : pairs) {
            // `s` belongs to the flattened curve and `t` to the ellipse, following the argument
            // order of the search. The height is taken from the original curve at the mapped
            // parameter, which puts the surface point level with the curve point.
            const double t = projected->to_curve(pair.s);
            out.push_back(curve_surface_pair(curve, surface, t, {pair.t, height(curve.point(t))}));
        }
    };
    carry(extrema.isolated, found.isolated);
    carry(extrema.continua, found.continua);
    return found;
}

}  // namespace norve::geom::extrema
