// ops/boolean/pave/sections/contacts.cpp: where two faces touch along a tangent meet curve.
#include <algorithm>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/sections/sections.h"
#include "platform/ieee.h"

namespace norve::ops::boolean::pave {

namespace {

// The pieces of the curve between consecutive cut parameters (sorted), a closed curve's also
// from the last round to the first, or once round from the start of its domain without cuts.
std::vector<std::pair<double, double>> pieces_of(const geom::Curve& curve, std::span<const double> cuts) {
    std::vector<std::pair<double, double>> out;
    // Written as k + 1 < size so that an empty list of cuts does not underflow.
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) out.emplace_back(cuts[k], cuts[k + 1]);
    const double period = check::curve_period(curve);
    // On an open curve the stretches before the first cut and after the last are left out, so
    // fewer than two cuts give no piece.
    if (period == 0.0) return out;
    if (cuts.empty()) {
        const double d0 = curve.domain().lo;
        out.emplace_back(d0, closing_end(d0, d0, period));
    } else {
        // Cuts 1, 3, 5 give (1, 3), (3, 5) and a closing piece from 5 round to 1; a single cut
        // gives one full turn from itself.
        out.emplace_back(cuts.back(), closing_end(cuts.back(), cuts.front(), period));
    }
    return out;
}

}  // namespace

// Cuts each tangent curve where boundary edges of either face hit the other, then keeps the pieces
// whose middle lies on both faces. Contacts come out in pair, curve and piece order.
std::vector<Contact> find_contacts(const Paired& paired, const Meetings& meetings) {
    const std::vector<EdgeFaceHit>& hits = meetings.hits;
    std::vector<Contact> contacts;
    for (std::size_t p = 0; p < paired.pairs.size(); ++p) {
        const auto [a, b] = paired.pair_infos(p);
        const auto [oa, ob] = paired.pairs[p].operands;
        const auto* section = paired.pairs[p].intersection.get_if<geom::SurfaceIntersection::Curves>();
        if (!section) continue;
        for (std::size_t index = 0; index < section->curves.size(); ++index) {
            if (section->curves[index].kind != geom::MeetKind::Tangent) continue;
            const geom::Curve& curve = section->curves[index].curve;
            std::vector<double> cuts;
            for (std::size_t h = 0; h < hits.size(); ++h) {
                const EdgeFaceHit& hit = hits[h];
                // Only an edge of one face hitting the other face of this pair can cut the curve.
                const bool joins = (hit.face == b.face && bounds_edge(a, hit.edge)) ||
                                   (hit.face == a.face && bounds_edge(b, hit.edge));
                if (!joins) continue;
                const auto foot = curve.project(hit.point);
                // hit_radii runs parallel to hits. The foot is wrapped so that cuts on a closed
                // curve sort within one turn.
                if (foot && foot->distance <= meetings.hit_radii[h]) cuts.push_back(wrapped(curve, foot->t));
            }
            std::stable_sort(cuts.begin(), cuts.end(), platform::total_less);
            for (const auto& [t0, t1] : pieces_of(curve, cuts)) {
                // Coinciding cuts, as 1, 1, 3, leave an empty piece (1, 1) that is dropped here;
                // the negated test also drops NaN ends.
                if (!(t1 >= t0 && t1 - t0 > 0.0)) continue;
                // One point decides for the whole piece.
                const platform::Vec3 m = curve.point(0.5 * t0 + 0.5 * t1);
                const auto on_a = paired.interior_or_seam(oa, a, m);
                if (!on_a) continue;
                const auto on_b = paired.interior_or_seam(ob, b, m);
                if (!on_b) continue;
                contacts.push_back({{*on_a, *on_b}, {t0, t1}, p, index, m});
            }
        }
    }
    return contacts;
}

}  // namespace norve::ops::boolean::pave
