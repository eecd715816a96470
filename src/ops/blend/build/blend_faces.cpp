// ops/blend/build/blend_faces.cpp
#include "ops/blend/build/blend_faces.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/fault.h"
#include "platform/overload.h"
#include "platform/try.h"

namespace norve::ops::blend {

namespace {

using topo::Orientation;

// One arc closing a blend face at an end: its curve on the blend surface and whether it runs
// from side 0 towards side 1.
struct EndArc {
    // Not owned: the end and the joins must outlive the list of arcs.
    const geom::Curve2* curve = nullptr;
    // Filled from a different flag for each kind of end, so that end_uses can treat all three
    // alike.
    bool from_side_0 = false;
};

// The arcs of an end in the order the end gives them, borrowed from the end or the joins.
std::vector<EndArc> end_arcs(const EndKind& end, const Joins& joins) {
    std::vector<EndArc> arcs;
    std::visit(platform::Overload{
                   [&](const EndKind::Face& face) {
                       arcs.reserve(face->pieces.size());
                       for (const Piece& piece : face->pieces) arcs.push_back({&piece.on_blend, piece.forward});
                   },
                   [&](const EndKind::Miter& at) {
                       // An index past the joins is thrown as an internal fault, whereas the arc
                       // count mismatch in end_uses is returned as an error.
                       if (at.miter >= joins.miters.size()) throw InternalFault("a blend's miter end is past the joins' miters");
                       for (const MiterArc& arc : joins.miters[at.miter].arcs(at.slot))
                           arcs.push_back({&arc.curve.get(), arc.sense});
                   },
                   [&](const EndKind::Corner& at) {
                       // A corner end contributes exactly one arc, picked by its slot, 0 to 2.
                       if (at.corner >= joins.corners.size() || at.slot > 2)
                           throw InternalFault("a blend's corner end is past the joins' corners or their slots");
                       const CornerArc& arc = joins.corners[at.corner].arcs[at.slot];
                       arcs.push_back({&arc.on_blend, arc.from_first});
                   },
               },
               end.value);
    return arcs;
}

// The uses of one end's made edges along the face's loop: end 0 from side 0 to side 1, end 1
// back from side 1 to side 0.
std::expected<edit::StoredLoop, OpError> end_uses(topo::Model& model, const EndKind& end,
                                                  const std::vector<std::size_t>& edges, const Joins& joins,
                                                  bool second) {
    // Arc k belongs to edge k, so the counts must agree before the two lists are walked together.
    const std::vector<EndArc> arcs = end_arcs(end, joins);
    if (arcs.size() != edges.size()) return std::unexpected(OpError::not_found("an edge per arc of the blend's end"));
    edit::StoredLoop uses;
    uses.reserve(arcs.size());
    for (std::size_t k = 0; k < arcs.size(); ++k) {
        // End 0 is walked from side 0, so an arc running from side 0 is used forward there and
        // reversed at end 1. An arc running from side 1 is the other way round in both cases.
        const bool reversed = arcs[k].from_side_0 == second;
        uses.push_back({topo::EdgeKey::Spec{edges[k]}, model.add_curve2(*arcs[k].curve),
                        reversed ? Orientation::Reversed : Orientation::Forward});
    }
    // The test above turns each arc; this turns their sequence. At end 1, arcs a, b, c from side 0
    // to side 1 become c, b, a, each reversed, and without both the loop would not connect.
    if (second) std::reverse(uses.begin(), uses.end());
    return uses;
}

}  // namespace

// Adds one face with a single loop for each blend. Each record must already hold its contact and
// end edges; this fills in only its face.
std::expected<void, OpError> add_blend_faces(topo::Model& model, const BlendCtx& ctx, Plan& plan,
                                             std::span<const Blend> blends, const Joins& joins,
                                             std::span<StripeMade> made) {
    if (blends.size() != made.size()) return std::unexpected(OpError::not_found("a made stripe per blend"));
    for (std::size_t i = 0; i < blends.size(); ++i) {
        const Blend& blend = blends[i];
        StripeMade& record = made[i];
        const topo::SurfaceId surface = model.add_surface(blend.stripe.surface);
        // The loop crosses end 0 to side 1, follows contact 1 forward, crosses end 1 back to side
        // 0 and returns along contact 0 reversed. The order of the appends below is therefore the
        // loop's own order.
        edit::StoredLoop loop = NORVE_TRY(end_uses(model, blend.ends[0], record.end_edges[0], joins, false));
        const edit::StoredLoop back = NORVE_TRY(end_uses(model, blend.ends[1], record.end_edges[1], joins, true));
        // The two extra places are for the contact edges.
        loop.reserve(loop.size() + back.size() + 2);
        loop.push_back({topo::EdgeKey::Spec{record.contacts[1]}, model.add_curve2(blend.contacts[1].on_blend),
                        Orientation::Forward});
        loop.insert(loop.end(), back.begin(), back.end());
        loop.push_back({topo::EdgeKey::Spec{record.contacts[0]}, model.add_curve2(blend.contacts[0].on_blend),
                        Orientation::Reversed});

        // Read before the face is appended, so it is the index the face will have in the added
        // list.
        record.face = plan.rewrite.added.size();
        // The new face joins the shell of the face at contact 0; contact 1's face is not
        // consulted.
        auto shell = ctx.view.shell_of.find(blend.contacts[0].face);
        if (shell == ctx.view.shell_of.end()) throw InternalFault("a blend's contact face is in no shell of the view");
        // A stripe that is not convex uses its surface with the opposite orientation.
        edit::AddedFace face{{}, shell->second, surface, blend.stripe.tolerance,
                             blend.stripe.convex ? Orientation::Forward : Orientation::Reversed};
        face.loops.push_back(std::move(loop));
        plan.rewrite.added.push_back(std::move(face));
    }
    return {};
}

}  // namespace norve::ops::blend
