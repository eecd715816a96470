// tests/support/ops/flux_fixture.h: volume and first moments of a made body by the divergence theorem,
// taken from its stored surfaces and pcurves alone, so curved faces are measured too.
#pragma once
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/region/integral/face_integral.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::ops::testing {

// A face's loops as region boundary pieces, borrowing the pcurves `pcurves` keeps. A loop that
// cannot be integrated over throws, which fails the test that measures it.
inline std::vector<std::vector<geom::region::Piece>> face_loops(const topo::Model& model, const topo::record::Face& face,
                                                                check::KeptPcurves& pcurves) {
    std::vector<std::vector<geom::region::Piece>> loops;
    loops.reserve(face.loops.size());
    for (const topo::record::Loop& loop : face.loops)
        loops.push_back(check::bounded_pieces(model, loop, pcurves).value().value());
    return loops;
}

// The sum over the body's faces of the integral of `integrand(point, Su × Sv)` over each face's
// (u, v) domain, by the kernel's region integral, each face signed by its effective orientation.
template <class F>
double face_integral(const topo::Model& model, topo::Body body, F integrand) {
    const std::vector<topo::Face> uses = topo::faces(model, body).value();
    double total = 0.0;
    for (const topo::Face& use : uses) {
        const topo::record::Face& face = *model.face(use.id).value();
        const geom::Surface& surface = *model.surface(face.surface).value();
        check::KeptPcurves pcurves;
        const double sum = geom::region::face_integral(surface, face_loops(model, face, pcurves), [&](double u, double v) {
            const geom::SurfaceEval e = surface.eval(u, v);
            return integrand(e.point, e.du.cross(e.dv));
        });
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
