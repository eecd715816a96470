// ops/blend/build/rings.cpp
#include "ops/blend/build/rings.h"

#include <array>
#include <cstddef>
#include <utility>
#include <variant>

#include "platform/fault.h"
#include "platform/try.h"

namespace norve::ops::blend {

namespace {

// The junction at the ring's end vertex, with the ring's slot in it.
struct JunctionAt {
    std::size_t index = 0;  // in the joins' miters and their made records
    std::size_t slot = 0;   // 0 when the junction's first edge is the ring's
};

std::expected<JunctionAt, OpError> junction_at(const Joins& joins, std::size_t made, topo::VertexId vertex,
                                               topo::EdgeId edge) {
    auto found = joins.miter_at.find(vertex);
    if (found == joins.miter_at.end() || found->second >= joins.miters.size() || found->second >= made)
        return std::unexpected(OpError::not_found("a junction at the ring's end"));
    return JunctionAt{found->second, joins.miters[found->second].edges[0] == edge ? 0u : 1u};
}

// The two vertices of a closed ring, listed [a, b, a, b].
std::array<std::size_t, 4> seam_vertices(Plan& plan, const Ring& ring, const RingSeam& seam) {
    const std::size_t a = add_vertex(plan, ring.contacts[0].points[0], seam.tolerance);
    const std::size_t b = add_vertex(plan, ring.contacts[1].points[0], seam.tolerance);
    return {a, b, a, b};
}

// An arc ring's vertices, end 0's two then end 1's, new at an arc end and a junction's own else.
std::expected<std::array<std::size_t, 4>, OpError> arc_vertices(Plan& plan, const Ring& ring,
                                                                const std::array<RingEnd, 2>& ends, const Joins& joins,
                                                                std::span<const MiterMade> miters) {
    std::array<std::size_t, 4> vertices{};
    for (std::size_t e = 0; e < 2; ++e) {
        if (const auto* junction = std::get_if<RingEnd::Junction>(&ends[e].value)) {
            const JunctionAt at = NORVE_TRY(junction_at(joins, miters.size(), junction->vertex, ring.edge));
            const std::size_t s = joins.miters[at.index].sides[at.slot];
            vertices[2 * e + s] = miters[at.index].start;
            vertices[2 * e + 1 - s] = miters[at.index].end;
            continue;
        }
        const ArcEnd& arc = *std::get<RingEnd::Face>(ends[e].value);
        for (std::size_t k = 0; k < 2; ++k)
            vertices[2 * e + k] = add_vertex(plan, ring.contacts[k].points[e], arc.tolerances[k]);
    }
    return vertices;
}

// The end edge of an arc end across its face, with the side edges' cuts and its insertion there.
std::expected<std::size_t, OpError> arc_end_edge(topo::Model& model, Plan& plan, const ArcEnd& arc,
                                                 std::size_t side0, std::size_t side1) {
    const topo::CurveId curve = model.add_curve(arc.curve);
    const std::size_t edge = NORVE_TRY(
        add_edge(plan, curve, arc.range, arc.forward ? side0 : side1, arc.forward ? side1 : side0, arc.tolerance));
    NORVE_TRY(add_cut(plan, arc.trims[0].edge, arc.trims[0].at_start, Cut{side0, arc.trims[0].t}));
    NORVE_TRY(add_cut(plan, arc.trims[1].edge, arc.trims[1].at_start, Cut{side1, arc.trims[1].t}));
    const topo::Curve2Id pcurve = model.add_curve2(arc.on_face);
    // A later insertion at the same vertex of the face replaces the earlier.
    insert(plan, arc.face, arc.vertex,
           Insertion{topo::EdgeKey::Spec{edge}, pcurve, arc.trims[0].edge, arc.forward, false, {}});
    return edge;
}

std::expected<Made, OpError> add_ring(topo::Model& model, Plan& plan, const Ring& ring, const Joins& joins,
                                      std::span<const MiterMade> miters) {
    Made made;
    const auto* seam = std::get_if<RingEnds::Seam>(&ring.ends.value);
    const std::array<RingEnd, 2>* ends = seam ? nullptr : &*std::get<RingEnds::Ends>(ring.ends.value);
    made.vertices = seam ? seam_vertices(plan, ring, **seam) : NORVE_TRY(arc_vertices(plan, ring, *ends, joins, miters));
    for (std::size_t k = 0; k < 2; ++k) {
        const RingContact& contact = ring.contacts[k];
        const topo::CurveId curve = model.add_curve(contact.curve);
        made.contacts[k] =
            NORVE_TRY(add_edge(plan, curve, contact.range, made.vertices[k], made.vertices[2 + k], ring.tolerance));
        const topo::Curve2Id pcurve = model.add_curve2(contact.on_face);
        plan.edits[contact.face].replaced.insert_or_assign(ring.edge,
                                                           Replacement{topo::EdgeKey::Spec{made.contacts[k]}, pcurve});
    }
    if (seam) {
        const RingSeam& s = **seam;
        const topo::CurveId curve = model.add_curve(s.curve);
        const std::size_t edge =
            NORVE_TRY(add_edge(plan, curve, s.range, made.vertices[0], made.vertices[1], ring.tolerance));
        made.end_edges = {edge, edge};
        for (const SeamCut& cut : s.cuts) {
            if (cut.contact > 1) throw InternalFault("a seam cut names a ring contact beyond the second");
            NORVE_TRY(add_cut(plan, cut.edge, cut.at_start, Cut{made.vertices[cut.contact], cut.t}));
        }
        return made;
    }
    for (std::size_t e = 0; e < 2; ++e) {
        if (const auto* junction = std::get_if<RingEnd::Junction>(&(*ends)[e].value)) {
            const JunctionAt at = NORVE_TRY(junction_at(joins, miters.size(), junction->vertex, ring.edge));
            made.end_edges[e] = miters[at.index].edge;
            continue;
        }
        made.end_edges[e] = NORVE_TRY(arc_end_edge(model, plan, *std::get<RingEnd::Face>((*ends)[e].value),
                                                   made.vertices[2 * e], made.vertices[2 * e + 1]));
    }
    return made;
}

edit::StoredUse ring_use(topo::Model& model, std::size_t edge, const geom::Curve2& pcurve, bool reversed) {
    return {topo::EdgeKey::Spec{edge}, model.add_curve2(pcurve),
            reversed ? topo::Orientation::Reversed : topo::Orientation::Forward};
}

// One of the two section uses of a ring face: the made edge, its pcurve on the blend surface and
// whether the use runs against the edge.
struct SectionUse {
    std::size_t edge = 0;
    const geom::Curve2* pcurve = nullptr;
    bool reversed = false;
};

// An open ring's end section on the blend surface with its own sense: an arc end's runs from
// contact 0 to contact 1 against its rising parameter, a junction's along it when the ring sits
// on its side 1.
std::pair<const geom::Curve2*, bool> end_on_blend(const Joins& joins, const Ring& ring, const RingEnd& end) {
    if (const auto* junction = std::get_if<RingEnd::Junction>(&end.value)) {
        auto found = joins.miter_at.find(junction->vertex);
        if (found == joins.miter_at.end() || found->second >= joins.miters.size())
            throw InternalFault("a ring's junction end left the joins after its insertion");
        const Miter& miter = joins.miters[found->second];
        const std::size_t slot = miter.edges[0] == ring.edge ? 0 : 1;
        return {&miter.pcurves[slot], miter.sides[slot] != 0};
    }
    const ArcEnd& arc = *std::get<RingEnd::Face>(end.value);
    return {&arc.on_blend, !arc.forward};
}

// The ring face's two section uses, in loop order: after contact 0, then after contact 1.
std::array<SectionUse, 2> section_uses(const Joins& joins, const Ring& ring, const Made& made) {
    if (const auto* seam = std::get_if<RingEnds::Seam>(&ring.ends.value))
        return {SectionUse{made.end_edges[0], &(*seam)->on_blend[1], false},
                SectionUse{made.end_edges[0], &(*seam)->on_blend[0], true}};
    const std::array<RingEnd, 2>& ends = *std::get<RingEnds::Ends>(ring.ends.value);
    const std::size_t h = ring.contacts[0].forward ? 1 : 0;
    const auto [a, a_forward] = end_on_blend(joins, ring, ends[h]);
    const auto [b, b_forward] = end_on_blend(joins, ring, ends[1 - h]);
    return {SectionUse{made.end_edges[h], a, a_forward}, SectionUse{made.end_edges[1 - h], b, !b_forward}};
}

}  // namespace

std::expected<std::vector<Made>, OpError> add_rings(topo::Model& model, Plan& plan, std::span<const Ring> rings,
                                                    const Joins& joins, std::span<const MiterMade> miters) {
    std::vector<Made> made;
    made.reserve(rings.size());
    for (const Ring& ring : rings) made.push_back(NORVE_TRY(add_ring(model, plan, ring, joins, miters)));
    return made;
}

std::expected<void, OpError> add_ring_faces(topo::Model& model, const BlendCtx& ctx, Plan& plan,
                                            std::span<const Ring> rings, const Joins& joins, std::span<Made> made) {
    if (rings.size() != made.size()) return std::unexpected(OpError::not_found("a made ring per ring"));
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const Ring& ring = rings[i];
        Made& m = made[i];
        const topo::SurfaceId surface = model.add_surface(ring.surface);
        const std::array<SectionUse, 2> sections = section_uses(joins, ring, m);
        // Braced lists run in order, so the pcurves enter the model in loop order.
        edit::StoredLoop loop{ring_use(model, m.contacts[0], ring.contacts[0].on_blend, !ring.contacts[0].forward),
                              ring_use(model, sections[0].edge, *sections[0].pcurve, sections[0].reversed),
                              ring_use(model, m.contacts[1], ring.contacts[1].on_blend, ring.contacts[1].forward),
                              ring_use(model, sections[1].edge, *sections[1].pcurve, sections[1].reversed)};
        auto shell = ctx.view.shell_of.find(ring.contacts[0].face);
        if (shell == ctx.view.shell_of.end()) throw InternalFault("a ring's contact face is in no shell of the view");
        m.face = plan.rewrite.added.size();
        plan.rewrite.added.push_back(edit::AddedFace{{std::move(loop)}, shell->second, surface, ring.tolerance,
                                                     ring.reversed ? topo::Orientation::Reversed
                                                                   : topo::Orientation::Forward});
    }
    return {};
}

}  // namespace norve::ops::blend
