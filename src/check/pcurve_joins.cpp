// check/pcurve_joins.cpp
#include "check/pcurve_joins.h"

#include <cmath>

#include "check/classify/domain/param_widths.h"
#include "geom/curve2.h"
#include "geom/surface.h"

namespace norve::check {

std::vector<Violation::PcurveGap> pcurve_gaps(const topo::Model& model, topo::FaceId id,
                                               const topo::record::Face& face, double length, bool first) {
    std::vector<Violation::PcurveGap> out;
    const auto held = model.surface(face.surface);
    // An unresolved surface gives the same empty list as a face without gaps.
    if (!held) return out;
    const geom::Surface& surface = **held;
    const geom::SurfacePeriod period = surface.period();
    const auto forward = [](const topo::record::Coedge& c) { return c.orientation == topo::Orientation::Forward; };
    for (std::size_t k = 0; k < face.loops.size(); ++k) {
        const auto& loop = face.loops[k].coedges;
        for (std::size_t i = 0; i < loop.size(); ++i) {
            // The last coedge is paired with the first, so a loop of one coedge compares its own
            // end with its own start.
            const topo::record::Coedge &ci = loop[i], &cj = loop[i + 1 == loop.size() ? 0 : i + 1];
            auto pi = model.curve2(ci.pcurve), pj = model.curve2(cj.pcurve);
            auto ei = model.edge(ci.edge), ej = model.edge(cj.edge);
            if (!pi || !pj || !ei || !ej) continue;
            const math::Interval &ri = (*ei)->geometry.range(), &rj = (*ej)->geometry.range();
            if (!std::isfinite(ri.lo()) || !std::isfinite(ri.hi()) || !std::isfinite(rj.lo()) ||
                !std::isfinite(rj.hi()))
                continue;
            // The pcurve is evaluated at its edge's range limits, and a reversed coedge runs from
            // hi to lo: over [0, 2] it ends at 0 and starts at 2.
            const platform::Vec2 h = (*pi)->point(forward(ci) ? ri.hi() : ri.lo());
            const platform::Vec2 t = (*pj)->point(forward(cj) ? rj.lo() : rj.hi());
            const platform::Vec2 delta = t - h;
            const ParamWidths b = bands(surface, h, length);
            const double du = std::fabs(delta.x), dv = std::fabs(delta.y);
            // With a u period of 6.28 and a band of 0.001, du = 6.28 joins. The shift is allowed
            // in one direction at a time, so a jump of a period in both u and v is a gap, and so
            // is a NaN distance, which fails every comparison.
            const bool joins = (du <= b.u && dv <= b.v) ||
                               (period.u && std::fabs(du - *period.u) <= b.u && dv <= b.v) ||
                               (period.v && du <= b.u && std::fabs(dv - *period.v) <= b.v);
            if (joins) continue;
            // The gap is filed under the coedge before the break, and its size is the plain (u, v)
            // distance with no period taken off: du = 6.2 against a period of 6.28 is reported as
            // 6.2, not 0.08.
            out.push_back({id, k, i, std::sqrt(delta.x * delta.x + delta.y * delta.y)});
            if (first) return out;
        }
    }
    return out;
}

std::optional<Violation::PcurveGap> pcurve_gap(const topo::Model& model, topo::FaceId id) {
    const auto face = model.face(id);
    if (!face) return std::nullopt;
    // Passing true ends the search at the first break, so the list holds one gap at most.
    std::vector<Violation::PcurveGap> gaps =
        pcurve_gaps(model, id, **face, model.precision().parametric_tolerance, true);
    if (gaps.empty()) return std::nullopt;
    return gaps.front();
}

}  // namespace norve::check
