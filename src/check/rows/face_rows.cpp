// check/rows/face_rows.cpp: rows F1 (a face has loops, and its pcurves stay in the surface's
// domain) and F2 (face tolerance within the minimum and its edges' tolerances).
#include <set>
#include <vector>

#include "check/coedges.h"
#include "check/rows/rows.h"
#include "geom/curve2.h"
#include "geom/surface.h"

namespace norve::check {
namespace {

namespace record = topo::record;

// Whether a parameter point lies in the domain widened by the bands, in each direction that has
// no period; a NaN coordinate lies nowhere.
bool in_domain(platform::Vec2 uv, const geom::ParamBox& domain, const geom::SurfacePeriod& period, ParamWidths w) {
    if (!period.u && !(domain.u.lo - w.u <= uv.x && uv.x <= domain.u.hi + w.u)) return false;
    if (!period.v && !(domain.v.lo - w.v <= uv.y && uv.y <= domain.v.hi + w.v)) return false;
    return true;
}

}  // namespace

void face_rows(const BodyIndex& index, topo::FaceId id, const record::Face& face, Findings& out) {
    const topo::Model& model = index.model();
    const math::Precision& precision = index.precision();
    // F1.
    bool any_coedge = false;
    for (const record::Loop& loop : face.loops) any_coedge = any_coedge || !loop.coedges.empty();
    if (!any_coedge) {
        out.violations.push_back(Violation::FaceMalformed{id, {FaceFault::NoLoops{}}});
    } else if (auto surface = model.surface(face.surface)) {
        const geom::ParamBox domain = (*surface)->domain();
        const geom::SurfacePeriod period = (*surface)->period();
        bool left = false;
        for (std::size_t k = 0; k < face.loops.size() && !left; ++k) {
            const auto& loop = face.loops[k].coedges;
            for (std::size_t i = 0; i < loop.size() && !left; ++i) {
                auto edge = model.edge(loop[i].edge);
                auto pcurve = model.curve2(loop[i].pcurve);
                if (!edge || !pcurve) continue;
                const double lo = (*edge)->geometry.range().lo(), hi = (*edge)->geometry.range().hi();
                if (!finite(lo) || !finite(hi)) continue;
                for (std::uint64_t j = 0, n = index.sample_count(); j < n && !left; ++j) {
                    const platform::Vec2 uv = (*pcurve)->point(index.sample(lo, hi, j));
                    const ParamWidths w = bands(**surface, uv, precision.parametric_tolerance);
                    if (!in_domain(uv, domain, period, w)) {
                        out.violations.push_back(Violation::FaceMalformed{id, {FaceFault::PcurveOutsideDomain{k, i}}});
                        left = true;
                    }
                }
            }
        }
    }

    // F2: no test against the maximum; edges below the face, each once at its first use.
    const double t = face.tolerance;
    if (!finite(t)) return;
    if (t < precision.min_tolerance)
        out.violations.push_back(Violation::FaceTolerance{id, t, {ToleranceBound::BelowMinimum{}}});
    std::set<topo::EdgeId> seen;
    coedges(face, [&](std::size_t, std::size_t, const record::Coedge& c) {
        if (!seen.insert(c.edge).second) return;
        auto edge = model.edge(c.edge);
        if (edge && (*edge)->tolerance < t)
            out.violations.push_back(
                Violation::FaceTolerance{id, t, {ToleranceBound::Neighbour{c.edge, (*edge)->tolerance}}});
    });
}

}  // namespace norve::check
