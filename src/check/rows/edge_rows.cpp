// check/rows/edge_rows.cpp: rows E1 (range), E2 (ends against vertices), E3 (unused), E4 (pcurve
// off the curve), E5 (tolerance order), E6 (degenerate edges) and E7 (seams).
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "check/rows/rows.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"

namespace norve::check {
namespace {

namespace record = topo::record;
using platform::Vec2;
using platform::Vec3;

// The largest E4 deviation of one edge on one face: its sample parameter and distance.
struct Deviation {
    double parameter = 0.0;
    double distance = 0.0;
};

// The largest distance between two of the points (0 for fewer than two); NaN distances are
// passed over.
double extent(std::span<const Vec3> points) {
    double max = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j)
            if (const double d = (points[j] - points[i]).norm(); d > max) max = d;
    return max;
}

// Whether the difference δ of two pcurve points is one period of the surface within the bands.
bool one_period_apart(Vec2 delta, ParamWidths bands, const geom::SurfacePeriod& period) {
    const double du = std::fabs(delta.x), dv = std::fabs(delta.y);
    if (period.u && std::fabs(du - *period.u) <= bands.u && dv <= bands.v) return true;
    if (period.v && du <= bands.u && std::fabs(dv - *period.v) <= bands.v) return true;
    return false;
}

// E6 on an edge without a curve: each face using it must map its pcurve to a point, within the
// start vertex's tolerance. Kept out of line: inlined into `edge_rows`, it slows that pass's
// sampling loops over the edges that have curves (the check benchmark's fast rows).
[[gnu::noinline]] void e6_degenerate(const BodyIndex& index, topo::EdgeId id, const record::Edge& edge,
                                     Findings& out) {
    const topo::Model& model = index.model();
    const math::Interval& range = edge.geometry.range();
    auto start = model.vertex(edge.start);
    if (!start || !finite(range.lo()) || !finite(range.hi())) return;
    std::set<topo::FaceId> met;
    std::vector<Vec3> points;
    for (const EdgeUse& use : index.uses(id)) {
        if (!met.insert(use.at.face).second) continue;
        auto face = model.face(use.at.face);
        if (!face) continue;
        auto pcurve = model.curve2(use.coedge.pcurve);
        auto surface = model.surface((*face)->surface);
        if (!pcurve || !surface) continue;
        points.clear();
        for (std::uint64_t i = 0, n = index.sample_count(); i < n; ++i) {
            const Vec2 uv = (*pcurve)->point(index.sample(range.lo(), range.hi(), i));
            points.push_back((*surface)->point(uv.x, uv.y));
        }
        const double e = extent(points);
        if (e > (*start)->tolerance)
            out.violations.push_back(Violation::DegenerateEdge{id, {DegenerateFault::NotSingular{use.at.face, e}}});
    }
}

// One edge under check: its record, its uses and its range.
struct EdgeAt {
    topo::EdgeId id;
    const record::Edge& edge;
    std::span<const EdgeUse> uses;
    double lo, hi;
    bool range_finite;
    double tau;
};

// The largest E4 deviations, per edge and face.
using Deviations = std::map<std::pair<topo::EdgeId, topo::FaceId>, Deviation>;

// E1 and E2 on an edge with a curve and a finite range.
void e1_e2_range_and_ends(const EdgeAt& e, const geom::Curve& curve, Findings& out) {
    const double lo = e.lo, hi = e.hi;
    // A periodic curve limits only the length of the range, any other its place.
    const double period = curve_period(curve);
    const geom::ParamRange domain = curve.domain();
    const bool bad_range = !(hi > lo) || (period != 0.0 ? hi - lo > period : lo < domain.lo || hi > domain.hi);
    if (bad_range) out.violations.push_back(Violation::EdgeRange{e.id});
    const double gap = (curve.point(hi) - curve.point(lo)).norm();
    const bool closed = gap <= e.tau;
    if (closed && e.edge.start != e.edge.end)
        out.violations.push_back(
            Violation::EdgeEnds{e.id, {EndMismatch::ClosedWithTwoVertices{e.edge.start, e.edge.end}}});
    else if (!closed && e.edge.start == e.edge.end)
        out.violations.push_back(Violation::EdgeEnds{e.id, {EndMismatch::OpenWithOneVertex{e.edge.start, gap}}});
}

// E4 on one use: the sample of the pcurve on the surface farthest from the curve beyond the
// edge's tolerance, if any.
std::optional<Deviation> worst_deviation(const BodyIndex& index, const EdgeAt& e, const geom::Curve& curve,
                                         const geom::Curve2& pcurve, const geom::Surface& surface) {
    std::optional<Deviation> worst;
    for (std::uint64_t i = 0, n = index.sample_count(); i < n; ++i) {
        const double p = index.sample(e.lo, e.hi, i);
        const Vec2 uv = pcurve.point(p);
        const Vec3 s = surface.point(uv.x, uv.y), c = curve.point(p);
        const double d = (s - c).norm();
        const double threshold = e.tau + math::kRelativeZero * std::max(s.norm(), c.norm());
        if (d > threshold && (!worst || d > worst->distance)) worst = Deviation{p, d};
    }
    return worst;
}

// E5 against the faces using the edge, each distinct face once, and E4 on every use when the
// edge has a curve and a finite range.
void e4_e5_faces(const BodyIndex& index, const EdgeAt& e, const geom::Curve* curve, Deviations& deviations,
                 Findings& out) {
    const topo::Model& model = index.model();
    std::set<topo::FaceId> met;
    for (const EdgeUse& use : e.uses) {
        auto face = model.face(use.at.face);
        if (!face) continue;
        if (met.insert(use.at.face).second && (*face)->tolerance > e.tau)
            out.violations.push_back(Violation::EdgeTolerance{
                e.id, e.tau, {ToleranceBound::Neighbour{use.at.face, (*face)->tolerance}}});
        if (curve == nullptr || !e.range_finite) continue;
        auto surface = model.surface((*face)->surface);
        auto pcurve = model.curve2(use.coedge.pcurve);
        if (!surface || !pcurve) continue;
        const std::optional<Deviation> worst = worst_deviation(index, e, *curve, **pcurve, **surface);
        if (!worst) continue;
        auto [at, fresh] = deviations.try_emplace({e.id, use.at.face}, *worst);
        if (!fresh && worst->distance > at->second.distance) at->second = *worst;
    }
}

// E5 against the vertices, each distinct vertex once.
void e5_vertices(const topo::Model& model, const EdgeAt& e, Findings& out) {
    const auto vertex_bound = [&](topo::VertexId v) {
        auto vertex = model.vertex(v);
        if (vertex && e.tau > (*vertex)->tolerance)
            out.violations.push_back(
                Violation::EdgeTolerance{e.id, e.tau, {ToleranceBound::Neighbour{v, (*vertex)->tolerance}}});
    };
    vertex_bound(e.edge.start);
    if (e.edge.end != e.edge.start) vertex_bound(e.edge.end);
}

// E7: the uses grouped by (face, loop); only pairs are seams.
void e7_seams(const BodyIndex& index, const EdgeAt& e, std::vector<Violation>& seams) {
    const topo::Model& model = index.model();
    const math::Precision& precision = index.precision();
    const topo::EdgeId id = e.id;
    const double lo = e.lo, hi = e.hi;
    std::map<std::pair<topo::FaceId, std::uint32_t>, std::vector<const EdgeUse*>> groups;
    for (const EdgeUse& use : e.uses) groups[{use.at.face, use.at.loop_index}].push_back(&use);
    for (const auto& [key, group] : groups) {
        if (group.size() != 2) continue;
        const topo::FaceId f = key.first;
        if (group[0]->coedge.orientation == group[1]->coedge.orientation) {
            seams.push_back(Violation::Seam{id, f, {SeamFault::SameOrientation{}}});
            continue;
        }
        auto face = model.face(f);
        if (!face) continue;
        auto surface = model.surface((*face)->surface);
        if (!surface) continue;
        const geom::SurfacePeriod period = (*surface)->period();
        if (!period.u && !period.v) continue;
        const bool first_forward = group[0]->coedge.orientation == topo::Orientation::Forward;
        auto pf = model.curve2((first_forward ? group[0] : group[1])->coedge.pcurve);
        auto pr = model.curve2((first_forward ? group[1] : group[0])->coedge.pcurve);
        if (!pf || !pr || !e.range_finite) continue;
        for (const double p : {lo, 0.5 * lo + 0.5 * hi, hi}) {
            const Vec2 at_f = (*pf)->point(p);
            const Vec2 delta = (*pr)->point(p) - at_f;
            if (one_period_apart(delta, bands(**surface, at_f, precision.parametric_tolerance), period)) continue;
            const SeamFault::PeriodMismatch mismatch =
                period.u ? SeamFault::PeriodMismatch{delta.x, *period.u} : SeamFault::PeriodMismatch{delta.y, *period.v};
            seams.push_back(Violation::Seam{id, f, {mismatch}});
            break;
        }
    }
}

}  // namespace

