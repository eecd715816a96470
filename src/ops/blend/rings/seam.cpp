// ops/blend/rings/seam.cpp
#include "ops/blend/rings/seam.h"

#include <cmath>
#include <utility>
#include <vector>

#include "geom/pcurve/pcurve.h"
#include "math/periodic.h"
#include "ops/blend/stripe.h"
#include "platform/try.h"
#include "topo/held.h"

namespace norve::ops::blend {

using platform::Vec3;
using topo::EdgeId;
using topo::FaceId;

namespace {

OpError seam_not_covered(const RingEdge& e) {
    return OpError::Degenerate{BlendReason::CornerNotCovered, {forward(e.edge), forward(e.start)}};
}

// The cut of the other edge `s` at V where the contact circle on its face starts; `taken` marks
// the faces that gave a seam edge already.
std::expected<SeamCut, OpError> seam_cut(const BlendCtx& ctx, const RingEdge& e,
                                         const std::array<RingContact, 2>& contacts, EdgeId s,
                                         std::array<bool, 2>& taken, double& tolerance) {
    // The contact's start point is projected onto the curve of `s`, and the parameter found there
    // is brought into the edge's range. The part from there to the far vertex must have positive
    // length.
    auto found = ctx.view.uses.find(s);
    if (found == ctx.view.uses.end()) return std::unexpected(OpError::not_found("the seam's uses"));
    const std::vector<edit::UseAt>& uses = found->second;
    // A seam edge is used twice by one and the same face. An edge shared by two different faces,
    // or used once, does not fit a seam at V.
    if (uses.size() != 2 || uses[0].face != uses[1].face) return std::unexpected(seam_not_covered(e));
    const FaceId g = uses[0].face;
    std::optional<std::size_t> side;
    // Only a face flagged in `revolution` can claim a seam edge, so an edge lying twice on the
    // other face is refused as not covered.
    if (e.revolution[0] && e.faces.faces[0] == g) side = 0;
    else if (e.revolution[1] && e.faces.faces[1] == g) side = 1;
    // With the count checked in `seam_end`, refusing a second edge on the same face leaves exactly
    // one cut per curved face.
    if (!side || taken[*side]) return std::unexpected(seam_not_covered(e));
    taken[*side] = true;
    const topo::record::Edge* record = NORVE_TRY(ctx.model.edge(s));
    const topo::CurveId* curve_id = record->geometry.curve();
    if (!curve_id) return std::unexpected(seam_not_covered(e));
    const topo::Held<geom::Curve> curve = NORVE_TRY(ctx.model.curve(*curve_id));
    // Contacts may be ordered differently from E's faces, so `k` is looked up by face and not
    // taken from `side`.
    const std::uint8_t k = contacts[0].face == g ? 0 : 1;
    const Vec3 p = contacts[k].points[0];
    const geom::CurveProjection foot = NORVE_TRY(curve->project(p));
    if (foot.distance > max_tolerance({record->tolerance, e.faces.tolerance}))
        return std::unexpected(OpError::not_found("the curved face's seam through the contact's vertex"));
    const math::Interval& range = record->geometry.range();
    double t = foot.t;
    // A periodic curve's parameter is taken at its first turn from the range's start, so only its
    // end bounds it: a turn that rounds a hair below the start is not refused.
    const std::optional<double> period = curve_period(*curve);
    // Lifts t to the first turn at or above the range's start: with period 10, start 12 and t = 3,
    // ceil(0.9) = 1 gives 13.
    if (period) t += std::ceil((range.lo() - t) / *period) * *period;
    // The negated comparisons also refuse a NaN parameter.
    if (!(t <= range.hi()) || (!period && !(t >= range.lo())))
        return std::unexpected(OpError::Degenerate{BlendReason::LeavesFace, {forward(e.edge), forward(g)}});
    const bool at_start = record->start == e.start;
    const topo::record::Vertex* far = NORVE_TRY(ctx.model.vertex(at_start ? record->end : record->start));
    // Length in parameter left between the cut and the far vertex: on a range of 0 to 10 with t =
    // 2, it is 8 if the edge starts at V and 2 if it ends there.
    const double remaining = at_start ? range.hi() - t : t - range.lo();
    if (!(remaining > 0.0) || !((p - far->point).norm() > far->tolerance))
        return std::unexpected(OpError::Degenerate{BlendReason::LeavesFace, {forward(e.edge), forward(s)}});
    // `tolerance` refers to the seam's own, so it grows to the loosest seam edge cut so far.
    tolerance = max_tolerance({tolerance, record->tolerance});
    return SeamCut{s, t, at_start, k};
}

}  // namespace

std::expected<RingSeam, OpError> seam_end(const BlendCtx& ctx, math::Meter& meter, const RingEdge& e,
                                          const Blended& blended, const std::array<RingContact, 2>& contacts) {
    auto at_vertex = ctx.view.edges_at.find(e.start);
    if (at_vertex == ctx.view.edges_at.end())
        return std::unexpected(OpError::not_found("the closed edge's vertex's edges"));
    std::vector<EdgeId> others;
    for (EdgeId edge : at_vertex->second)
        if (edge != e.edge) others.push_back(edge);
    // A face that is not curved has no seam edge to cut, so one curved face asks for one other
    // edge at V, and two ask for two.
    const std::size_t curved = (e.revolution[0] ? 1u : 0u) + (e.revolution[1] ? 1u : 0u);
    if (others.size() != curved) return std::unexpected(seam_not_covered(e));
    auto [curve, range] =
        NORVE_TRY(blended.section(e.radial, {contacts[0].points[0], contacts[1].points[0]}, ctx.default_tolerance));
    // The pcurve is computed while `curve` is still whole; it is moved into the seam below.
    const geom::Curve2 pcurve = NORVE_TRY(geom::pcurve_on(curve, range[0], range[1], blended.surface,
                                                          {e.faces.tolerance, ctx.angular_tolerance}, meter));
    const geom::SurfacePeriod period = blended.surface.period();
    const double lo = blended.v_range[0];
    // One pcurve is placed twice, a full turn apart in u, with the section's low end at the band's
    // low v, so both sides of the seam share one curve and one parameter range.
    std::array<geom::Curve2, 2> on_blend{NORVE_TRY(placed_uv(pcurve, {0.0, lo}, range[0], period)),
                                         NORVE_TRY(placed_uv(pcurve, {math::kTwoPi, lo}, range[0], period))};
    RingSeam seam{std::move(curve), std::move(on_blend), {}, range, e.faces.tolerance};
    std::array<bool, 2> taken{};
    for (EdgeId s : others)
        seam.cuts.push_back(NORVE_TRY(seam_cut(ctx, e, contacts, s, taken, seam.tolerance)));
    return seam;
}

}  // namespace norve::ops::blend
