// ops/blend/build/stripes.cpp
#include "ops/blend/build/stripes.h"

#include <algorithm>
#include <variant>

#include "platform/fault.h"
#include "platform/overload.h"
#include "platform/try.h"

namespace norve::ops::blend {
namespace {

// The trim arc a miter made on the blend of `slot`, when it has one there.
const std::pair<std::size_t, std::size_t>* trim_made_on(const Miter& miter, const MiterMade& made, std::uint8_t slot) {
    return miter.trim && miter.trim->slot == slot && made.trim ? &*made.trim : nullptr;
}

// The tolerance both vertices of one side's contact edge carry: the largest of what the face
// ends of the blend need on that side.
std::array<double, 2> contact_vertex_tolerances(const Blend& blend) {
    std::array<double, 2> tolerances{0.0, 0.0};
    for (const EndKind& end : blend.ends)
        if (const auto* face = std::get_if<EndKind::Face>(&end.value))
            for (std::size_t i = 0; i < 2; ++i) tolerances[i] = std::max(tolerances[i], (*face)->tolerances[i]);
    return tolerances;
}

// The vertices at the four corners of the blend face, per end and side: new ones at a face end,
// side 0 before side 1 and end 0 before end 1.
std::array<std::array<std::size_t, 2>, 2> stripe_corner_vertices(Plan& plan, const Blend& blend, const Joins& joins,
                                                          const Drafted& drafted) {
    const std::array<double, 2> tolerances = contact_vertex_tolerances(blend);
    std::array<std::array<std::size_t, 2>, 2> vertices{};
    for (std::size_t e = 0; e < 2; ++e) {
        std::array<std::size_t, 2>& at = vertices[e];
        std::visit(platform::Overload{
                       [&](const EndKind::Face& face) {
                           for (std::size_t i = 0; i < 2; ++i) at[i] = add_vertex(plan, face->points[i], tolerances[i]);
                       },
                       [&](const EndKind::Miter& m) {
                           const Miter& miter = joins.miters.at(m.miter);
                           const MiterMade& made = drafted.miters.at(m.miter);
                           const std::size_t j = miter.sides.at(m.slot);
                           const auto* trim = trim_made_on(miter, made, m.slot);
                           at[j] = made.start;
                           at[1 - j] = trim ? trim->first : made.end;
                       },
                       [&](const EndKind::Corner& c) {
                           const Corner& corner = joins.corners.at(c.corner);
                           const CornerMade& made = drafted.corners.at(c.corner);
                           for (std::size_t i = 0; i < 2; ++i) at[i] = made.vertices.at(corner.sides.at(c.slot).at(i));
                       },
                   },
                   blend.ends[e].value);
    }
    return vertices;
}

// The edges closing the blend face at a face end, from side 0 to side 1: the chain of vertices
// runs from the side-0 corner through one new vertex per crossing to the side-1 corner, each piece
// spans one link of it and is inserted into its face at the end's vertex.
std::expected<std::vector<std::size_t>, OpError> add_face_end_edges(topo::Model& model, Plan& plan, const End& end,
                                                                const std::array<std::size_t, 2>& corners,
                                                                std::vector<std::size_t>& extra_vertices) {
    if (end.pieces.size() != end.crossings.size() + 1)
        throw InternalFault("a face end has one piece more than it has crossings");
    std::vector<std::size_t> chain{corners[0]};
    for (const Crossing& crossing : end.crossings) {
        const std::size_t vertex = add_vertex(plan, crossing.point, crossing.tolerance);
        extra_vertices.push_back(vertex);
        chain.push_back(vertex);
        NORVE_TRY(add_cut(plan, crossing.trim.edge, crossing.trim.at_start, {vertex, crossing.trim.t}));
    }
    chain.push_back(corners[1]);
    for (std::size_t k = 0; k < 2; ++k)
        NORVE_TRY(add_cut(plan, end.trims[k].edge, end.trims[k].at_start, {corners[k], end.trims[k].t}));
    std::vector<std::size_t> edges;
    for (std::size_t j = 0; j < end.pieces.size(); ++j) {
        const Piece& piece = end.pieces[j];
        const topo::CurveId curve = model.add_curve(piece.curve);
        const std::size_t from = piece.forward ? chain[j] : chain[j + 1];
        const std::size_t to = piece.forward ? chain[j + 1] : chain[j];
        const std::size_t edge = NORVE_TRY(add_edge(plan, curve, piece.range, from, to, piece.tolerance));
        edges.push_back(edge);
        const topo::Curve2Id on_face = model.add_curve2(piece.on_face);
        Insertion insertion{topo::EdgeKey::Spec{edge}, on_face,
                            j == 0 ? end.trims[0].edge : end.crossings[j - 1].trim.edge, piece.forward, false, {}};
        if (!end.staying.empty()) {
            insertion.bridge = true;
            insertion.bridge_edges = {end.trims[0].edge, end.trims[1].edge};
        }
        insert(plan, piece.face, end.vertex, insertion);
    }
    return edges;
}

// The edges closing the blend face at a miter: the miter's section edge, with the trim arc's edge
// after it on the wider blend whose shared side is 0, before it when that side is 1.
std::vector<std::size_t> stripe_miter_edges(const Joins& joins, const Drafted& drafted, const EndKind::Miter& m) {
    const Miter& miter = joins.miters.at(m.miter);
    const MiterMade& made = drafted.miters.at(m.miter);
    const auto* trim = trim_made_on(miter, made, m.slot);
    if (!trim) return {made.edge};
    if (miter.sides.at(m.slot) == 0) return {made.edge, trim->second};
    return {trim->second, made.edge};
}

// One blend's entries, in the order that fixes the ids of the built body.
std::expected<StripeMade, OpError> add_one_stripe(topo::Model& model, Plan& plan, const Blend& blend, const Joins& joins,
                                              const Drafted& drafted) {
    StripeMade made;
    made.corner_vertices = stripe_corner_vertices(plan, blend, joins, drafted);
    for (std::size_t i = 0; i < 2; ++i) {
        const Contact& contact = blend.contacts[i];
        const topo::CurveId curve = model.add_curve(contact.curve);
        made.contacts[i] = NORVE_TRY(add_edge(plan, curve, contact.range, made.corner_vertices[0][i],
                                              made.corner_vertices[1][i], contact.tolerance));
    }
    for (std::size_t e = 0; e < 2; ++e) {
        const EndKind::Variant& end = blend.ends[e].value;
        if (const auto* face = std::get_if<EndKind::Face>(&end)) {
            made.end_edges[e] =
                NORVE_TRY(add_face_end_edges(model, plan, face->get(), made.corner_vertices[e], made.extra_vertices));
        } else if (const auto* miter = std::get_if<EndKind::Miter>(&end)) {
            made.end_edges[e] = stripe_miter_edges(joins, drafted, *miter);
        } else {
            const auto& corner = std::get<EndKind::Corner>(end);
            made.end_edges[e] = {drafted.corners.at(corner.corner).edges.at(corner.slot)};
        }
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const Contact& contact = blend.contacts[i];
        const topo::Curve2Id on_face = model.add_curve2(contact.on_face);
        plan.edits[contact.face].replaced.insert_or_assign(blend.stripe.edge,
                                                           Replacement{topo::EdgeKey::Spec{made.contacts[i]}, on_face});
    }
    made.face = 0;
    return made;
}

}  // namespace

std::expected<std::vector<StripeMade>, OpError> add_stripes(topo::Model& model, Plan& plan,
                                                            const std::vector<Blend>& blends, const Joins& joins,
                                                            const Drafted& drafted) {
    std::vector<StripeMade> made;
    made.reserve(blends.size());
    for (const Blend& blend : blends) made.push_back(NORVE_TRY(add_one_stripe(model, plan, blend, joins, drafted)));
    return made;
}

}  // namespace norve::ops::blend
