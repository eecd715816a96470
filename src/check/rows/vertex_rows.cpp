// check/rows/vertex_rows.cpp: rows V1 (vertex tolerance within the model's range), V2 (edge
// curves end at their vertices) and V3 (pcurve ends map onto their vertices).
#include <map>
#include <utility>
#include <vector>

#include "check/coedges.h"
#include "check/rows/rows.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"

namespace norve::check {
namespace {

namespace record = topo::record;

// Running maxima ignore NaN: a NaN never replaces a number.
void raise_to(double& max, double d) {
    if (d > max) max = d;
}

}  // namespace

// V1 and V2 are judged vertex by vertex, V3 face by face through the coedges. A vertex whose
// tolerance is NaN gives no row of the three: the finite test skips V1, and no distance compares
// greater than NaN in V2 or V3.
void vertex_rows(const BodyIndex& index, Findings& out) {
    const topo::Model& model = index.model();
    const math::Precision& precision = index.precision();
    // V2 rows wait here so that the V1 rows of all vertices are appended before the first of them.
    std::vector<Violation::VertexOffEdge> pending;
    for (const topo::VertexId v : index.closure().vertices) {
        auto vertex = model.vertex(v);
        if (!vertex) continue;
        const double t = (*vertex)->tolerance;
        const platform::Vec3 p = (*vertex)->point;
        if (finite(t)) {
            if (t < precision.min_tolerance)
                out.violations.push_back(Violation::VertexTolerance{v, t, {ToleranceBound::BelowMinimum{}}});
            else if (t > precision.max_tolerance)
                out.violations.push_back(Violation::VertexTolerance{v, t, {ToleranceBound::AboveMaximum{}}});
        }
        for (const topo::EdgeId e : index.edges_at(v)) {
            auto edge = model.edge(e);
            if (!edge) continue;
            const topo::CurveId* curve_id = (*edge)->geometry.curve();
            if (curve_id == nullptr) continue;
            auto curve = model.curve(*curve_id);
            if (!curve) continue;
            const math::Interval& range = (*edge)->geometry.range();
            // An edge that starts and ends at v is measured at both ends but gives one row with
            // the larger distance: offsets 0.002 and 0.005 against a tolerance of 0.001 report
            // 0.005.
            double d = 0.0;
            if ((*edge)->start == v && finite(range.lo())) raise_to(d, ((*curve)->point(range.lo()) - p).norm());
            if ((*edge)->end == v && finite(range.hi())) raise_to(d, ((*curve)->point(range.hi()) - p).norm());
            if (d > t) pending.push_back({v, e, d});
        }
    }
    for (const auto& row : pending) out.violations.push_back(row);

    // The greatest offset for each vertex and face, so a vertex reached by several coedges of one
    // face gives a single row. Iterating the map yields the rows by vertex, then by face.
    std::map<std::pair<topo::VertexId, topo::FaceId>, double> off_face;
    for (const topo::FaceId f : index.closure().faces) {
        auto face = model.face(f);
        if (!face) continue;
        auto surface = model.surface((*face)->surface);
        if (!surface) continue;
        coedges(**face, [&](std::size_t, std::size_t, const record::Coedge& c) {
            auto edge = model.edge(c.edge);
            auto pcurve = model.curve2(c.pcurve);
            if (!edge || !pcurve) return;
            const math::Interval& range = (*edge)->geometry.range();
            // The pcurve is evaluated at the ends of the edge's own range, so start goes with lo
            // and end with hi whatever the coedge's orientation. The edge's space curve is not
            // consulted, so an edge without one is still judged here.
            const auto end = [&](topo::VertexId id, double t) {
                auto vertex = model.vertex(id);
                if (!vertex || !finite(t)) return;
                const platform::Vec2 uv = (*pcurve)->point(t);
                const double d = ((*surface)->point(uv.x, uv.y) - (*vertex)->point).norm();
                // An entry is made only once an offset exceeds the tolerance, so every key left in
                // the map is a violation.
                if (d > (*vertex)->tolerance) raise_to(off_face.try_emplace({id, f}, 0.0).first->second, d);
            };
            end((*edge)->start, range.lo());
            end((*edge)->end, range.hi());
        });
    }
    for (const auto& [key, d] : off_face) out.violations.push_back(Violation::VertexOffFace{key.first, key.second, d});
}

}  // namespace norve::check
