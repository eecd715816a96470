// topo/build/assembly.h
#pragma once
#include <algorithm>
#include <cstdint>
#include <expected>
#include <utility>
#include <variant>
#include <vector>

#include "platform/try.h"
#include "platform/vec.h"
#include "topo/build/build_error.h"
#include "topo/build/builder.h"
#include "topo/entity.h"
#include "topo/handle.h"

// The declarative description of a body that operations hand to the builder: vertices, edges and
// shells of faces whose loops name the edges they use, each entity new or kept from the model.
namespace norve::topo {

struct VertexSpec {
    struct Kept {
        VertexId id;
        friend bool operator==(const Kept&, const Kept&) = default;
    };
    struct New {
        platform::Vec3 point;
        double tolerance = 0.0;
        friend bool operator==(const New&, const New&) = default;
    };
    std::variant<Kept, New> value;

    VertexSpec(Kept k) : value(k) {}
    VertexSpec(New n) : value(n) {}
    friend bool operator==(const VertexSpec&, const VertexSpec&) = default;
};

// A vertex named by a model id (kept on first mention, shared by later ones) or by the position
// of its spec in `Assembly::vertices`.
struct VertexKey {
    struct Kept {
        VertexId id;
        friend bool operator==(const Kept&, const Kept&) = default;
    };
    struct Spec {
        std::uint64_t index = 0;
        friend bool operator==(const Spec&, const Spec&) = default;
    };
    std::variant<Kept, Spec> value;

    VertexKey(Kept k) : value(k) {}
    VertexKey(Spec s) : value(s) {}
    friend bool operator==(const VertexKey&, const VertexKey&) = default;
};

struct EdgeKey {
    struct Kept {
        EdgeId id;
        friend bool operator==(const Kept&, const Kept&) = default;
    };
    struct Spec {
        std::uint64_t index = 0;
        friend bool operator==(const Spec&, const Spec&) = default;
    };
    std::variant<Kept, Spec> value;

    EdgeKey(Kept k) : value(k) {}
    EdgeKey(Spec s) : value(s) {}
    friend bool operator==(const EdgeKey&, const EdgeKey&) = default;
};

struct EdgeSpec {
    struct Kept {
        EdgeId id;
        friend bool operator==(const Kept&, const Kept&) = default;
    };
    struct New {
        record::EdgeGeometry geometry;
        VertexKey start;
        VertexKey end;
        double tolerance = 0.0;
        friend bool operator==(const New&, const New&) = default;
    };
    std::variant<Kept, New> value;

    EdgeSpec(Kept k) : value(k) {}
    EdgeSpec(New n) : value(std::move(n)) {}
    friend bool operator==(const EdgeSpec&, const EdgeSpec&) = default;
};

// One use of a loop, written as the loop runs on the face as placed in its shell (effective form).
struct UseSpec {
    EdgeKey edge;
    Curve2Id pcurve;
    Orientation orientation = Orientation::Forward;
    friend bool operator==(const UseSpec&, const UseSpec&) = default;
};

struct FaceSpec {
    // A model face reused with its surface, tolerance and loops, placed with `orientation`.
    struct Kept {
        FaceId face;
        Orientation orientation = Orientation::Forward;
        friend bool operator==(const Kept&, const Kept&) = default;
    };
    struct New {
        std::vector<std::vector<UseSpec>> loops;
        SurfaceId surface;
        double tolerance = 0.0;
        Orientation orientation = Orientation::Forward;
        friend bool operator==(const New&, const New&) = default;
    };
    std::variant<Kept, New> value;

    FaceSpec(Kept k) : value(k) {}
    FaceSpec(New n) : value(std::move(n)) {}
    friend bool operator==(const FaceSpec&, const FaceSpec&) = default;

