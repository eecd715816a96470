// ops/boolean/pave/meetings/section_points.cpp: the section crossings and the triple points.
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "geom/intersect/curve_surface.h"
#include "geom/intersect/curves/intersect_curves.h"
#include "math/boxes/aabb.h"
#include "math/boxes/aabb_pairs.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/geometry_error.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::ops::boolean::pave {

namespace {

// Crossing meet curves of a section with their positions in its full list, borrowed from it.
using Listed = std::vector<std::pair<std::size_t, const geom::MeetCurve*>>;

// Gives each Crossing curve with its index in the full section list, because the records made from
// it name curves by that index: kinds Crossing, Tangent, Crossing give positions 0 and 2, not 0
// and 1. The pointers refer into `intersection`, which must outlive the list and stay unchanged.
// An intersection that holds no curve list gives an empty result.
Listed crossing_curves(const geom::SurfaceIntersection& intersection) {
    Listed out;
    const auto* section = intersection.get_if<geom::SurfaceIntersection::Curves>();
    if (!section) return out;
    for (std::size_t k = 0; k < section->curves.size(); ++k)
        if (section->curves[k].kind == geom::MeetKind::Crossing) out.emplace_back(k, &section->curves[k]);
    return out;
}

// A record found, with its radius.
template <class Record>
void add_found(Found<Record>& found, Record record, double radius) {
    // Both lists grow together here, so index i of one always belongs to index i of the other; the
    // sorts at the end of each search rely on that pairing.
    found.records.push_back(std::move(record));
    found.radii.push_back(radius);
}

bool is_nurbs(const geom::Curve& curve) { return curve.kind() == geom::CurveKind::Nurbs; }

// A branch end of a traced section: a line or a NURBS curve without a period has two.
bool has_ends(const geom::Curve& curve) {
    // Circles, ellipses and NURBS curves with a period fall through to false: they close on
    // themselves, so neither end of their domain is a branch end.
    if (curve.kind() == geom::CurveKind::Line) return true;
    const auto* nurbs = std::get_if<geom::nurbs::NurbsCurve>(&curve);
    return nurbs && !nurbs->period();
}

// Whether the point lies on both faces.
std::expected<bool, OpError> on_both(const Operands& operands, const FaceInfo& a, const FaceInfo& b,
                                     platform::Vec3 point) {
    // The second face is queried only when the point is on the first. A failed query leaves as an
    // error and is not read as "not on the face".
    if (!NORVE_TRY(operands.on_face(a, point))) return false;
    return NORVE_TRY(operands.on_face(b, point)).has_value();
}

// Every two crossing section curves of pair `k` met with each other, the meetings on both faces
// kept.
std::expected<void, OpError> cross_curves(const Paired& paired, std::size_t k, const Listed& curves, double tolerance,
                                          Found<SectionCrossing>& found, math::Meter& meter) {
    const auto [a, b] = paired.pair_infos(k);
    for (std::size_t i = 0; i < curves.size(); ++i)
        for (std::size_t j = i + 1; j < curves.size(); ++j) {
            const geom::Curve& ci = curves[i].second->curve;
            const geom::Curve& cj = curves[j].second->curve;
            // One step is charged for each curve pair before its intersection is computed: three
            // crossing curves cost three steps, four cost six.
            NORVE_TRY(meter.tick());
            auto met = geom::intersect::intersect_curves(ci, cj, meter, tolerance,
                                                         paired.precision.angular_tolerance);
            // The curves of a section have no topological name, so the error names the two faces
            // whose surfaces produced them.
            if (!met) return std::unexpected(geometry_error(std::move(met).error(), forward(a.face), forward(b.face)));
            const auto* meetings = met->get_if<geom::CurveCurveIntersection::Hits>();
            // A result other than separate hits stops the whole search with an error; there is no
            // point to record for curves that run together.
            if (!meetings) return std::unexpected(OpError::not_found("two section curves of one pair coinciding"));
            for (const geom::CurveCurveHit& h : meetings->hits) {
                // This comes before the wrap and the sort because `wrapped` passes a parameter
                // that is not finite through unchanged, and it would otherwise reach the record.
                NORVE_TRY(check_finite({h.ta, h.tb}, h.point, ci.kind(), forward(a.face), forward(b.face)));
                if (!NORVE_TRY(on_both(paired, a, b, h.point))) continue;
                // Since i < j, the lower curve position comes first, with its parameter in the
                // same slot. Wrapping gives a point on a closed curve one parameter: on a circle
                // whose domain starts at 0, -π/2 is stored as 3π/2. Tangent meetings are kept too,
                // marked by the last field.
                add_found(found,
                          SectionCrossing{std::nullopt, k, {curves[i].first, curves[j].first},
                                          {wrapped(ci, h.ta), wrapped(cj, h.tb)}, h.point,
                                          h.kind == geom::MeetKind::Tangent},
                          tolerance);
            }
        }
    return {};
}

// The branches of pair `k`'s traced section that end at each of its singular points on both
// faces, the first end paired with every later one.
std::expected<void, OpError> branch_ends(const Paired& paired, std::size_t k, const Listed& curves, double tolerance,
                                         Found<SectionCrossing>& found) {
    const auto [a, b] = paired.pair_infos(k);
    const auto* section = paired.pairs[k].intersection.get_if<geom::SurfaceIntersection::Curves>();
    if (!section) return {};
    for (const geom::MeetPoint& singular : section->points) {
        // Only singular points of kind Crossing join branches; the others are passed over before
        // any face query is made.
        if (singular.kind != geom::MeetKind::Crossing) continue;
        if (!NORVE_TRY(on_both(paired, a, b, singular.point))) continue;
        std::vector<std::pair<std::size_t, double>> ends;
        for (const auto& [position, meet] : curves) {
            // Both domain ends are tested separately, so a branch that leaves a singular point and
            // returns to it is listed twice with the same position, once for each parameter.
            if (!has_ends(meet->curve)) continue;
            const geom::ParamRange domain = meet->curve.domain();
            for (const double t : {domain.lo, domain.hi})
                if ((meet->curve.point(t) - singular.point).norm() <= tolerance) ends.emplace_back(position, t);
        }
        if (ends.empty())
            return std::unexpected(OpError::not_found("a singular point of a traced section that no branch ends at"));
        // The first end serves as the hub that links all the others: four ends give the three
        // records (0,1), (0,2) and (0,3), all at the same point. A single end gives no record.
        for (std::size_t e = 1; e < ends.size(); ++e) {
            const bool in_order = ends[0].first <= ends[e].first;
            // The lower curve position goes first, each position keeping its own parameter. The
            // reference binding keeps the temporary pair alive for the rest of the loop body.
            const auto& [lo, hi] = in_order ? std::pair{ends[0], ends[e]} : std::pair{ends[e], ends[0]};
            add_found(found,
                      SectionCrossing{std::nullopt, k, {lo.first, hi.first}, {lo.second, hi.second}, singular.point,
                                      false},
                      tolerance);
        }
    }
    return {};
}

}  // namespace

