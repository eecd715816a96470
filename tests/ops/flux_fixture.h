// tests/ops/flux_fixture.h: volume and first moments of a made body by the divergence theorem,
// taken from its stored surfaces and pcurves alone, so curved faces are measured too.
#pragma once
#include <array>
#include <cmath>
#include <functional>

#include "geom/curve2.h"
#include "geom/surface.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::ops::testing {

// Nodes and weights of the 16-point Gauss–Legendre rule on [-1, 1].
struct Gauss16 {
    std::array<double, 16> x{}, w{};
    Gauss16() {
        const int n = 16;
        for (int i = 0; i < n; ++i) {
            double t = std::cos(M_PI * (i + 0.75) / (n + 0.5)), dp = 0.0;
            for (int step = 0; step < 100; ++step) {
                double p0 = 1.0, p1 = t;
                for (int k = 2; k <= n; ++k) {
                    const double p2 = ((2.0 * k - 1) * t * p1 - (k - 1.0) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                dp = n * (t * p1 - p0) / (t * t - 1);
                const double dt = p1 / dp;
                t -= dt;
                if (std::abs(dt) < 1e-16) break;
            }
            x[i] = t;
            w[i] = 2.0 / ((1 - t * t) * dp * dp);
        }
    }
    // The integral of f over [a, b] in `parts` equal stretches.
    double integrate(const std::function<double(double)>& f, double a, double b, int parts) const {
        double sum = 0.0;
        const double h = (b - a) / parts;
        for (int k = 0; k < parts; ++k) {
            const double mid = a + (k + 0.5) * h;
            for (int i = 0; i < 16; ++i) sum += w[i] * f(mid + 0.5 * h * x[i]);
        }
        return sum * 0.5 * h;
    }
};

// The sum over the body's faces of the integral of `integrand(point, Su × Sv)` over each face's
// (u, v) region, each face signed by its effective orientation. By Green's theorem the region
// integral is the loop integral of F dv, F(u, v) the integral of the integrand in u from 0 to u;
// stored loops run counter-clockwise about their surface's normal.
inline double face_integral(const topo::Model& model, topo::Body body,
                            const std::function<double(platform::Vec3, platform::Vec3)>& integrand) {
    static const Gauss16 rule;
    double total = 0.0;
    const std::vector<topo::Face> uses = *topo::faces(model, body);
    for (const topo::Face& use : uses) {
        const auto* face = *model.face(use.id);
        const geom::Surface& surface = **model.surface(face->surface);
        auto g = [&](double u, double v) {
            const auto e = surface.eval(u, v);
            return integrand(e.point, e.du.cross(e.dv));
        };
        double sum = 0.0;
        for (const auto& loop : face->loops)
            for (const auto& coedge : loop.coedges) {
                const auto& range = (*model.edge(coedge.edge))->geometry.range();
                const geom::Curve2& pcurve = **model.curve2(coedge.pcurve);
                const bool forward = coedge.orientation == topo::Orientation::Forward;
                const double a = forward ? range.lo() : range.hi(), b = forward ? range.hi() : range.lo();
                sum += rule.integrate(
                    [&](double t) {
                        const auto e = pcurve.eval(t);
                        const double f = rule.integrate([&](double s) { return g(s, e.point.y); }, 0.0, e.point.x, 8);
                        return f * e.d1.y;
                    },
                    a, b, 8);
            }
        total += use.orientation == topo::Orientation::Forward ? sum : -sum;
    }
    return total;
}

// div (p / 3) = 1.
inline double flux_volume(const topo::Model& model, topo::Body body) {
    return face_integral(model, body, [](platform::Vec3 p, platform::Vec3 n) { return p.dot(n) / 3; });
}

// The volume's first moments (x, y, z) from div (x²/2, 0, 0) = x and its like.
inline platform::Vec3 flux_moment(const topo::Model& model, topo::Body body) {
    return {face_integral(model, body, [](platform::Vec3 p, platform::Vec3 n) { return p.x * p.x * n.x / 2; }),
            face_integral(model, body, [](platform::Vec3 p, platform::Vec3 n) { return p.y * p.y * n.y / 2; }),
            face_integral(model, body, [](platform::Vec3 p, platform::Vec3 n) { return p.z * p.z * n.z / 2; })};
}

}  // namespace norve::ops::testing
