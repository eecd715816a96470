// topo/build/body_copy.h
#pragma once
#include <concepts>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <utility>

#include "platform/fault.h"
#include "platform/try.h"
#include "platform/vec.h"
#include "topo/build/assembly.h"
#include "topo/walk.h"

// The copy of a body as an all-new `Assembly` with its geometry passed through a remap: the
// mirror and the rigid motion describe their results this way.
namespace norve::topo {

// What `of_body` needs of a remap. `surface` is asked about a surface before `pcurve`,
// `reverses_loops` and `flips_face`, so it may record per-surface facts for them; the remap is
// passed mutably for that reason.
template <class R, class Model>
concept GeometryRemap = requires(R& r, Model& model, const typename Model::Curve& curve, SurfaceId s,
                                 Curve2Id p, platform::Vec3 point) {
    { r.curve(curve) } -> std::convertible_to<typename Model::Curve>;
    { r.surface(model, s) } -> std::same_as<SurfaceId>;
    { r.point(point) } -> std::same_as<platform::Vec3>;
    { r.pcurve(model, p, s) } -> std::same_as<Curve2Id>;
    { r.reverses_loops(s) } -> std::same_as<bool>;
    { r.flips_face(s) } -> std::same_as<bool>;
};

// Where each source entity's spec sits: vertex and edge positions, (shell, face) positions and
// shell positions. With `AssemblySlots` and `Built` it gives every copy's new id.
struct BodyIndex {
    std::map<VertexId, std::uint64_t> vertices;
    std::map<EdgeId, std::uint64_t> edges;
    std::map<FaceId, std::pair<std::uint64_t, std::uint64_t>> faces;
    std::map<ShellId, std::uint64_t> shells;
};

namespace body_copy_detail {

template <class K, class V>
const V& must_find(const std::map<K, V>& map, const K& key) {
    auto it = map.find(key);
    if (it == map.end()) throw InternalFault("no entry found for key");
    return it->second;
}

// The first reference of a face that the copy cannot follow (a dead surface, edge or pcurve,
// as a loaded model may hold), or nothing.
template <class Model>
std::optional<NotFound> dangling(const Model& model, FaceId face, const std::map<SurfaceId, SurfaceId>& surfaces,
                                 const BodyIndex& index) {
    auto f = model.face(face);
    if (!f) return f.error();
    if (!surfaces.contains((*f)->surface)) return NotFound{(*f)->surface};
    for (const record::Loop& loop : (*f)->loops)
        for (const record::Coedge& c : loop.coedges) {
            if (!index.edges.contains(c.edge)) return NotFound{c.edge};
            if (!model.contains(c.pcurve)) return NotFound{c.pcurve};
        }
    return std::nullopt;
}

}  // namespace body_copy_detail

// Describes a copy of `body` (its orientation applied to the whole copy) whose vertices, edges
// and faces are all `New` specs: every curve and surface of the closure gets one mapped copy
// added to the model, in ascending id order; pcurves are the remap's. Vertex and edge specs
// follow ascending source ids, shells walk order, faces each shell record's order. Geometry
// added before a failure is left to the caller's transaction.
template <class Model, class Remap>
std::expected<std::pair<Assembly, BodyIndex>, NotFound> Assembly::of_body(Model& model, Body body, Remap& remap) {
    static_assert(GeometryRemap<Remap, Model>, "of_body needs a geometry remap");
    using body_copy_detail::dangling;
    using body_copy_detail::must_find;
    const Closure closed = NORVE_TRY(topo::closure(model, body));
    std::map<CurveId, CurveId> curves;
    for (CurveId id : closed.curves) {
        auto source = model.curve(id);
        if (!source) throw InternalFault("of_body's closure names a live curve");
        typename Model::Curve mapped = remap.curve(**source);
        curves.emplace(id, model.add_curve(std::move(mapped)));
    }
    std::map<SurfaceId, SurfaceId> surfaces;
    for (SurfaceId id : closed.surfaces) surfaces.emplace(id, remap.surface(model, id));

    Assembly assembly;
    BodyIndex index;
    for (VertexId id : closed.vertices) {
        const record::Vertex* v = NORVE_TRY(model.vertex(id));
        index.vertices.emplace(id, assembly.vertices.size());
        assembly.vertices.push_back(VertexSpec::New{remap.point(v->point), v->tolerance});
    }
    for (EdgeId id : closed.edges) {
        const record::Edge* e = NORVE_TRY(model.edge(id));
        // A loaded model may name a dead slot, which the closure skipped: that is a missing id.
        if (const CurveId* c = e->geometry.curve(); c && !curves.contains(*c)) return std::unexpected(NotFound{*c});
        for (VertexId v : {e->start, e->end})
            if (!index.vertices.contains(v)) return std::unexpected(NotFound{v});
        record::EdgeGeometry geometry = e->geometry;
        if (const CurveId* c = geometry.curve()) geometry.set_curve(must_find(curves, *c));
        index.edges.emplace(id, assembly.edges.size());
        assembly.edges.push_back(EdgeSpec::New{geometry, VertexKey::Spec{must_find(index.vertices, e->start)},
                                               VertexKey::Spec{must_find(index.vertices, e->end)}, e->tolerance});
    }

    auto key = [&](EdgeId e) { return EdgeKey(EdgeKey::Spec{must_find(index.edges, e)}); };
    for (const Shell& shell : NORVE_TRY(topo::shells(model, body))) {
        const std::uint64_t s = assembly.shells.size();
        const auto& uses = NORVE_TRY(model.shell(shell.id))->faces;
        std::vector<FaceSpec> specs;
        specs.reserve(uses.size());
        for (const Face& use : uses) {
            if (auto dead = dangling(model, use.id, surfaces, index)) return std::unexpected(*dead);
            const Orientation o = compose(use.orientation, shell.orientation);
            FaceSpec spec = NORVE_TRY(FaceSpec::from_face(model, use.id, o, key));
            auto& made = std::get<FaceSpec::New>(spec.value);
            const SurfaceId source = made.surface;
            made.surface = must_find(surfaces, source);
            made.orientation = remap.flips_face(source) ? reversed(o) : o;
            const bool turn = remap.reverses_loops(source);
            for (std::vector<UseSpec>& loop : made.loops) {
                loop = effective_uses(o, std::move(loop));
                if (turn) loop = effective_uses(Orientation::Reversed, std::move(loop));
                loop = effective_uses(made.orientation, std::move(loop));
                for (UseSpec& u : loop) u.pcurve = remap.pcurve(model, u.pcurve, source);
            }
            index.faces.insert_or_assign(use.id, std::pair{s, std::uint64_t{specs.size()}});
            specs.push_back(std::move(spec));
        }
        index.shells.emplace(shell.id, s);
        assembly.shells.push_back(std::move(specs));
    }
    return std::pair{std::move(assembly), std::move(index)};
}

}  // namespace norve::topo
