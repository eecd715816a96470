// ops/boolean/pave/merge/singular.cpp: the merge candidates that the hit lists alone do not give (the
// apexes and poles that sections run through, and the crossings that replace a lone touch), and
// the paves where section edges arrive on the degenerate edges at apexes and poles.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "geom/intersect/curves/coincide.h"
#include "geom/intersect/curves/intersect_curves.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/merge/merge.h"
#include "ops/boolean/pave/sections/sections.h"
#include "ops/geometry_error.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pave {

namespace {

// Whether the section curve runs through the apex of `surface` (when it is a cone) along a
// generator rather than across it: its tangent at the foot within 60 degrees of the axis.
bool along_generator(const geom::Surface& surface, const geom::Curve& curve, double t) {
    // A generator makes the half angle with the axis, so its unit tangent has an axial part of
    // cos(half_angle), and the bar is half of that. With a half angle of 60 degrees a generator
    // gives 0.5 and the bar is 0.25.
    const auto* cone = geom::get_if<geom::Cone>(&surface);
    // Only a cone has the test to pass: on any other surface a curve through the singular point
    // counts, whatever its direction.
    if (!cone) return true;
    const platform::Vec3 d = curve.eval(t).d1;
    const double dd = d.dot(d);
    // A vanishing derivative has no direction, and dividing by its length would give NaN.
    if (dd == 0.0) return false;
    return std::fabs((d / std::sqrt(dd)).dot(cone->frame.z())) > 0.5 * std::cos(cone->half_angle);
}

}  // namespace

// Each pair is taken both ways round, one face's singular points against the pair's section curves
// and the hits between the two faces. A point that a curve runs through becomes a merge candidate;
// one that is only narrowly missed refuses the whole operation. The same vertex can come out once
// per pair, since nothing here drops repeats.
std::expected<Gathered, OpError> singular_candidates(const Paired& paired, const Meetings& meetings) {
    const std::vector<EdgeFaceHit>& hits = meetings.hits;
    Gathered out;
    for (std::size_t k = 0; k < paired.pairs.size(); ++k) {
        const auto [a, b] = paired.pair_infos(k);
        if (a.singular.empty() && b.singular.empty()) continue;
        const auto curves = meet_curves(paired.pairs[k].intersection, geom::MeetKind::Crossing);
        const double w = 0.25 * platform::larger(a.tolerance, b.tolerance);
        const std::pair<const FaceInfo&, const FaceInfo&> sides[] = {{a, b}, {b, a}};
        for (const auto& [face, other] : sides) {
            // The face's box diagonal over 2^14 = 16384, so a face 100 across counts misses up to
            // about 0.006 as close.
            const double d = std::ldexp((face.bounds.max - face.bounds.min).norm(), -14);
            // Never below w, so that a curve within w that fails the generator test still falls
            // into the close case below.
            const double m = platform::larger(w, d);
            for (const Singular& s : face.singular) {
                bool near = false, close = false;
                for (const auto& [position, c] : curves) {
                    const auto foot = c.curve.project(s.point);
                    if (!foot) continue;
                    if (foot->distance <= w && along_generator(*face.surface, c.curve, foot->t)) {
                        // Skipping the close test matters: w <= m, so a curve that runs properly
                        // through the point would otherwise refuse itself.
                        near = true;
                        continue;
                    }
                    if (foot->distance <= m) close = true;
                }
                for (std::size_t h = 0; h < hits.size(); ++h) {
                    const EdgeFaceHit& hit = hits[h];
                    if (hit.touch) continue;
                    // Only hits between these two faces count, an edge of either one on the other;
                    // hits of other pairs say nothing about this section.
                    const bool joins = (hit.face == other.face && bounds_edge(face, hit.edge)) ||
                                       (hit.face == face.face && bounds_edge(other, hit.edge));
                    if (!joins) continue;
                    const double rho = (hit.point - s.point).norm();
                    // A hit within the point's tolerance or its own radius is not a near miss.
                    // Beyond that and up to d it is; when either radius reaches d the band is
                    // empty.
                    if (platform::larger(s.tolerance, meetings.hit_radii[h]) < rho && rho <= d) close = true;
                }
                if (!near && !close) continue;
                // Asked last, once a curve or hit has come near. A singular point off the other
                // face gives neither a candidate nor an error.
                if (!NORVE_TRY(paired.on_face(other, s.point))) continue;
                // Close wins over near: one curve through the point does not excuse another curve
                // or hit that narrowly misses it.
                if (close)
                    return std::unexpected(
                        OpError::Degenerate{Reason(BooleanReason::PassesApex),
                                            {forward(face.face), forward(other.face), paired.named(s.vertex)}});
                out.emplace_back(Member{Member::SingularVertex{}}, MergeCandidate{{s.vertex}, s.point, s.tolerance});
            }
        }
    }
    return out;
}