void edge_rows(const BodyIndex& index, Findings& out) {
    const topo::Model& model = index.model();
    auto b = model.body(index.body().id);
    const bool wire = b && ((*b)->kind == record::BodyKind::Wire || (*b)->kind == record::BodyKind::General);
    std::set<topo::EdgeId> free_edges;
    if (b)
        for (const topo::Edge& e : (*b)->free_edges) free_edges.insert(e.id);
    Deviations deviations;
    std::vector<Violation> seams;

    for (const topo::EdgeId id : index.closure().edges) {
        auto found = model.edge(id);
        if (!found) continue;
        const record::Edge& edge = **found;
        const double lo = edge.geometry.range().lo(), hi = edge.geometry.range().hi();
        const EdgeAt e{id, edge, index.uses(id), lo, hi, finite(lo) && finite(hi), edge.tolerance};

        // E1, E2 and E6 (degenerate), by the kind of geometry.
        std::optional<geom::Curve> held;  // a copy of the edge's curve, for the checks below
        const geom::Curve* curve = nullptr;
        if (const topo::CurveId* curve_id = edge.geometry.curve()) {
            auto c = model.curve(*curve_id);
            if (!c) continue;
            curve = &held.emplace(**std::move(c));
            if (e.range_finite) e1_e2_range_and_ends(e, *curve, out);
        } else {
            if (edge.start != edge.end)
                out.violations.push_back(Violation::DegenerateEdge{id, {DegenerateFault::TwoVertices{}}});
            e6_degenerate(index, id, edge, out);
        }

        // E3, then E5 and E4 against the faces, E5 against the vertices and E7.
        if (e.uses.empty()) {
            if (!(wire && free_edges.contains(id))) out.violations.push_back(Violation::EdgeUnused{id});
        }
        e4_e5_faces(index, e, curve, deviations, out);
        e5_vertices(model, e, out);
        e7_seams(index, e, seams);
    }
    for (const auto& [key, d] : deviations)
        out.violations.push_back(Violation::PcurveOffCurve{key.first, key.second, d.parameter, d.distance});
    for (Violation& row : seams) out.violations.push_back(std::move(row));
}

}  // namespace norve::check
