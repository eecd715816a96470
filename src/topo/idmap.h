// topo/idmap.h
#pragma once
#include <map>
#include <optional>

#include "topo/handle.h"
#include "topo/id.h"

namespace norve::topo {

// How the ids of a copied body were renumbered: per id kind, a sorted map from source id to
// target id. A plain value; nothing ties its ids to a live slot.
struct IdMap {
    std::map<VertexId, VertexId> vertices;
    std::map<EdgeId, EdgeId> edges;
    std::map<FaceId, FaceId> faces;
    std::map<ShellId, ShellId> shells;
    std::map<BodyId, BodyId> bodies;
    std::map<CurveId, CurveId> curves;
    std::map<SurfaceId, SurfaceId> surfaces;
    std::map<Curve2Id, Curve2Id> curve2s;

    friend bool operator==(const IdMap&, const IdMap&) = default;

    // The map of one id kind.
    template <IdKind K>
    std::map<Id<K>, Id<K>>& of();
    template <IdKind K>
    const std::map<Id<K>, Id<K>>& of() const { return const_cast<IdMap*>(this)->of<K>(); }

    // The target of a topology id, looked up in the map of its own kind only.
    std::optional<EntityId> map_entity(EntityId id) const;
    // The shape with its id mapped and its orientation kept.
    std::optional<Shape> map(Shape shape) const;
    // Target to source; where several sources share a target, the greatest source wins.
    IdMap inverse() const;
};

template <IdKind K>
std::map<Id<K>, Id<K>>& IdMap::of() {
    if constexpr (K == IdKind::Vertex) return vertices;
    else if constexpr (K == IdKind::Edge) return edges;
    else if constexpr (K == IdKind::Face) return faces;
    else if constexpr (K == IdKind::Shell) return shells;
    else if constexpr (K == IdKind::Body) return bodies;
    else if constexpr (K == IdKind::Curve) return curves;
    else if constexpr (K == IdKind::Surface) return surfaces;
    else return curve2s;
}

}  // namespace norve::topo