// Finds the crossings that stand in for the touch at index `touch`, by intersecting its edge with
// the section curves of the touched face and the faces the edge bounds. An empty list is an
// ordinary answer, also given when the edge or face has no record to work from.
std::expected<std::vector<EdgeFaceHit>, OpError> resolve_touch(const Paired& paired, const Meetings& meetings,
                                                               std::size_t touch, math::Meter& meter) {
    const std::vector<EdgeFaceHit>& hits = meetings.hits;
    const std::vector<std::vector<FaceInfo>>& faces = paired.faces;
    const std::vector<FacePair>& pairs = paired.pairs;
    const EdgeFaceHit& lone = hits.at(touch);
    const topo::EdgeId e = lone.edge;
    const topo::FaceId f = lone.face;
    const auto owner = paired.edge_operands.find(e);
    if (owner == paired.edge_operands.end()) return {};
    const std::size_t eo = owner->second;
    const FaceInfo* touched = nullptr;
    std::size_t fo = 0;
    // The edge's own operand is passed over, and the first other operand holding the face supplies
    // the record.
    for (std::size_t o = 0; o < faces.size() && !touched; ++o) {
        if (o == eo) continue;
        const auto it = std::find_if(faces[o].begin(), faces[o].end(), [f](const FaceInfo& x) { return x.face == f; });
        if (it != faces[o].end()) {
            touched = &*it;
            fo = o;
        }
    }
    if (!touched) return {};
    const EdgeInfo* edge = paired.edge_record(eo, e);
    if (!edge) return {};
    const double tol = platform::larger(edge->tolerance, touched->tolerance);
    const double angular = paired.precision.angular_tolerance;
    std::vector<EdgeFaceHit> kept;
    // Everything in `kept` is already of this edge and face, so distance alone decides there.
    // Among the existing hits the edge and face must match too, and touches are ignored, or the
    // lone touch could suppress its own replacement.
    const auto duplicate = [&](const EdgeFaceHit& h) {
        const auto near = [&](const EdgeFaceHit& x) { return (x.point - h.point).norm() <= tol; };
        return std::any_of(hits.begin(), hits.end(),
                           [&](const EdgeFaceHit& x) { return x.edge == e && x.face == f && !x.touch && near(x); }) ||
               std::any_of(kept.begin(), kept.end(), near);
    };
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const auto [a, b] = pairs[k].operands;
        // A pair may list the two operands in either order; the swap below makes `own` the edge's
        // side in both cases.
        if (!((a == eo && b == fo) || (a == fo && b == eo))) continue;
        const auto [first, second] = paired.pair_infos(k);
        const FaceInfo& own = a == eo ? first : second;
        const FaceInfo& other = a == eo ? second : first;
        if (other.face != f || !bounds_edge(own, e)) continue;
        for (const auto& [position, c] : meet_curves(pairs[k].intersection, geom::MeetKind::Crossing)) {
            // For an edge that `beside_on` reports, a section curve passing within tol of the
            // middle of its range is left out. The middle is by parameter: 4 for a range of 2 to
            // 6.
            if (paired.beside_on(eo, e, own.face, f)) {
                const auto foot = c.curve.project(edge->curve->point(0.5 * edge->range.lo + 0.5 * edge->range.hi));
                if (foot && foot->distance <= tol) continue;
            }
            // One step is charged per curve that reaches the intersection, so skipped curves cost
            // nothing.
            NORVE_TRY(meter.tick());
            auto met = geom::intersect::intersect_curves(*edge->curve, c.curve, meter, tol, angular);
            if (!met) return std::unexpected(geometry_error(std::move(met).error(), forward(e), forward(f)));
            const auto* found = met->get_if<geom::CurveCurveIntersection::Hits>();
            if (!found) continue;
            // A copy that can be replaced below; from here to the end of the loop body the name
            // hides the `meetings` parameter.
            std::vector<geom::CurveCurveHit> meetings = found->hits;
            if (std::any_of(meetings.begin(), meetings.end(),
                            [](const auto& h) { return h.kind == geom::MeetKind::Tangent; })) {
                // One tangent meeting is enough to ask for the whole list again. If no conic
                // answer comes back, the first list stays and its tangent entries are dropped
                // below.
                auto conic = geom::intersect::conic_crossings(*edge->curve, c.curve, tol, angular);
                if (!conic) return std::unexpected(geometry_error(std::move(conic).error(), forward(e), forward(f)));
                if (*conic) meetings = std::move(**conic);
            }
            for (const geom::CurveCurveHit& h : meetings) {
                if (h.kind != geom::MeetKind::Crossing) continue;
                const auto on = touched->surface->project(h.point);
                if (!on) continue;
                const auto hit = NORVE_TRY(land(paired, *edge, *touched, on->uv, h.point, h.ta, false));
                if (hit && !duplicate(*hit)) kept.push_back(*hit);
            }
        }
    }
    return kept;
}

