// ops/offset/meet.cpp
#include "ops/offset/meet.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "geom/analytic_frame.h"
#include "ops/offset/refusal.h"
#include "platform/try.h"

namespace norve::ops::offset {

using platform::Vec3;

// Finds a point lying on several surfaces at once, and the plane that cuts a surface along its
// seam. meet_near turns each constraint into a signed distance with distance_at, passes the
// linearised rows to step_of, moves the point and repeats, then checks each constraint at the
// final point. Row order matters, because step_of keeps the first independent rows and ignores
// later dependent ones. seam_plane stands apart from the iteration and serves edges that have the
// same face on both sides.
Step step_of(const std::vector<Row>& rows, double independence) {
    std::array<Vec3, 3> basis;
    std::array<const Row*, 3> kept{};
    std::size_t count = 0;
    for (const Row& row : rows) {
        Vec3 w = row.gradient;
        // Each pass subtracts from the already reduced w, which holds up better under rounding
        // than projecting the original gradient each time.
        for (std::size_t k = 0; k < count; ++k) w = w - w.dot(basis[k]) * basis[k];
        const double length = w.norm();
        // Written as a negation so that a NaN length also drops the row.
        if (!(length > independence)) continue;
        basis[count] = w / length;
        kept[count] = &row;
        if (++count == 3) break;
    }
    switch (count) {
        case 3: {
            const Vec3 g1 = kept[0]->gradient, g2 = kept[1]->gradient, g3 = kept[2]->gradient;
            // Not zero, since the three kept gradients passed the independence test. For gradients
            // along x, y and z it is 1 and the step is simply the three right-hand sides.
            const double det = g1.dot(g2.cross(g3));
            return {(kept[0]->rhs * g2.cross(g3) + kept[1]->rhs * g3.cross(g1) + kept[2]->rhs * g1.cross(g2)) / det, 3};
        }
        case 2: {
            const Vec3 g1 = kept[0]->gradient, g2 = kept[1]->gradient;
            const double c = g1.dot(g2), r1 = kept[0]->rhs, r2 = kept[1]->rhs;
            // Relies on unit gradients. With c = 0.5, r1 = 1 and r2 = 0, a is 4/3 and b is -2/3;
            // the step then gives 1 along g1 and 0 along g2, as asked.
            const double a = (r1 - c * r2) / (1 - c * c);
            const double b = (r2 - c * r1) / (1 - c * c);
            return {a * g1 + b * g2, 2};
        }
        case 1: return {kept[0]->rhs * kept[0]->gradient, 1};
        default: return {Vec3{0, 0, 0}, 0};
    }
}

std::optional<SignedDistance> distance_at(const geom::Surface& surface, Vec3 x) {
    if (const auto* sphere = geom::get_if<geom::Sphere>(&surface)) {
        const Vec3 v = x - sphere->frame.origin();
        const double length = v.norm();
        // At the centre no direction points away from the sphere, so there is no gradient.
        if (!(length > 0.0)) return std::nullopt;
        return SignedDistance{length - sphere->radius, v / length};
    }
    const auto foot = surface.project(x);
    if (!foot) return std::nullopt;
    const std::optional<Vec3> normal = surface.normal(foot->uv.x, foot->uv.y);
    if (!normal) return std::nullopt;
    return SignedDistance{(x - foot->point).dot(*normal), *normal};
}

namespace {

constexpr int kMaxSteps = 40;

// Every constraint's signed distance at x, in list order.
std::expected<std::vector<SignedDistance>, OpError> rows_at(const std::vector<Constraint>& constraints, Vec3 x) {
    std::vector<SignedDistance> rows;
    rows.reserve(constraints.size());
    for (const Constraint& c : constraints) {
        const std::optional<SignedDistance> row = distance_at(c.surface, x);
        if (!row)
            return std::unexpected(no_closed_form(forward(c.face), c.surface.geom_kind(), forward(c.face),
                                                  c.surface.geom_kind()));
        rows.push_back(*row);
    }
    return rows;
}

}  // namespace

std::expected<Meeting, OpError> meet_near(Vec3 start, const std::vector<Constraint>& constraints, double scale,
                                          double independence, double residual) {
    Vec3 x = start;
    for (int steps = 1;; ++steps) {
        const std::vector<SignedDistance> distances = NORVE_TRY(rows_at(constraints, x));
        std::vector<Row> rows;
        rows.reserve(distances.size());
        // Solving value + gradient · d = 0 puts the negated value on the right: a point 0.2
        // outside a surface asks for a step of -0.2 along its gradient.
        for (const SignedDistance& f : distances) rows.push_back({f.gradient, -f.value});
        const Vec3 d = step_of(rows, independence).d;
        x = x + d;
        // Tested after the step is applied, so the last small correction is kept. If no row is
        // kept the step is zero and the loop ends at once.
        if (d.norm() <= 0.001 * scale || steps == kMaxSteps) break;
    }
    // The distances from the loop belong to the point before its last step, so they are taken
    // again. All constraints count here, including those step_of dropped as dependent.
    const std::vector<SignedDistance> rows = NORVE_TRY(rows_at(constraints, x));
    bool converged = true;
    for (const SignedDistance& row : rows)
        if (!(std::fabs(row.value) <= residual)) converged = false;
    // Failing to converge is reported in the result and not as an error, so callers must read the
    // flag before using the point.
    return Meeting{converged, x};
}

namespace {

std::optional<geom::Surface> plane_through(Vec3 origin, Vec3 normal) {
    auto frame = math::Frame::from_z(origin, normal);
    if (!frame) return std::nullopt;
    return geom::Surface(geom::Plane{*frame});
}

}  // namespace

std::optional<geom::Surface> seam_plane(const geom::Surface& surface, const geom::Curve& seam, Vec3 q,
                                        double linear, double angular) {
    const math::Frame* frame = geom::analytic_frame(surface);
    if (!frame) return std::nullopt;
    const Vec3 axis = frame->z();
    if (geom::holds<geom::Line>(seam)) {
        // Normal to both the axis and the direction to q, with a length equal to q's distance from
        // the axis. For the z axis through the origin and q = (3, 0, 5) it is (0, 3, 0), the plane
        // y = 0.
        const Vec3 n = axis.cross(q - frame->origin());
        if (!(n.norm() > linear)) return std::nullopt;
        return plane_through(frame->origin(), n);
    }
    if (const auto* circle = geom::get_if<geom::Circle>(&seam)) {
        const Vec3 circle_axis = circle->frame.z();
        // The cross product is also near zero for opposite axes, so the direction in which the
        // circle turns does not matter.
        if (axis.cross(circle_axis).norm() <= angular) return plane_through(circle->frame.origin(), axis);
        return plane_through(frame->origin(), circle_axis);
    }
    return std::nullopt;
}

}  // namespace norve::ops::offset
