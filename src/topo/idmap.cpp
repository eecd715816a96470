/*
 * Looks up renumbered ids and reverses the renumbering, one id kind at a time, so a shape is
 * mapped through its entity id alone.
 */
#include "topo/idmap.h"

namespace norve::topo {

namespace {

template <class Id>
std::map<Id, Id> inverted(const std::map<Id, Id>& m) {
    // Visiting the sources in rising order and overwriting keeps the last, greatest source.
    std::map<Id, Id> out;
    // With 1→5 and 2→5 the second write replaces the first, leaving 5→2.
    for (const auto& [source, target] : m) out[target] = source;
    return out;
}

}  // namespace

std::optional<EntityId> IdMap::map_entity(EntityId id) const {
    return std::visit(
        [this](auto typed) -> std::optional<EntityId> {
            // The visitor is compiled per id type, so an edge id never searches the vertex map.
            const auto& m = of<decltype(typed)::kind>();
            auto it = m.find(typed);
            if (it == m.end()) return std::nullopt;
            return EntityId(it->second);
        },
        id.variant());
}

std::optional<Shape> IdMap::map(Shape shape) const {
    std::optional<EntityId> id = map_entity(shape.id);
    if (!id) return std::nullopt;
    return Shape(*id, shape.orientation);
}

IdMap IdMap::inverse() const {
    // A kind left out below would come back as an empty map.
    IdMap out;
    out.vertices = inverted(vertices);
    out.edges = inverted(edges);
    out.faces = inverted(faces);
    out.shells = inverted(shells);
    out.bodies = inverted(bodies);
    out.curves = inverted(curves);
    out.surfaces = inverted(surfaces);
    out.curve2s = inverted(curve2s);
    return out;
}

}  // namespace norve::topo
