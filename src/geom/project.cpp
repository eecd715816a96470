// Nearest points: ellipse_nearest, ellipse_distance and Surface::project.
#include <cmath>

#include "geom/projection.h"
#include "geom/surface.h"
#include "math/periodic.h"
#include "math/roots.h"
#include "platform/boxed.h"
#include "platform/fault.h"
#include "platform/overload.h"

namespace norve::geom {

using platform::Vec2;
using platform::Vec3;

namespace {

using math::kPi;
using math::kHalfPi;

struct Candidate {
    double theta = 0.0;
    double distance = 0.0;
};

}  // namespace

// Stationary angles come from a polynomial in τ, Newton steps polish them, and the two nearest are
// kept so that a tie can be told from a single foot.
std::expected<EllipseFoot, AmbiguousLocus> ellipse_nearest(double a, double b, double x, double y,
                                                           double s) {
    // The foot condition F(θ) = A·sin θ + l·sin θ·cos θ − B·cos θ = 0, in τ = tan(θ/2).
    const double l = b * b - a * a;
    const double A = a * x, B = b * y;
    // F is the derivative of half the squared distance, so its zeros include farthest points too,
    // and the distances have to sort them.
    auto F = [&](double t) {
        const double sn = std::sin(t), cs = std::cos(t);
        return A * sn + l * sn * cs - B * cs;
    };
    auto dF = [&](double t) { return A * std::cos(t) + l * std::cos(2.0 * t) + B * std::sin(t); };
    // With sin θ = 2τ/(1 + τ²) and cos θ = (1 − τ²)/(1 + τ²), F·(1 + τ²)² becomes B·τ⁴ + c3·τ³ +
    // c1·τ − B.
    const double c3 = 2.0 * (A - l), c1 = 2.0 * (A + l);
    const double eps = kRelativeZero * std::fmax(std::fabs(c3), std::fabs(c1));
    // Without the quartic term θ = π (τ infinite) is a root of the original condition.
    const bool cubic = eps >= std::fabs(B);
    const auto roots = cubic ? math::cubic(c3, 0.0, c1, -B) : math::quartic(B, c3, 0.0, c1, -B);
    if (!roots) return std::unexpected(AmbiguousLocus::Centre);
    // An empty cubic is no failure: θ = π is still to be considered, so best is set before it is
    // read.
    if (roots->size() == 0 && !cubic) return std::unexpected(AmbiguousLocus::Centre);

    std::optional<Candidate> best, runner;
    auto consider = [&](double theta) {
        // At most three Newton steps, each kept only if it makes |F| smaller, so polishing cannot
        // worsen a root. The negated test also stops on NaN.
        for (int step = 0; step < 3; ++step) {
            const double f = F(theta);
            if (f == 0.0) break;
            const double df = dF(theta);
            if (df == 0.0) break;
            const double next = theta - f / df;
            if (!(std::fabs(F(next)) < std::fabs(f))) break;
            theta = next;
        }
        const Candidate c{theta, std::hypot(a * std::cos(theta) - x, b * std::sin(theta) - y)};
        if (!best) {
            best = c;
        } else if (c.distance < best->distance) {
            runner = best;
            best = c;
        } else if (!runner || c.distance < runner->distance) {
            runner = c;
        }
    };
    for (const auto& root : *roots) consider(2.0 * std::atan(root.value));
    if (cubic) consider(kPi);

    if (runner) {
        const double apart = std::hypot(a * (std::cos(best->theta) - std::cos(runner->theta)),
                                        b * (std::sin(best->theta) - std::sin(runner->theta)));
        // Equal distances alone are no tie, since one foot may turn up twice as a double root; the
        // points must also lie apart. With a = 2 and b = 1, (0, 0) has feet (0, ±1) and gives
        // Centre, while (0.5, 0) has feet (0.667, ±0.943), both 0.957 away, and gives Evolute.
        if (std::fabs(runner->distance - best->distance) <= kRelativeZero * std::fabs(a + s) &&
            apart > kRelativeZero * std::fabs(a)) {
            const double centre = kRelativeZero * std::fabs(s);
            return std::unexpected(std::fabs(x) <= centre && std::fabs(y) <= centre
                                       ? AmbiguousLocus::Centre
                                       : AmbiguousLocus::Evolute);
        }
    }
    return EllipseFoot{math::wrap_angle(best->theta), best->distance};
}

// The fallback measures to a real point of the ellipse, so it may exceed the least distance: at
// the centre with a = 2 and b = 1 it gives 2, not 1.
double ellipse_distance(double a, double b, double x, double y, double s) {
    if (const auto foot = ellipse_nearest(a, b, x, y, s)) return foot->distance;
    const double phi = std::atan2(y / b, x / a);
    return std::hypot(a * std::cos(phi) - x, b * std::sin(phi) - y);
}

std::expected<SurfaceProjection, GeomError> Surface::project(Vec3 p) const {
    using Result = std::expected<SurfaceProjection, GeomError>;
    // A NURBS surface has no closed-form foot: the patch search of the NURBS core finds it.
    if (const auto* nurbs = std::get_if<nurbs::NurbsSurface>(this)) return nurbs->project(p);

    // The NURBS branch lets the visitor compile for that alternative; the return above keeps it
    // from running.
    const math::Frame& frame = platform::visit_unboxed(
        [](const auto& s) -> const math::Frame& {
            if constexpr (requires { s.frame; }) return s.frame;
            else throw InternalFault("a NURBS surface has no frame");
        },
        static_cast<const variant&>(*this));
    // Rounding in the local coordinates grows with the size of the inputs, not of the local
    // result, so the thresholds scale with the inputs.
    const double scale = p.norm() + frame.origin().norm();
    const Vec3 q = frame.to_local(p);
    const double x = q.x, y = q.y, z = q.z;
    const double g = std::hypot(x, y);
    const double eps = kRelativeZero * scale;
    auto ambiguous = [&](AmbiguousLocus locus) -> Result {
        return std::unexpected(GeomError::Ambiguous{p, geom_kind(), locus});
    };
    // The point is evaluated from (u, v), so it agrees with the parameters returned; the distance
    // comes from each kind's closed form.
    auto foot = [&](double u, double v, double distance) -> Result {
        return SurfaceProjection{{u, v}, point(u, v), distance};
    };
    return platform::visit_unboxed(
        platform::Overload{
            [&](const Plane&) -> Result { return foot(x, y, std::fabs(z)); },
            [&](const Cylinder& s) -> Result {
                if (eps >= g) return ambiguous(AmbiguousLocus::Axis);
                return foot(math::wrap_angle(std::atan2(y, x)), z, std::fabs(g - s.radius));
            },
            [&](const EllipticCylinder& s) -> Result {
                const auto e = ellipse_nearest(s.major_radius, s.minor_radius, x, y, scale);
                if (!e)
                    return ambiguous(e.error() == AmbiguousLocus::Centre ? AmbiguousLocus::Axis
                                                                         : AmbiguousLocus::Evolute);
                return foot(e->theta, z, e->distance);
            },
            [&](const Cone& s) -> Result {
                if (eps >= g) return ambiguous(AmbiguousLocus::Axis);
                const double sh = std::sin(s.half_angle), ch = std::cos(s.half_angle);
                // The signed height above the plane through the apex, scaled by 1/cos h.
                const double k = s.radius * ch + z * sh;
                // k is zero at the apex height z = −radius·cos h / sin h, where both nappes are
                // equally near.
                if (kRelativeZero * (scale + std::fabs(s.radius)) >= std::fabs(k))
                    return ambiguous(AmbiguousLocus::ApexPlane);
                // Below that plane the foot lies on the other nappe.
                const bool other = k < 0.0;
                const double u = math::wrap_angle(other ? std::atan2(-y, -x) : std::atan2(y, x));
                // On the other nappe the radius counts as negative, matching the half turn in u.
                const double delta = (other ? -g : g) - s.radius;
                // Rotating by h splits (delta, z) into parts along and across the ruling. With
                // radius 1, h = 30° and q = (3, 0, 0), delta = 2, so v = 1 and the distance is
                // 1.732.
                return foot(u, z * ch + delta * sh, std::fabs(delta * ch - z * sh));
            },
            [&](const Sphere& s) -> Result {
                const double r = q.norm();
                if (eps >= r) return ambiguous(AmbiguousLocus::Centre);
                const double distance = std::fabs(r - s.radius);
                // On the polar axis the foot is still one point, the pole, so u is set to 0
                // instead of being reported as ambiguous.
                if (eps >= g) return foot(0.0, z > 0.0 ? kHalfPi : -kHalfPi, distance);
                return foot(math::wrap_angle(std::atan2(y, x)), std::atan2(z, g), distance);
            },
            [&](const Torus& s) -> Result {
                if (eps >= g) return ambiguous(AmbiguousLocus::Axis);
                const double m = std::hypot(g - s.major_radius, z);
                // m is the distance to the tube's centre circle, on which all v are equally near.
                // With radii 5 and 2, q = (5, 0, 3) has m = 3, v = π/2 and distance 1.
                if (kRelativeZero * (scale + std::fabs(s.major_radius)) >= m)
                    return ambiguous(AmbiguousLocus::CentreCircle);
                return foot(math::wrap_angle(std::atan2(y, x)),
                            math::wrap_angle(std::atan2(z, g - s.major_radius)),
                            std::fabs(m - s.minor_radius));
            },
            [&](const nurbs::NurbsSurface&) -> Result {
                throw InternalFault("NURBS surfaces are projected before the analytic kinds");
            },
        },
        static_cast<const variant&>(*this));
}

}  // namespace norve::geom
