// check/classify/domain/param_widths.cpp
#include "check/classify/domain/param_widths.h"

#include <cmath>

#include "math/precision.h"

namespace norve::check {

using platform::Vec2;

// Converts a model-space length into parameter widths by dividing it by the surface's speed in u
// and v at one point. `chord` finds that point on the face's boundary, and takes the smaller of
// the widths `bands` gives.
double ParamWidths::smaller() const { return std::fmin(u, v); }

ParamWidths bands(const geom::Surface& surface, Vec2 uv, double length) {
    const geom::SurfaceEval e = surface.eval(uv.x, uv.y);
    const double su2 = e.du.norm_squared(), sv2 = e.dv.norm_squared();
    const double su = std::sqrt(su2), sv = std::sqrt(sv2);
    // Length 0.01 at speed 2 gives width 0.005. The separate zero test matters when sv is NaN: the
    // first comparison is then false, and su = 0 would be divided by.
    const double wu = su <= math::kRelativeZero * sv || su2 == 0.0 ? length : length / su;
    const double wv = sv <= math::kRelativeZero * su || sv2 == 0.0 ? length : length / sv;
    return {wu, wv};
}

double chord(const topo::Model& model, const topo::record::Face& face, const geom::Surface& surface, double length) {
    Vec2 at{0.0, 0.0};
    bool found = false;
    for (const topo::record::Loop& loop : face.loops) {
        for (const topo::record::Coedge& c : loop.coedges) {
            if (auto pcurve = model.curve2(c.pcurve)) {
                at = (*pcurve)->point(0.0);
                found = true;
                break;
            }
        }
        if (found) break;
    }
    return bands(surface, at, length).smaller();
}

}  // namespace norve::check