// Works in two passes: every arrival is found first and the paves are written after, so an error
// leaves `paves` untouched.
std::expected<void, OpError> pave_singular_edges(const Paired& paired, const Sections& sections,
                                                 const std::vector<VertexBuild>& vertices, Paves& paves) {
    struct Proposal {
        topo::EdgeId edge;
        double t;
        std::size_t vertex;
        double slack;
    };
    std::vector<Proposal> proposals;
    for (const SectionEdge& e : sections.edges) {
        const auto [first, second] = paired.pair_infos(sections.curves.at(e.curve).pair);
        // The pcurves follow the pair's order, so index 0 lies in the first face's (u, v) and
        // index 1 in the second's.
        const std::pair<const FaceInfo&, const geom::Curve2&> sides[] = {{first, e.pcurves[0]}, {second, e.pcurves[1]}};
        for (const auto& [face, pcurve] : sides)
            for (std::size_t end = 0; end < 2; ++end) {
                const VertexBuild& v = vertices.at(e.vertices[end]);
                for (const Singular& s : face.singular) {
                    // Only a section end whose built vertex includes the singular vertex arrives
                    // at this degenerate edge.
                    if (!holds(v.vertices, s.vertex)) continue;
                    // A degenerate edge is a single point in space, so the parameter of arrival
                    // can only be told in (u, v), from where the section's pcurve ends.
                    const auto foot = s.pcurve.project(pcurve.point(e.range[end]));
                    if (!foot) return std::unexpected(geometry_error(foot.error(), forward(face.face), forward(s.edge)));
                    const platform::Vec2 d = s.pcurve.eval(foot->t).d1;
                    const double dd = d.norm_squared();
                    // Turns the angular tolerance into a step of the edge's parameter: at speed 2
                    // the step is half the tolerance. A zero speed gives no slack instead of a
                    // division by zero.
                    const double h = dd > 0.0 ? paired.precision.angular_tolerance / std::sqrt(dd) : 0.0;
                    // Arrivals within h of either end of the range add no pave.
                    if (s.range.lo + h < foot->t && foot->t < s.range.hi - h)
                        proposals.push_back({s.edge, foot->t, e.vertices[end], h});
                }
            }
    }
    for (const Proposal& p : proposals) {
        std::vector<Pave>& list = paves[p.edge];
        // The list already holds the proposals inserted before, so two sections arriving within
        // the slack share one pave and the first one's vertex stays.
        if (std::any_of(list.begin(), list.end(), [&p](const Pave& q) { return std::fabs(q.t - p.t) <= p.slack; }))
            continue;
        // After every pave of an equal parameter, as a stable sort would put it.
        const auto at = std::upper_bound(list.begin(), list.end(), p.t,
                                         [](double t, const Pave& q) { return platform::total_less(t, q.t); });
        // Inserting at the upper bound keeps the list ascending in t, which the search for the
        // next proposal relies on.
        list.insert(at, {p.t, p.vertex});
    }
    return {};
}

}  // namespace norve::ops::boolean::pave
