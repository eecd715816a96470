// ops/boolean/result/select/partners.cpp: the faces of other operands that a piece's point may lie on.
#include <algorithm>

#include "ops/boolean/result/select/select.h"

namespace norve::ops::boolean::result {
namespace {

// std::minmax returns references to the parameters; the by-value return type copies them before
// they go away. Filing and lookup both use this key, so (7, 3) and (3, 7) reach the same entry.
std::pair<topo::FaceId, topo::FaceId> unordered(topo::FaceId a, topo::FaceId b) { return std::minmax(a, b); }

// How many coedges of the face's loops run along `edge`; none when the face does not resolve.
std::optional<std::size_t> uses_of(const topo::Model& model, topo::FaceId face, topo::EdgeId edge) {
    // None is kept apart from a count of zero, though neither equals the 2 that `tangent_partner`
    // asks for, so an unresolved face is passed over without an error.
    const auto record = model.face(face);
    if (!record) return std::nullopt;
    std::size_t n = 0;
    for (const topo::record::Loop& loop : (*record)->loops)
        n += static_cast<std::size_t>(std::count_if(loop.coedges.begin(), loop.coedges.end(),
                                                    [&](const topo::record::Coedge& c) { return c.edge == edge; }));
    return n;
}

}  // namespace

bool touches(const FacePair& pair) {
    // A section of another kind, such as a coincident one, gives null here and so does not count
    // as touching.
    const auto* section = pair.intersection.get_if<geom::SurfaceIntersection::Curves>();
    return section && std::any_of(section->curves.begin(), section->curves.end(), [](const geom::MeetCurve& m) {
               return m.kind == geom::MeetKind::Tangent;
           });
}

Lookup::Lookup(const SelectionSetup& setup) {
    const std::vector<std::vector<topo::Face>>& faces = setup.operands.faces;
    // Operands are walked in rising order, which is what lets `handle` take the first listing that
    // fits as the lowest operand. A face listed by several operands gets one listing for each.
    for (std::size_t o = 0; o < faces.size(); ++o)
        for (const topo::Face& face : faces[o]) listings_[face.id].push_back({o, face});
    const auto& pairs = setup.paving.pairs;
    // Pair indices are appended in rising order, so the front of an entry is the earliest pair of
    // its two faces.
    for (std::size_t p = 0; p < pairs.size(); ++p) pairs_[unordered(pairs[p].faces[0], pairs[p].faces[1])].push_back(p);
}

std::optional<topo::Face> Lookup::handle(topo::FaceId face, std::size_t operand) const {
    const auto found = listings_.find(face);
    if (found == listings_.end()) return std::nullopt;
    for (const Listing& l : found->second)
        if (l.operand != operand) return l.handle;
    return std::nullopt;
}

std::span<const std::size_t> Lookup::pairs(topo::FaceId a, topo::FaceId b) const {
    const auto found = pairs_.find(unordered(a, b));
    if (found == pairs_.end()) return {};
    // The span views the vector held in the map, so it lasts only as long as this Lookup; the map
    // is filled in the constructor alone.
    return found->second;
}

std::optional<topo::Face> coincident_partner(const Interferences& paving, const Lookup& lookup, std::size_t operand,
                                             topo::FaceId face, const topo::EntityId& entity) {
    const topo::FaceId* other = entity.get_if<topo::FaceId>();
    if (!other) return std::nullopt;
    const auto pairs = lookup.pairs(face, *other);
    // Two faces may have several pairs, and one coincident pair among them is enough.
    const bool coincident = std::any_of(pairs.begin(), pairs.end(), [&](std::size_t p) {
        return paving.pairs[p].intersection.get_if<geom::SurfaceIntersection::Coincident>() != nullptr;
    });
    if (!coincident) return std::nullopt;
    // Still none when the only operand listing the face is the piece's own.
    return lookup.handle(*other, operand);
}

std::optional<topo::Face> tangent_partner(const SelectionSetup& setup, const Lookup& lookup, std::size_t operand,
                                          topo::FaceId face, topo::EdgeId edge) {
    const std::vector<std::vector<topo::Face>>& faces = setup.operands.faces;
    for (std::size_t o = 0; o < faces.size(); ++o) {
        // The piece's own operand is skipped, so a seam of its own faces cannot pass for a
        // partner.
        if (o == operand) continue;
        for (const topo::Face& candidate : faces[o]) {
            // The pair test first: it is a map lookup, the seam test a walk of the face's loops.
            const auto pairs = lookup.pairs(face, candidate.id);
            // An edge between two different faces is used once by each, so a count of 2 within one
            // face marks a seam.
            if (std::any_of(pairs.begin(), pairs.end(),
                            [&](std::size_t p) { return touches(setup.paving.pairs[p]); }) &&
                uses_of(setup.model, candidate.id, edge) == 2)
                return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace norve::ops::boolean::result
