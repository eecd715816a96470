// ops/boolean/pave/meetings/crossings.cpp: the crossings of boundary edges of coincident face pairs.
#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "geom/intersect/curves/intersect_curves.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/geometry_error.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pave {

namespace {

// The crossings found so far, with their radii and, per edge pair, the ones of that pair.
struct FoundSoFar {
    // Parallel to radii: entry k of one belongs to entry k of the other, and by_pair stores these
    // same positions, so entries are only ever appended while the search runs.
    std::vector<EdgeEdgeHit> crossings;
    std::vector<double> radii;
    // Keyed with the edge of the pair's first face first, the order in which find_crossings both
    // asks and adds.
    std::map<EdgePair, std::vector<std::size_t>> by_pair;

    // Whether the pair (x, y) already has a crossing within the larger of its radius and
    // `radius` of `point`.
    bool holds(const EdgePair& edges, platform::Vec3 point, double radius) const {
        const auto it = by_pair.find(edges);
        if (it == by_pair.end()) return false;
        return std::any_of(it->second.begin(), it->second.end(), [&](std::size_t k) {
            return (crossings[k].point - point).norm() <= platform::larger(radii[k], radius);
        });
    }
    void add(EdgeEdgeHit crossing, double radius) {
        // The key and the position must be taken before the next line moves the crossing away and
        // lengthens the list.
        by_pair[{crossing.edge_a, crossing.edge_b}].push_back(crossings.size());
        crossings.push_back(std::move(crossing));
        radii.push_back(radius);
    }
};

// Whether X and Y already run together along a face beside B that is coincident with a face
// beside A: X's midpoint within `radius` of Y's curve, tested at the first such face only.
bool runs_beside(const Paired& paired, const FaceInfo& a, const FaceInfo& b,
                 const EdgeInfo& x, const EdgeInfo& y, double radius) {
    // A face with no known operand, or an edge that no face lists, gives false, and the caller
    // then intersects the two curves in full.
    const auto oa = paired.face_operands.find(a.face), ob = paired.face_operands.find(b.face);
    if (oa == paired.face_operands.end() || ob == paired.face_operands.end()) return false;
    if (ob->second >= paired.edge_faces.size()) return false;
    const auto listed = paired.edge_faces[ob->second].find(y.edge);
    if (listed == paired.edge_faces[ob->second].end()) return false;
    for (const std::size_t k : listed->second) {
        const FaceInfo& f = paired.faces[ob->second][k];
        // B itself is skipped, and beside_on leaves out A, so a match needs a second coincident
        // pair meeting along the same two edges.
        if (f.face == b.face || !paired.beside_on(oa->second, x.edge, a.face, f.face)) continue;
        const auto foot = y.curve->project(x.curve->point(0.5 * x.range.lo + 0.5 * x.range.hi));
        return foot && foot->distance <= radius;
    }
    return false;
}

}  // namespace

// Takes every boundary edge of one face against every one of the other, for coincident pairs only.
// A failed tick, a failed intersection or a hit that is not finite ends the whole search with that
// error.
std::expected<FoundCrossings, OpError> find_crossings(const Paired& paired, math::Meter& meter) {
    const std::vector<FacePair>& pairs = paired.pairs;
    FoundSoFar found;
    // A set, since two edges can come up again under another pair of faces.
    std::set<EdgePair> overlapping;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (!pairs[k].intersection.is<geom::SurfaceIntersection::Coincident>()) continue;
        const auto [a, b] = paired.pair_infos(k);
        const auto [oa, ob] = pairs[k].operands;
        for (const topo::EdgeId x_id : a.domain.edges()) {
            const EdgeInfo* x = paired.edge_record(oa, x_id);
            if (!x) continue;
            for (const topo::EdgeId y_id : b.domain.edges()) {
                const EdgeInfo* y = paired.edge_record(ob, y_id);
                if (!y || !x->bounds.intersects(y->bounds)) continue;
                const double radius = platform::larger(x->tolerance, y->tolerance);
                // Asked before the tick, so edges known to run together cost neither a tick nor an
                // intersection.
                if (runs_beside(paired, a, b, *x, *y, radius)) {
                    overlapping.emplace(x_id, y_id);
                    continue;
                }
                NORVE_TRY(meter.tick());
                auto met = geom::intersect::intersect_curves(*x->curve, *y->curve, meter, radius,
                                                             paired.precision.angular_tolerance);
                if (!met) return std::unexpected(geometry_error(std::move(met).error(), forward(x_id), forward(y_id)));
                const auto* meetings = met->get_if<geom::CurveCurveIntersection::Hits>();
                // A result other than separate hits is recorded as an overlap and yields no
                // crossing.
                if (!meetings) {
                    overlapping.emplace(x_id, y_id);
                    continue;
                }
                for (const geom::CurveCurveHit& h : meetings->hits) {
                    NORVE_TRY(check_finite({h.ta, h.tb}, h.point, x->curve->kind(), forward(x_id), forward(y_id)));
                    // The curves are met over their whole length, so a hit counts only when it
                    // falls in both edges' ranges; the parameters in_range returns are the ones
                    // used from here on.
                    const std::optional<double> ta = x->in_range(h.ta), tb = y->in_range(h.tb);
                    if (!ta || !tb) continue;
                    const EdgeMeeting m = snapped(*x, *y, {*ta, *tb, h.point}, radius);
                    // Compared after snapping, so hits drawn to one shared end count once. With
                    // radii of 0.01, a second hit 0.008 away is dropped and one 0.02 away is kept;
                    // the first found keeps its face pair k.
                    if (found.holds({x_id, y_id}, m.point, radius)) continue;
                    found.add({std::nullopt, k, x_id, m.t_x, y_id, m.t_y, m.point, h.kind == geom::MeetKind::Tangent},
                              radius);
                }
            }
        }
    }
    // Sorting leaves the positions in by_pair stale, so holds and add must not be called after it.
    sort_crossings(found.crossings, found.radii);
    return FoundCrossings{{std::move(found.crossings), std::move(found.radii)}, std::move(overlapping)};
}

}  // namespace norve::ops::boolean::pave
