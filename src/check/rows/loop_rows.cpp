// check/rows/loop_rows.cpp: rows L1 (loops close through their vertices), L2 (and through their
// pcurves), L3 (an edge used once per face, seams apart) and L4 (loop nesting in (u, v)).
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "check/coedges.h"
#include "check/pcurve_joins.h"
#include "check/rows/rows.h"
#include "geom/curve2.h"
#include "geom/region/discretise.h"
#include "geom/region/polygon2.h"
#include "geom/surface.h"
#include "platform/fault.h"
#include "topo/walk.h"

namespace norve::check {
namespace {

namespace record = topo::record;
using geom::region::Polygon2;
using platform::Vec2;

bool forward(const record::Coedge& c) { return c.orientation == topo::Orientation::Forward; }

// Where a coedge ends (head) and starts (tail) in the loop direction.
topo::VertexId head(const record::Coedge& c, const record::Edge& e) { return forward(c) ? e.end : e.start; }
topo::VertexId tail(const record::Coedge& c, const record::Edge& e) { return forward(c) ? e.start : e.end; }

// The sum of the polygon's side lengths, the closing side included.
double perimeter(const Polygon2& polygon) {
    const std::vector<Vec2>& p = polygon.points();
    double sum = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) sum += (p[i + 1 == p.size() ? 0 : i + 1] - p[i]).norm();
    return sum;
}

// A loop kept for the nesting test.
struct Kept {
    std::size_t loop_index = 0;
    const Polygon2* polygon = nullptr;
    double area = 0.0;
};

bool winds_about_first_point(const geom::region::SideRuns& around, const Polygon2* of) {
    return !of->points().empty() && around.winding_number(of->points().front()) != 0;
}

// L1: each coedge ends where the next one starts.
void loop_breaks(const topo::Model& model, topo::FaceId id, const record::Face& face, Findings& out) {
    for (std::size_t k = 0; k < face.loops.size(); ++k) {
        const auto& loop = face.loops[k].coedges;
        if (loop.empty()) {
            out.violations.push_back(Violation::LoopOpen{id, k, {LoopBreak::Empty{}}});
            continue;
        }
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const record::Coedge &ci = loop[i], &cj = loop[i + 1 == loop.size() ? 0 : i + 1];
            auto ei = model.edge(ci.edge), ej = model.edge(cj.edge);
            if (ei && ej && head(ci, **ei) != tail(cj, **ej))
                out.violations.push_back(Violation::LoopOpen{id, k, {LoopBreak::Between{i}}});
        }
    }
}

// L2: each pcurve ends where the next one starts, or one period away.
void pcurve_breaks(const BodyIndex& index, topo::FaceId id, const record::Face& face, Findings& out) {
    for (Violation::PcurveGap& gap : pcurve_gaps(index.model(), id, face, index.precision().parametric_tolerance))
        out.violations.push_back(gap);
}

// L3: an edge used twice in one face only as a seam.
void l3_reuse(const topo::Model& model, topo::FaceId id, const record::Face& face, Findings& out) {
    bool periodic = false;
    if (auto surface = model.surface(face.surface)) {
        const geom::SurfacePeriod period = (*surface)->period();
        periodic = period.u.has_value() || period.v.has_value();
    }
    std::map<topo::EdgeId, std::size_t> count;
    std::map<topo::EdgeId, std::set<std::size_t>> loops;
    coedges(face, [&](std::size_t k, std::size_t, const record::Coedge& c) {
        ++count[c.edge];
        loops[c.edge].insert(k);
    });
    for (const auto& [edge, n] : count) {
        const bool seam = n == 2 && loops[edge].size() == 1 && periodic;
        if (n > 1 && !seam) out.violations.push_back(Violation::EdgeReusedInFace{id, edge});
    }
}

