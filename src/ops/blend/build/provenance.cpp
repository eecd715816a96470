// ops/blend/build/provenance.cpp
#include "ops/blend/build/provenance.h"

#include <cstddef>
#include <variant>
#include <vector>

#include "platform/fault.h"

namespace norve::ops::blend {

namespace {

// The rebuild's id of a made index.
template <class Id>
Id made_id(const std::vector<Id>& ids, std::size_t index) {
    // The ids are parallel to the plan's lists, so an index equal to the size is already one too
    // far.
    if (index >= ids.size()) throw InternalFault("a blend's made index is past the rebuild's ids");
    return ids[index];
}

// Appends the made entities to one blended edge's generated list.
class Generated {
public:
    // Holds references only, so the rebuild and its provenance must outlive it; the callers use it
    // within one loop step.
    Generated(const edit::Rewritten& rebuilt, topo::Provenance& provenance, topo::EdgeId origin)
        : rebuilt_(rebuilt), provenance_(provenance), origin_(topo::Edge{origin}) {}

    void face(std::size_t index) { provenance_.add_generated(origin_, topo::Face{made_id(rebuilt_.faces, index)}); }
    void edge(std::size_t index) { provenance_.add_generated(origin_, topo::Edge{made_id(rebuilt_.edges, index)}); }
    void vertex(std::size_t index) {
        provenance_.add_generated(origin_, topo::Vertex{made_id(rebuilt_.vertices, index)});
    }

private:
    const edit::Rewritten& rebuilt_;
    topo::Provenance& provenance_;
    topo::Origin origin_;
};

// Reads `made[i]` for blend i without a check of its own; `record` compares the two sizes first.
void record_stripes(const edit::Rewritten& rebuilt, topo::Provenance& provenance, std::span<const Blend> blends,
                    const std::vector<StripeMade>& made) {
    for (std::size_t i = 0; i < blends.size(); ++i) {
        const StripeMade& m = made[i];
        Generated out(rebuilt, provenance, blends[i].stripe.edge);
        out.face(m.face);
        out.edge(m.contacts[0]);
        out.edge(m.contacts[1]);
        // The order of the calls is the order of the generated list, so end 0's edges have to come
        // before end 1's.
        for (const auto& edges : m.end_edges)
            for (std::size_t e : edges) out.edge(e);
        for (const auto& sides : m.corner_vertices)
            for (std::size_t v : sides) out.vertex(v);
        for (std::size_t v : m.extra_vertices) out.vertex(v);
    }
}

// Only a trimmed miter made a vertex that the wider blend's own stripe does not list.
void record_miters(const edit::Rewritten& rebuilt, topo::Provenance& provenance, const Joins& joins,
                   const std::vector<MiterMade>& made) {
    for (std::size_t i = 0; i < joins.miters.size(); ++i) {
        const Miter& miter = joins.miters[i];
        if (!miter.trim) continue;
        // `slot` indexes the miter's two edges just below, so 0 and 1 are the only values allowed
        // through.
        if (miter.trim->slot > 1) throw InternalFault("a miter's trim arc is on a slot past its two edges");
        // The edge at the trimmed slot is the origin, and the vertex is the section's end, not the
        // new vertex at the arc's far side.
        Generated(rebuilt, provenance, miter.edges[miter.trim->slot]).vertex(made[i].end);
    }
}

void record_corners(const edit::Rewritten& rebuilt, topo::Provenance& provenance, const Joins& joins,
                    const std::vector<CornerMade>& made) {
    for (std::size_t i = 0; i < joins.corners.size(); ++i)
        for (const topo::EdgeId edge : joins.corners[i].edges) {
            // A corner belongs to its three edges alike, so the same face and pole edge are listed
            // again under each.
            Generated out(rebuilt, provenance, edge);
            out.face(made[i].face);
            // A corner made without a pole edge records its face alone.
            if (made[i].pole_edge) out.edge(*made[i].pole_edge);
        }
}

void record_rings(const edit::Rewritten& rebuilt, topo::Provenance& provenance, std::span<const Ring> rings,
                  const std::vector<Made>& made) {
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const Made& m = made[i];
        // A seam means a closed ring, whose made record names its one seam edge in both end slots
        // and lists its vertices as a, b, a, b.
        const bool closed = std::holds_alternative<RingEnds::Seam>(rings[i].ends.value);
        Generated out(rebuilt, provenance, rings[i].edge);
        // `add_ring_faces` writes this index, so it has to run before the provenance is recorded.
        out.face(m.face);
        out.edge(m.contacts[0]);
        out.edge(m.contacts[1]);
        out.edge(m.end_edges[0]);
        if (!closed) out.edge(m.end_edges[1]);
        // The first two entries of a, b, a, b already cover a closed ring; an open one has two
        // vertices at each of its two ends, so four.
        const std::size_t vertices = closed ? 2 : 4;
        for (std::size_t k = 0; k < vertices; ++k) out.vertex(m.vertices[k]);
    }
}

}  // namespace

std::expected<ops::Made, OpError> record(edit::Rewritten rebuilt, std::span<const Blend> blends,
                                         std::span<const Ring> rings, const Joins& joins, const Drafted& drafted) {
    // All four sizes are compared before anything is recorded, since the helpers index the made
    // records by the position of their piece.
    if (blends.size() != drafted.stripes.size()) return std::unexpected(OpError::not_found("a made stripe per blend"));
    if (joins.miters.size() != drafted.miters.size()) return std::unexpected(OpError::not_found("a made miter per miter"));
    if (joins.corners.size() != drafted.corners.size())
        return std::unexpected(OpError::not_found("a made corner per corner"));
    if (rings.size() != drafted.rings.size()) return std::unexpected(OpError::not_found("a made ring per ring"));
    // This refers into `rebuilt` itself: the helpers read its id lists while they add to its
    // provenance, so the provenance may only be moved out after the last of them.
    topo::Provenance& provenance = rebuilt.provenance;
    // An edge that gets outputs from several helpers lists them in this order: stripe, miter,
    // corner, ring.
    record_stripes(rebuilt, provenance, blends, drafted.stripes);
    record_miters(rebuilt, provenance, joins, drafted.miters);
    record_corners(rebuilt, provenance, joins, drafted.corners);
    record_rings(rebuilt, provenance, rings, drafted.rings);
    return ops::Made{rebuilt.body, std::move(provenance)};
}

}  // namespace norve::ops::blend