std::expected<Found<SectionCrossing>, OpError> find_section_crossings(const Paired& paired, math::Meter& meter) {
    Found<SectionCrossing> found;
    for (std::size_t k = 0; k < paired.pairs.size(); ++k) {
        const Listed curves = crossing_curves(paired.pairs[k].intersection);
        if (curves.empty()) continue;
        const auto [a, b] = paired.pair_infos(k);
        // The larger tolerance of the two faces serves both as the distance for finding meetings
        // and as the merge radius stored with each record.
        const double tolerance = platform::larger(a.tolerance, b.tolerance);
        // One NURBS curve among the crossing curves is enough to treat the whole section as
        // traced. Its meetings are then read from the section's singular points, and no curve is
        // intersected with another, so no steps are charged.
        const bool traced = std::any_of(curves.begin(), curves.end(), [](const auto& c) { return is_nurbs(c.second->curve); });
        if (traced) {
            NORVE_TRY(branch_ends(paired, k, curves, tolerance, found));
        } else {
            NORVE_TRY(cross_curves(paired, k, curves, tolerance, found, meter));
        }
    }
    sort_section_crossings(found.records, found.radii);
    return found;
}

// Runs the search below with a meter of its own, so no caller's meter is polled.
std::vector<std::vector<const FaceInfo*>> third_faces(std::span<const std::vector<FaceInfo>> faces,
                                                      std::span<const OperandPair> operands,
                                                      std::span<const std::array<std::size_t, 2>> positions) {
    math::Meter unpolled;
    return *third_faces(faces, operands, positions, unpolled);
}