    // The `New` spec of model face `face` seen with `orientation`: each stored loop through
    // `effective_uses`, each edge named by `key(edge_id)` (which returns an `EdgeKey`).
    template <class Model, class Key>
    static std::expected<FaceSpec, NotFound> from_face(const Model& model, FaceId face, Orientation orientation,
                                                       Key&& key);
};

struct BodyIndex;

// A shell's position in `shells` is its shell number.
struct Assembly {
    std::vector<VertexSpec> vertices;
    std::vector<EdgeSpec> edges;
    std::vector<std::vector<FaceSpec>> shells;

    // The copy of a model body through a geometry remap (defined in topo/build/body_copy.h).
    template <class Model, class Remap>
    static std::expected<std::pair<Assembly, BodyIndex>, NotFound> of_body(Model& model, Body body, Remap& remap);
};

// The staged ref of every spec, in spec order (faces per shell).
struct AssemblySlots {
    std::vector<VertexRef> vertices;
    std::vector<EdgeRef> edges;
    std::vector<std::vector<FaceRef>> faces;
};

// A loop's uses as they run on a face used with `orientation`: unchanged for Forward; for
// Reversed in reverse order with every orientation flipped. Its own inverse. Works on any use
// type with an `orientation` member (coedges, use specs, staged uses), in a vector or a
// record's small list.
template <class List>
List effective_uses(Orientation orientation, List uses) {
    if (orientation == Orientation::Reversed) {
        std::reverse(uses.begin(), uses.end());
        for (auto& u : uses) u.orientation = reversed(u.orientation);
    }
    return uses;
}

// The checks after staging (loop closure, use counts, shells, connectivity, Euler test per
// shell, vertex coverage); on success the builder's genus is set. `meter`'s poll is asked
// (uncharged) before each check and every `Builder::kStagedPerAsk` shells.
std::expected<void, BuildHalt> check_assembled(Builder& builder, bool sheet, math::Meter& meter);

namespace assembly_detail {

// Stages the vertex specs in order into `a.vertices`, a kept one kept strictly (first mention).
template <class Model>
std::expected<void, BuildError> stage_vertices(const Model& model, Builder& builder, Assembled& a,
                                               const std::vector<VertexSpec>& specs) {
    for (const VertexSpec& spec : specs) {
        if (const auto* kept = std::get_if<VertexSpec::Kept>(&spec.value)) {
            a.vertices.push_back(NORVE_TRY(builder.keep_vertex(model, a, kept->id, true)));
        } else {
            const auto& made = std::get<VertexSpec::New>(spec.value);
            a.vertices.push_back(builder.insert_vertex({made.point, made.tolerance, std::nullopt}));
        }
    }
    return {};
}

// The staged vertex a key names: a model vertex kept (or shared), or a new vertex's description.
template <class Model>
std::expected<VertexRef, BuildError> vertex_of(const Model& model, Builder& builder, Assembled& a,
                                               const VertexKey& key) {
    if (const auto* kept = std::get_if<VertexKey::Kept>(&key.value)) return builder.keep_vertex(model, a, kept->id, false);
    const std::uint64_t i = std::get<VertexKey::Spec>(key.value).index;
    if (i >= a.vertices.size()) return std::unexpected(BuildError::MissingSpec{EntityKind::Vertex, i});
    return a.vertices[i];
}

// Stages the edge specs in order into `a.edges`, a kept one kept strictly (first mention).
template <class Model>
std::expected<void, BuildError> stage_edges(const Model& model, Builder& builder, Assembled& a,
                                            const std::vector<EdgeSpec>& specs) {
    for (const EdgeSpec& spec : specs) {
        if (const auto* kept = std::get_if<EdgeSpec::Kept>(&spec.value)) {
            a.edges.push_back(NORVE_TRY(builder.keep_edge(model, a, kept->id, true)));
        } else {
            const auto& made = std::get<EdgeSpec::New>(spec.value);
            const VertexRef start = NORVE_TRY(vertex_of(model, builder, a, made.start));
            const VertexRef end = NORVE_TRY(vertex_of(model, builder, a, made.end));
            a.edges.push_back(builder.insert_edge({made.geometry, made.tolerance, std::nullopt, {start, end}}));
        }
    }
    return {};
}

// The staged edge a key names: a model edge kept (or shared), or one of the first `edge_specs`
// staged edges (the edge specs').
template <class Model>
std::expected<EdgeRef, BuildError> edge_of(const Model& model, Builder& builder, Assembled& a, const EdgeKey& key,
                                           std::uint64_t edge_specs) {
    if (const auto* kept = std::get_if<EdgeKey::Kept>(&key.value)) return builder.keep_edge(model, a, kept->id, false);
    const std::uint64_t i = std::get<EdgeKey::Spec>(key.value).index;
    if (i >= edge_specs) return std::unexpected(BuildError::MissingSpec{EntityKind::Edge, i});
    return a.edges[i];
}

template <class Model>
std::expected<void, BuildError> resolved(const Model& model, Curve2Id p) {
    if (!model.contains(p)) return std::unexpected(BuildError::Unresolved{p});
    return {};
}

// Stages a model face in shell `shell` with its surface, tolerance and loops as placed.
template <class Model>
std::expected<FaceRef, BuildError> stage_kept_face(const Model& model, Builder& builder, Assembled& a,
                                                   const FaceSpec::Kept& kept, std::uint64_t shell) {
    StagedFace staged{{}, SurfaceId{}, shell, 0.0, std::nullopt, false};
    if (a.kept_faces.contains(kept.face)) return std::unexpected(BuildError::KeptTwice{EntityId(kept.face)});
    auto found = model.face(kept.face);
    if (!found) return std::unexpected(BuildError::Unresolved{kept.face});
    const record::Face& face = **found;
    if (!model.contains(face.surface)) return std::unexpected(BuildError::Unresolved{face.surface});
    for (std::size_t k = 0; k < face.loops.size(); ++k) {
        std::vector<Use> uses;
        for (const record::Coedge& c : effective_uses(kept.orientation, face.loops[k].coedges)) {
            NORVE_TRY(resolved(model, c.pcurve));
            const EdgeRef e = NORVE_TRY(builder.keep_edge(model, a, c.edge, false));
            uses.push_back({c.pcurve, e, c.orientation});
        }
        staged.loops.push_back(NORVE_TRY(builder.staged_loop(std::move(uses), static_cast<std::uint32_t>(k))));
    }
    staged.surface = face.surface;
    staged.tolerance = face.tolerance;
    staged.kept = kept.face;
    staged.reversed = kept.orientation == Orientation::Reversed;
    const FaceRef ref = builder.insert_face(std::move(staged));
    a.kept_faces.emplace(kept.face, ref);
    return ref;
}

// Stages a new face in shell `shell` from its description.
template <class Model>
std::expected<FaceRef, BuildError> stage_new_face(const Model& model, Builder& builder, Assembled& a,
                                                  const FaceSpec::New& made, std::uint64_t shell,
                                                  std::uint64_t edge_specs) {
    StagedFace staged{{}, SurfaceId{}, shell, 0.0, std::nullopt, false};
    if (!model.contains(made.surface)) return std::unexpected(BuildError::Unresolved{made.surface});
    for (std::size_t k = 0; k < made.loops.size(); ++k) {
        std::vector<Use> uses;
        uses.reserve(made.loops[k].size());
        for (const UseSpec& u : made.loops[k]) {
            NORVE_TRY(resolved(model, u.pcurve));
            const EdgeRef e = NORVE_TRY(edge_of(model, builder, a, u.edge, edge_specs));
            uses.push_back({u.pcurve, e, u.orientation});
        }
        staged.loops.push_back(NORVE_TRY(builder.staged_loop(std::move(uses), static_cast<std::uint32_t>(k))));
    }
    staged.surface = made.surface;
    staged.tolerance = made.tolerance;
    staged.reversed = made.orientation == Orientation::Reversed;
    return builder.insert_face(std::move(staged));
}

}  // namespace assembly_detail

// Stages every description of `assembly` in a new builder, then refuses every description that is not
// a set of connected, properly oriented surfaces of whole genus, one per shell. `sheet` allows
// edges used once (the sheet's boundary). Reads the model, never writes it. `meter`'s poll is
// asked (uncharged) before the vertices, the edges, the first and every `Builder::kStagedPerAsk`-th
// face, and through the checks; its stop ends the assembly.
template <class Model>
std::expected<std::pair<Builder, AssemblySlots>, BuildHalt> assemble_shells(const Model& model, Assembly assembly,
                                                                            bool sheet, double tolerance,
                                                                            math::Meter& meter) {
    using namespace assembly_detail;
    Builder builder(tolerance);
    Assembled a;
    NORVE_TRY(meter.poll());
    NORVE_TRY(stage_vertices(model, builder, a, assembly.vertices));
    NORVE_TRY(meter.poll());
    NORVE_TRY(stage_edges(model, builder, a, assembly.edges));
    const std::uint64_t edge_specs = a.edges.size();
    AssemblySlots slots;
    std::size_t staged = 0;
    for (std::uint64_t s = 0; s < assembly.shells.size(); ++s) {
        const std::vector<FaceSpec>& shell = assembly.shells[s];
        if (shell.empty()) return std::unexpected(BuildError::EmptyShell{s});
        std::vector<FaceRef>& refs = slots.faces.emplace_back();
        for (const FaceSpec& spec : shell) {
            if (staged++ % Builder::kStagedPerAsk == 0) NORVE_TRY(meter.poll());
            if (const auto* kept = std::get_if<FaceSpec::Kept>(&spec.value))
                refs.push_back(NORVE_TRY(stage_kept_face(model, builder, a, *kept, s)));
            else
                refs.push_back(NORVE_TRY(stage_new_face(model, builder, a, std::get<FaceSpec::New>(spec.value), s,
                                                        edge_specs)));
        }
    }
    NORVE_TRY(check_assembled(builder, sheet, meter));
    slots.vertices = std::move(a.vertices);
    slots.edges = std::move(a.edges);
    return std::pair{std::move(builder), std::move(slots)};
}

// The same, unpolled.
template <class Model>
std::expected<std::pair<Builder, AssemblySlots>, BuildError> assemble_shells(const Model& model, Assembly assembly,
                                                                             bool sheet, double tolerance) {
    math::Meter unpolled;
    auto made = assemble_shells(model, std::move(assembly), sheet, tolerance, unpolled);
    if (!made) return std::unexpected(std::move(made.error()).refusal());
    return std::move(*made);
}

template <class Model>
std::expected<std::pair<Builder, AssemblySlots>, BuildError> Builder::assemble(const Model& model, Assembly assembly,
                                                                               double tolerance) {
    return assemble_shells(model, std::move(assembly), false, tolerance);
}

template <class Model>
std::expected<std::pair<Builder, AssemblySlots>, BuildError> Builder::assemble_sheet(const Model& model,
                                                                                     Assembly assembly,
                                                                                     double tolerance) {
    return assemble_shells(model, std::move(assembly), true, tolerance);
}

template <class Model>
std::expected<std::pair<Builder, AssemblySlots>, BuildHalt> Builder::assemble(const Model& model, Assembly assembly,
                                                                              double tolerance, math::Meter& meter) {
    return assemble_shells(model, std::move(assembly), false, tolerance, meter);
}

template <class Model, class Key>
std::expected<FaceSpec, NotFound> FaceSpec::from_face(const Model& model, FaceId face, Orientation orientation,
                                                      Key&& key) {
    const record::Face* f = NORVE_TRY(model.face(face));
    New spec{{}, f->surface, f->tolerance, orientation};
    spec.loops.reserve(f->loops.size());
    for (const record::Loop& loop : f->loops) {
        std::vector<UseSpec>& uses = spec.loops.emplace_back();
        uses.reserve(loop.coedges.size());
        for (const record::Coedge& c : effective_uses(orientation, loop.coedges))
            uses.push_back({key(c.edge), c.pcurve, c.orientation});
    }
    return FaceSpec(std::move(spec));
}

}  // namespace norve::topo
