/*
 * Finds where a NURBS curve may meet an analytic surface by turning the question into polynomial
 * root finding. Each Bezier span is moved into the surface's frame in homogeneous form and put
 * through the surface's implicit function, which yields one polynomial per span. Its roots and
 * extrema, mapped back to curve parameters and joined by the span ends, are only candidates. The
 * decision on real hits is left to the distance search at the end, so a spurious candidate costs
 * work, while a missed one can lose a crossing.
 */
#include "geom/intersect/spline_surface.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geom/algebra/bernstein.h"
#include "geom/implicit.h"
#include "geom/intersect/by_distance.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::geom::intersect {

using platform::Vec3;

namespace {

// 2^-46·2: the relative noise of the composed coefficients, per degree.
constexpr double kSpanNoise = 2.842170943040401e-14;

// The polynomial degree of the implicit function.
std::size_t implicit_degree(SurfaceKind kind) {
    switch (kind) {
        case SurfaceKind::Plane: return 1;
        case SurfaceKind::Torus: return 4;
        default: return 2;
    }
}

// The size of the composed values over a span whose weights are at most `a` and whose
// homogeneous points are at most `b` from the frame's origin (w·|origin| + |(X, Y, Z)|).
double span_scale(const Implicit& implicit, double a, double b) {
    const auto& k = implicit.parameters();
    switch (implicit.kind()) {
        case SurfaceKind::Plane: return b;
        case SurfaceKind::Cylinder: return a * a * (k[0] * k[0]) + 2.0 * b * b;
        case SurfaceKind::EllipticCylinder: return a * a + b * b / (k[0] * k[0]) + b * b / (k[1] * k[1]);
        case SurfaceKind::Cone: {
            const double s = k[1], c = k[2];
            // The term k[0]·c/s is an offset along the axis, weighted by a because the points are
            // homogeneous. It is added to b so that the scale bounds the shifted height and not
            // just the distance from the origin.
            const double reach = a * std::abs(k[0] * c / s) + b;
            return s * s * (reach * reach) + 2.0 * (c * c) * (b * b);
        }
        case SurfaceKind::Sphere: return a * a * (k[0] * k[0]) + 3.0 * b * b;
        case SurfaceKind::Torus: {
            const double big = k[0], r = k[1];
            const double inner = a * a * std::abs(big * big - r * r) + 3.0 * b * b;
            return 8.0 * (big * big) * (a * a) * (b * b) + inner * inner;
        }
        case SurfaceKind::Nurbs: break;
    }
    return platform::kInf;
}

}  // namespace

std::expected<CurveSurfaceIntersection, GeomError> spline_surface(const Curve& curve,
                                                                  const nurbs::NurbsCurve& nurbs,
                                                                  const Surface& surface, math::Meter& meter,
                                                                  double linear, double angular) {
    const std::optional<Implicit> implicit = Implicit::of(surface);
    if (!implicit)
        return std::unexpected(GeomError::Unsupported{curve.geom_kind(), GeomKind::surface(SurfaceKind::Nurbs)});
    const std::size_t p = nurbs.degree();
    const Binomials binomials = Binomials::make(p * implicit_degree(implicit->kind()));

    const std::vector<double>& knots = nurbs.knots();
    const std::size_t n = nurbs.control_points().size();
    // A B-spline's domain runs from knots[p] to knots[n], so both must be valid indices before the
    // domain is read.
    if (p >= knots.size() || n >= knots.size())
        throw InternalFault("a NURBS curve of degree " + std::to_string(p) + " with " + std::to_string(n) +
                            " control points has " + std::to_string(knots.size()) + " knots");
    const ParamRange domain = curve.domain();

    const math::Frame& frame = implicit->frame();
    const Vec3 origin = frame.origin();
    const double origin_length = origin.norm();
    std::vector<double> candidates;
    for (const nurbs::BezierSpan& span : nurbs.bezier_spans()) {
        NORVE_TRY(meter.tick());
        const double t0 = span.range[0], t1 = span.range[1];
        candidates.push_back(t0);
        candidates.push_back(t1);

        const std::size_t count = span.points.size();
        std::vector<double> x(count), y(count), z(count), w(count);
        double a = 0.0, b = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const auto& h = span.points[i];
            const Vec3 weighted{h[0], h[1], h[2]};
            // The points carry their weight already, so the origin is scaled by the weight before
            // it is subtracted. Nothing is divided, which keeps every coordinate a polynomial in
            // the span parameter.
            const Vec3 local = frame.vec_to_local(weighted - h[3] * origin);
            x[i] = local.x;
            y[i] = local.y;
            z[i] = local.z;
            w[i] = h[3];
            a = platform::larger(a, h[3]);
            // The bound takes the sizes before the subtraction, since rounding error follows
            // those. A point near an origin 1000 away, with weight 1, counts as about 2000 even
            // though its local coordinates are small.
            b = platform::larger(b, h[3] * origin_length + weighted.norm());
        }
        const std::vector<double> composed = implicit->along(x, y, z, w, binomials);
        const std::size_t m = composed.size();
        // m coefficients make a polynomial of degree m − 1, and the noise grows with that degree:
        // a cubic against a torus has degree 12, so the factor is 12.
        const double tolerance = (static_cast<double>(m) - 1.0) * span_scale(*implicit, a, b) * kSpanNoise;
        const std::vector<double> roots =
            m >= 2 ? sign_change_candidates(composed, tolerance) : sign_change_candidates(std::vector<double>{0.0}, 0.0);
        // Roots are local to the span and are mapped linearly: s = 0.25 on a span from 2 to 4
        // gives t = 2.5.
        for (double s : roots) candidates.push_back(t0 + s * (t1 - t0));
        // The extrema too: the distance search brackets a crossing only between two far stops, so
        // two crossings inside one span need the stop between them (roots alone would lie near the
        // surface side by side and read as one tangency).
        if (m >= 2)
            for (double s : sign_change_candidates(derivative(composed), tolerance))
                candidates.push_back(t0 + s * (t1 - t0));
    }

    // On a closed curve the end of the domain is the same point as its start, so on a domain from
    // 0 to 1 with period 1 a candidate at 1 becomes 0. Just one period is taken off, and the clamp
    // catches a result that falls below the start.
    if (const auto period = nurbs.period()) {
        for (double& t : candidates) {
            if (t >= domain.hi) t -= *period;
            if (t < domain.lo) t = domain.lo;
        }
    }
    // The candidates go over unsorted and may repeat, as neighbouring spans both add the end they
    // share.
    return hits_by_distance(curve, surface, *implicit, std::move(candidates), linear, angular);
}

}  // namespace norve::geom::intersect