// The result has one list per entry of `operands`, empty for a pair that is passed over. Its
// pointers refer into `faces`, which must outlive it.
std::expected<std::vector<std::vector<const FaceInfo*>>, OpError> third_faces(
    std::span<const std::vector<FaceInfo>> faces, std::span<const OperandPair> operands,
    std::span<const std::array<std::size_t, 2>> positions, math::Meter& meter) {
    // Every face numbered end to end, operand by operand in record order, with the faces of later
    // operands whose boxes meet its own, ascending (the sweep gives them by operand, then face
    // on each side, and passes over one operand's own pairs): a pair's third faces are those
    // meeting its first face that belong to an operand after its second and meet its second
    // face's box, in that order.
    std::vector<std::size_t> first_face(faces.size() + 1, 0);
    std::vector<std::vector<math::Aabb>> boxes(faces.size());
    std::vector<const FaceInfo*> flat;
    for (std::size_t o = 0; o < faces.size(); ++o) {
        // With 2, 3 and 4 faces in three operands the starts are 0, 2 and 5, so face 1 of operand
        // 2 has number 6.
        first_face[o] = flat.size();
        boxes[o].reserve(faces[o].size());
        for (const FaceInfo& f : faces[o]) boxes[o].push_back(f.bounds), flat.push_back(&f);
    }
    first_face[faces.size()] = flat.size();
    std::vector<std::vector<std::size_t>> meeting(flat.size());
    // Fewer than three operands leave no third face, so the sweep is skipped. The same boxes stand
    // on both sides, and a < b files each meeting under the earlier operand only.
    if (faces.size() > 2)
        for (const auto& [a, i, b, j] : NORVE_TRY(math::intersecting_pairs_across_groups(boxes, boxes, meter)))
            if (a < b) meeting[first_face[a] + i].push_back(first_face[b] + j);

    std::vector<std::vector<const FaceInfo*>> out(operands.size());
    for (std::size_t k = 0; k < operands.size(); ++k) {
        // The poll comes at every 4096th pair, starting with the first: 10000 pairs poll at 0,
        // 4096 and 8192.
        if (k % 4096 == 0) NORVE_TRY(meter.poll());
        const auto [first, second] = operands[k];
        // A pair naming no face is left to `pair_infos` to refuse.
        if (second + 1 >= faces.size() || k >= positions.size() || first >= faces.size() ||
            positions[k][0] >= faces[first].size() || positions[k][1] >= faces[second].size())
            continue;
        // Numbers below the start of operand second + 1 are dropped next: with starts 0, 2 and 5,
        // a pair of operands 0 and 1 keeps numbers from 5 up. Box overlap only narrows the
        // candidates; the exact face tests come later.
        const FaceInfo& b = faces[second][positions[k][1]];
        for (const std::size_t q : meeting[first_face[first] + positions[k][0]])
            if (q >= first_face[second + 1] && flat[q]->bounds.intersects(b.bounds)) out[k].push_back(flat[q]);
    }
    return out;
}

std::expected<Found<TriplePoint>, OpError> find_triple_points(const Paired& paired, math::Meter& meter) {
    const std::vector<FacePair>& pairs = paired.pairs;
    std::vector<OperandPair> operands;
    for (const FacePair& pair : pairs) operands.push_back(pair.operands);
    // Thousands of operands list their third faces for seconds: under the poll (uncharged).
    const std::vector<std::vector<const FaceInfo*>> third =
        NORVE_TRY(third_faces(paired.faces, operands, paired.pair_faces, meter));
    Found<TriplePoint> found;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const std::size_t second = pairs[k].operands[1];
        // A pair whose second operand is the last has no later faces. With three operands, a point
        // shared by faces of all three is therefore sought from the pair in operands 0 and 1, not
        // again from the pairs that include operand 2.
        if (second + 1 >= paired.faces.size()) continue;
        const auto [a, b] = paired.pair_infos(k);
        const std::vector<const FaceInfo*>& thirds = third[k];
        if (thirds.empty()) continue;
        for (const auto& [position, meet] : crossing_curves(pairs[k].intersection))
            for (const FaceInfo* s : thirds) {
                NORVE_TRY(meter.tick());
                // All three faces take part, so the largest of their tolerances governs both the
                // intersection and the merge radius.
                const double tolerance = platform::larger(platform::larger(a.tolerance, b.tolerance), s->tolerance);
                auto met = geom::intersect::intersect_curve_surface(meet->curve, *s->surface, meter, tolerance,
                                                                    paired.precision.angular_tolerance);
                if (!met) return std::unexpected(geometry_error(std::move(met).error(), forward(a.face), forward(s->face)));
                const auto* meetings = met->get_if<geom::CurveSurfaceIntersection::Hits>();
                // A curve that does not meet the surface in separate hits gives no triple point
                // and is passed over, whereas coinciding section curves are an error in
                // `cross_curves`.
                if (!meetings) continue;
                for (const geom::CurveSurfaceHit& h : meetings->hits) {
                    // Tangent touches are dropped here, unlike in the section crossings, which
                    // keep them with a mark.
                    if (h.kind != geom::MeetKind::Crossing) continue;
                    NORVE_TRY(check_finite({h.t}, h.point, meet->curve.kind(), forward(a.face), forward(s->face)));
                    // The intersection was taken with the surface of the third face, not with its
                    // bounded part, so the point must still be shown to lie on all three faces.
                    if (!NORVE_TRY(on_both(paired, a, b, h.point)) || !NORVE_TRY(paired.on_face(*s, h.point))) continue;
                    add_found(found,
                              TriplePoint{std::nullopt, k, position, s->face, wrapped(meet->curve, h.t), h.point},
                              tolerance);
                }
            }
    }
    sort_triple_points(found.records, found.radii);
    return found;
}

}  // namespace norve::ops::boolean::pave