// L4: one outer loop in (u, v) and every hole inside it.
void l4_nesting(const BodyIndex& index, topo::FaceId id, const record::Face& face, Findings& out) {
    const topo::Model& model = index.model();
    const geom::Surface& surface = **model.surface(face.surface);
    const double ptol = index.precision().parametric_tolerance;
    // The full check has chorded the face's loops for its domain at the same chord, one polygon
    // per loop with usable pieces in loop order: those are read; the fast check chords them here.
    const auto domain = index.faces().domains().find(id);
    const std::vector<Polygon2>* chorded = domain == index.faces().domains().end() ? nullptr : &domain->second.polygons();
    const double c = chorded ? 0.0 : chord(model, face, surface, ptol);
    std::vector<Polygon2> own;
    own.reserve(chorded ? 0 : face.loops.size());
    std::size_t next = 0;
    std::vector<NestingFault> faults;
    std::vector<Kept> kept;
    const auto report = [&] {
        for (NestingFault& f : faults) out.violations.push_back(Violation::LoopNesting{id, std::move(f)});
    };
    for (std::size_t k = 0; k < face.loops.size(); ++k) {
        // The pieces borrow the pcurves `read` holds, chorded while it lives.
        const auto read = topo::loop_pieces(model, face.loops[k]);
        if (!read) continue;
        const auto pieces = usable(*read);
        if (!pieces) continue;
        if (chorded && next == chorded->size()) throw InternalFault("a face's domain has fewer polygons than usable loops");
        const Polygon2& polygon = chorded ? (*chorded)[next++] : own.emplace_back(geom::region::discretise(*pieces, c));
        // A loop with pieces always has a point; should one not, the faults found so far stand.
        if (polygon.points().empty()) return report();
        const double area = polygon.area_about_first_point();
        const double m = bands(surface, polygon.points().front(), ptol).smaller();
        if (!finite(area) || 0.5 * perimeter(polygon) * m >= std::fabs(area))
            faults.push_back({NestingFault::ZeroArea{k}});
        else
            kept.push_back({k, &polygon, area});
    }
    std::vector<const Kept*> outer, holes;
    for (const Kept& loop : kept) {
        if (loop.area > 0) outer.push_back(&loop);
        else if (loop.area < 0) holes.push_back(&loop);
    }
    if (outer.empty()) {
        if (!kept.empty()) faults.push_back({NestingFault::NoOuter{}});
        return report();
    }
    if (outer.size() == 1 && holes.empty()) return report();
    // Every outer loop is asked about the first point of each hole and of each other outer loop:
    // its sides in runs pass over those far from the point's height.
    std::vector<geom::region::SideRuns> runs;
    runs.reserve(outer.size());
    for (const Kept* o : outer) runs.emplace_back(*o->polygon);
    std::set<std::size_t> marked;
    for (std::size_t a = 0; a < outer.size(); ++a)
        for (std::size_t b = a + 1; b < outer.size(); ++b)
            if (winds_about_first_point(runs[b], outer[a]->polygon) ||
                winds_about_first_point(runs[a], outer[b]->polygon)) {
                marked.insert(outer[a]->loop_index);
                marked.insert(outer[b]->loop_index);
            }
    if (!marked.empty()) faults.push_back({NestingFault::MultipleOuter{{marked.begin(), marked.end()}}});
    for (const Kept* hole : holes) {
        bool inside = false;
        for (std::size_t o = 0; o < outer.size(); ++o) inside = inside || winds_about_first_point(runs[o], hole->polygon);
        if (!inside) faults.push_back({NestingFault::HoleOutside{hole->loop_index}});
    }
    report();
}

}  // namespace

void loop_rows(const BodyIndex& index, topo::FaceId id, const record::Face& face, Findings& out) {
    const topo::Model& model = index.model();
    loop_breaks(model, id, face, out);
    if (model.contains(face.surface)) pcurve_breaks(index, id, face, out);
    l3_reuse(model, id, face, out);
    if (model.contains(face.surface)) l4_nesting(index, id, face, out);
}

}  // namespace norve::check
