// ops/blend/section_between.cpp
#include "ops/blend/section_between.h"

#include <optional>
#include <vector>

#include "geom/intersect/surfaces/intersect_surfaces.h"
#include "math/boxes/aabb.h"
#include "math/periodic.h"
#include "platform/try.h"

namespace norve::ops::blend {

using platform::Vec3;

namespace {

// A piece of a curve with lo as its low parameter; `p_at_lo` tells whether P or Q sits there. On a
// periodic curve hi may run past the first turn.
struct Arm {
    double lo = 0.0, hi = 0.0;
    bool p_at_lo = true;
};

// The pieces of the curve between the parameters of P and Q: one each way round a periodic
// curve, P at the low end first.
std::vector<Arm> arms(const geom::Curve& curve, double t_p, double t_q) {
    if (const std::optional<double> period = curve_period(curve)) {
        // fmod keeps the sign of its dividend, so a negative remainder is raised by one period to
        // land in the range from 0 up to the period.
        const auto w = [&](double x) {
            const double r = std::fmod(x, *period);
            return r < 0.0 ? r + *period : r;
        };
        // With period 10, P at 9 and Q at 2, the pieces are 9 to 12 with P low and 2 to 9 with Q
        // low; together they make one whole turn.
        return {{t_p, t_p + w(t_q - t_p), true}, {t_q, t_q + w(t_p - t_q), false}};
    }
    // An open curve has a single piece: P at 5 and Q at 2 give 2 to 5 with P at the high end.
    return {{std::min(t_p, t_q), std::max(t_p, t_q), t_p <= t_q}};
}

// The crossing section curves of the blend surface and the surface across within the box.
std::expected<std::vector<geom::Curve>, OpError> crossings(const Stripe& stripe, const geom::Surface& surface,
                                                          const math::Aabb& box, double tolerance,
                                                          double angular_tolerance, math::Meter& meter) {
    const geom::SurfaceIntersection meet = NORVE_TRY(
        geom::intersect::intersect_surfaces(stripe.surface, surface, box, meter, {tolerance, angular_tolerance}));
    std::vector<geom::Curve> out;
    // Tangent meets are dropped, and a result that holds no curves gives an empty list, which
    // `searched` turns into the caller's refusal.
    if (const auto* curves = meet.get_if<geom::SurfaceIntersection::Curves>())
        for (const geom::MeetCurve& c : curves->curves)
            if (c.kind == geom::MeetKind::Crossing) out.push_back(c.curve);
    return out;
}

// The general search: the first piece of a crossing curve through P and Q whose middle lies in
// the band.
std::expected<EndSection, OpError> searched(const Stripe& stripe, const geom::Surface& surface,
                                            const std::array<Vec3, 2>& points, const math::Aabb& box,
                                            double tolerance, double angular_tolerance, math::Meter& meter,
                                            const Refusal& refuse) {
    const std::vector<geom::Curve> curves =
        NORVE_TRY(crossings(stripe, surface, box, tolerance, angular_tolerance, meter));
    for (const geom::Curve& curve : curves) {
        const geom::CurveProjection p = NORVE_TRY(curve.project(points[0]));
        const geom::CurveProjection q = NORVE_TRY(curve.project(points[1]));
        // One curve must pass within the tolerance of both points; a branch through just one of
        // them cannot join the contacts.
        if (p.distance > tolerance || q.distance > tolerance) continue;
        for (const Arm& arm : arms(curve, p.t, q.t)) {
            // Skips a piece of no length, as when P and Q project to the same parameter, and one
            // with NaN bounds.
            if (!(arm.lo <= arm.hi) || !(arm.hi - arm.lo > 0.0)) continue;
            // Both pieces of a closed curve end at P and Q, so the ends cannot tell them apart;
            // the middle shows which one runs along the band.
            const bool inside = NORVE_TRY(in_band(stripe, curve.point(arm.lo / 2 + arm.hi / 2), tolerance));
            if (!inside) continue;
            const double at_p = arm.p_at_lo ? arm.lo : arm.hi, at_q = arm.p_at_lo ? arm.hi : arm.lo;
            // The gaps follow the order of `points`, not of the parameter, so gaps[0] belongs to P
            // even when P is at the high end.
            const std::array<double, 2> gaps{(points[0] - curve.point(at_p)).norm(),
                                             (points[1] - curve.point(at_q)).norm()};
            return EndSection{curve, {arm.lo, arm.hi}, gaps, arm.p_at_lo};
        }
    }
    return std::unexpected(refuse());
}

}  // namespace

// A chord's span is a length along the frame's x, while an arc's is an angle, so there the
// tolerance is divided by the radius to become one too.
std::expected<bool, OpError> in_band(const Stripe& stripe, Vec3 point, double tolerance) {
    if (std::holds_alternative<StripeSection::Chord>(stripe.section.value)) {
        const double x = stripe.frame.to_local(point).x;
        return x >= -tolerance && x <= stripe.span + tolerance;
    }
    const double r = std::get<StripeSection::Arc>(stripe.section.value).radius;
    const geom::SurfaceProjection foot = NORVE_TRY(stripe.surface.project(point));
    const double u = foot.uv.x;
    // A point just before the arc's start reads near a full turn, not below zero. With tolerance
    // 0.001 and radius 2 the slack is 0.0005, so u = 6.283 still counts as inside.
    return u <= stripe.span + tolerance / r || u >= math::kTwoPi - tolerance / r;
}

// The pair of section and face across picks the method: a chord on a plane is a straight line, an
// arc on a cylinder or cone is traced, and an arc on a plane or a chord on a cylinder or cone is
// searched. Other surfaces are refused through `refuse`.
std::expected<EndSection, OpError> section_between(const Stripe& stripe, const geom::Surface& surface,
                                                   const std::array<Vec3, 2>& points, double tolerance,
                                                   double angular_tolerance, math::Meter& meter,
                                                   const Refusal& refuse) {
    const auto* arc = std::get_if<StripeSection::Arc>(&stripe.section.value);
    // The box around the two points must also hold the curve bulging between them, so it grows by
    // the arc's diameter or the chord's span: radius 3 adds 6 on each side.
    const double margin = arc ? 2.0 * arc->radius : stripe.span;
    const math::Aabb box = math::Aabb{points[0], points[0]}.united(math::Aabb{points[1], points[1]}).inflated(margin);
    const bool plane = geom::holds<geom::Plane>(surface);
    const bool round = geom::holds<geom::Cylinder>(surface) || geom::holds<geom::Cone>(surface);
    if (plane && !arc) {
        auto [line, range] = NORVE_TRY(chord(points[0], points[1], tolerance));
        // The line is built from the two points themselves, so it carries no gaps and runs from P
        // to Q.
        return EndSection{std::move(line), range, {0.0, 0.0}, true};
    }
    if (round && arc) {
        const KeepPoint keep = [&](Vec3 point) { return in_band(stripe, point, tolerance); };
        return traced_end(stripe.surface, surface, points, box, keep, refuse, tolerance, angular_tolerance, meter,
                          stripe.edge);
    }
    if (plane || round) return searched(stripe, surface, points, box, tolerance, angular_tolerance, meter, refuse);
    return std::unexpected(refuse());
}

}  // namespace norve::ops::blend
