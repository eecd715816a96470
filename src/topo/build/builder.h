// topo/build/builder.h
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/fault.h"
#include "platform/flat_map.h"
#include "platform/try.h"
#include "platform/vec.h"
#include "topo/build/build_error.h"
#include "topo/entity.h"
#include "topo/handle.h"
#include "topo/id.h"

// Making bodies: `Builder` stages a body in flat lists and commits it whole; `Assembly`
// (assembly.h) describes one by specs, a body copy (body_copy.h) passes its geometry through a
// remap (remap.h), and `EulerLine` (euler.h) counts a closure.
namespace norve::topo {

struct StagedVertex {
    platform::Vec3 point;
    double tolerance = 0.0;
    std::optional<VertexId> kept;  // the model vertex it stands for (keep_vertex only)
};

struct StagedEdge {
    record::EdgeGeometry geometry;
    double tolerance = 0.0;
    std::optional<EdgeId> kept;  // the model edge it stands for (keep_edge only)
    std::array<VertexRef, 2> vertices;  // start, end
};

// One coedge of a staged loop. A forward use starts at its edge's start vertex.
struct Use {
    std::optional<Curve2Id> pcurve;
    EdgeRef edge;
    Orientation orientation = Orientation::Forward;

    friend bool operator==(const Use&, const Use&) = default;
};

// The key ordering a face's loops: a loop without uses by its seed (Vertex, before every Use
// key), otherwise by its first use's edge ref, then orientation (Forward first).
struct LoopKey {
    enum class Kind : std::uint8_t { Vertex, Use };
    Kind kind;
    std::uint32_t ref;
    Orientation orientation;

    friend constexpr auto operator<=>(LoopKey, LoopKey) = default;
};

struct StagedLoop {
    std::vector<Use> uses;  // closed: each use ends where the next starts
    VertexRef vertex;       // the seed, read only while the loop has no uses

    LoopKey key() const;

    friend bool operator==(const StagedLoop&, const StagedLoop&) = default;
};

struct StagedFace {
    std::vector<StagedLoop> loops;  // canonical order
    SurfaceId surface;
    std::uint64_t shell = 0;  // faces with equal numbers form one shell
    double tolerance = 0.0;
    std::optional<FaceId> kept;  // the model face it stands for (assembly only)
    bool reversed = false;       // used against its surface's normal; loops as the shell sees them

    // Rotates each loop to begin at its least use (edge ref, then orientation; the first of equal
    // uses), then sorts the loops stably by key: the result depends only on each loop's cyclic
    // sequence of uses, not on where the operators began it.
    void canonicalise();
};

// What `finish` returns: the new body (Forward), its shells in ascending shell number, and the
// new or kept id of every staged ref.
struct Built {
    Body body;
    std::vector<ShellId> shells;
    platform::FlatMap<VertexRef, VertexId> vertices;
    platform::FlatMap<EdgeRef, EdgeId> edges;
    platform::FlatMap<FaceRef, FaceId> faces;
};

// The working record of one assembly: the staged ref of each spec so far, and the model
// entities kept so far, so that each is staged at most once.
struct Assembled {
    std::vector<VertexRef> vertices;
    std::vector<EdgeRef> edges;
    std::map<VertexId, VertexRef> kept_vertices;
    std::map<EdgeId, EdgeRef> kept_edges;
    std::map<FaceId, FaceRef> kept_faces;
};

struct Assembly;
struct AssemblySlots;

// The list of one kind of staged entity; a ref is its index and stays valid for the builder's
// life, since nothing is ever removed.
template <class T, IdKind K>
class Slots {
public:
    Ref<K> insert(T value) {
        if (items_.size() >= kMaxSlots) throw InternalFault("the builder holds at most u32::MAX slots");
        items_.push_back(std::move(value));
        return Ref<K>{static_cast<std::uint32_t>(items_.size() - 1)};
    }
    const T* get(Ref<K> ref) const { return ref.index < items_.size() ? &items_[ref.index] : nullptr; }
    T* get(Ref<K> ref) { return ref.index < items_.size() ? &items_[ref.index] : nullptr; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void reserve(std::size_t n) { items_.reserve(n); }
    std::span<const T> all() const { return items_; }

private:
    static constexpr std::size_t kMaxSlots = std::size_t{1} << 32;
    std::vector<T> items_;
};

// Stages a body outside the model and writes it in one piece with `finish`. Driven by the Euler
// operators (`mvfs`, `mev`, `mef`) or filled by the declarative assembly (topo/build/assembly.h).
// Every refusal is found before the builder changes (one exception: `keep_edge` may leave its
// start vertex staged when the end vertex does not resolve). `mev` and `mef` may rotate and
// reorder the loops of the faces they touch, so positions go stale: look them up again with
// `find_position` before each operator.
class Builder {
public:
    // Every entity the builder creates (rather than keeps) carries `tolerance`.
    explicit Builder(double tolerance) : tolerance_(tolerance) {}

    // Starts a body: one vertex and one face in shell 0 whose only loop has no uses.
    std::expected<std::pair<VertexRef, FaceRef>, BuildError> mvfs(platform::Vec3 point, SurfaceId surface,
                                                                  bool reversed);
    // A strut from the vertex at `at` to a new vertex at `point`; `pcurves` are for the forward,
    // then the reversed use.
    std::expected<std::pair<VertexRef, EdgeRef>, BuildError> mev(Position at, record::EdgeGeometry geometry,
                                                                 std::array<std::optional<Curve2Id>, 2> pcurves,
                                                                 platform::Vec3 point);
    // Joins two junctions of one loop by a new edge (from the vertex at `from` to that at `to`)
    // and splits off a new face bounded by its forward use and the part from `to` to `from`.
    std::expected<std::pair<EdgeRef, FaceRef>, BuildError> mef(Position from, Position to,
                                                               record::EdgeGeometry geometry,
                                                               std::array<std::optional<Curve2Id>, 2> pcurves,
                                                               SurfaceId surface, bool reversed);
    // Replaces the pcurve of the use at `at` and returns the previous one; positions stay valid.
    std::expected<std::optional<Curve2Id>, BuildError> set_pcurve(Position at, Curve2Id pcurve);
    // The one junction of the loop at which `vertex` is.
    std::expected<Position, BuildError> find_position(FaceRef face, std::uint32_t loop, VertexRef vertex) const;
    std::expected<VertexRef, BuildError> vertex_at(Position at) const;

    std::expected<const StagedVertex*, BuildError> vertex(VertexRef ref) const;
    std::expected<const StagedEdge*, BuildError> edge(EdgeRef ref) const;
    std::expected<const StagedFace*, BuildError> face(FaceRef ref) const;
    // Every staged entity, the ref being the index.
    std::span<const StagedVertex> vertices() const { return vertices_.all(); }
    std::span<const StagedEdge> edges() const { return edges_.all(); }
    std::span<const StagedFace> faces() const { return faces_.all(); }

    // Stages the model vertex (once per `assembled`; again with `strict` is `KeptTwice`).
    template <class Model>
    std::expected<VertexRef, BuildError> keep_vertex(const Model& model, Assembled& assembled, VertexId id,
                                                     bool strict);
    // Stages the model edge and, shared with earlier keeps, its two vertices.
    template <class Model>
    std::expected<EdgeRef, BuildError> keep_edge(const Model& model, Assembled& assembled, EdgeId id, bool strict);
    // A loop over `uses` seeded at the first use's start; `loop` only names it in a refusal,
    // with the face ref the next face would get.
    std::expected<StagedLoop, BuildError> staged_loop(std::vector<Use> uses, std::uint32_t loop) const;

    // Direct staging for the declarative assembly; `finish` checks everything staged.
    VertexRef insert_vertex(StagedVertex v) { return vertices_.insert(std::move(v)); }
    EdgeRef insert_edge(StagedEdge e) { return edges_.insert(std::move(e)); }
    // Canonicalises the face first.
    FaceRef insert_face(StagedFace f) {
        f.canonicalise();
        return faces_.insert(std::move(f));
    }
    void set_genus(std::uint64_t genus) { genus_ = genus; }
    // Room for this many staged entities, when the caller knows the body's counts.
    void reserve(std::size_t vertices, std::size_t edges, std::size_t faces) {
        vertices_.reserve(vertices);
        edges_.reserve(edges);
        faces_.reserve(faces);
    }

    double tolerance() const { return tolerance_; }
    std::uint64_t genus() const { return genus_; }
    Counts counts() const;

    // Checks the staged body against the model without touching it, then writes it in one
    // transaction: vertices, edges, faces (a reversed face's loops reversed and flipped), shells
    // in ascending shell number, then the body. Consumes the builder.
    template <class Model>
    std::expected<Built, BuildError> finish(Model& model, record::BodyKind kind) &&;
    // The same, asking `meter`'s poll (uncharged) as it checks and as it writes, before the first
    // and every `kStagedPerAsk`-th vertex, edge and face: a fuse of thousands of operands stages
    // tens of thousands. The poll's stop ends it with the model as it was.
    template <class Model>
    std::expected<Built, BuildHalt> finish(Model& model, record::BodyKind kind, math::Meter& meter) &&;

    // The declarative assembly of a closed solid or an open sheet (defined in topo/build/assembly.h).
    template <class Model>
    static std::expected<std::pair<Builder, AssemblySlots>, BuildError> assemble(const Model& model,
                                                                                 Assembly assembly,
                                                                                 double tolerance);
    template <class Model>
    static std::expected<std::pair<Builder, AssemblySlots>, BuildError> assemble_sheet(const Model& model,
                                                                                       Assembly assembly,
                                                                                       double tolerance);
    // The solid's assembly, asking `meter`'s poll (uncharged) as it stages and checks.
    template <class Model>
    static std::expected<std::pair<Builder, AssemblySlots>, BuildHalt> assemble(const Model& model,
                                                                                Assembly assembly,
                                                                                double tolerance,
                                                                                math::Meter& meter);

    // How many staged entities of one kind a polled check, write or assembly takes between asks.
    static constexpr std::size_t kStagedPerAsk = 1024;

    // The vertex at which a use starts, or the edge the builder does not hold.
    std::expected<VertexRef, BuildError> start_of(const Use& use) const;
    std::expected<VertexRef, BuildError> end_of(const Use& use) const;

private:
    std::expected<std::pair<StagedFace*, StagedLoop*>, BuildError> loop_at(FaceRef face, std::uint32_t loop);
    std::expected<std::pair<const StagedFace*, const StagedLoop*>, BuildError> loop_at(FaceRef face,
                                                                                       std::uint32_t loop) const;
    std::expected<void, BuildHalt> check(const auto& model, record::BodyKind kind, math::Meter& meter) const;

    Slots<StagedVertex, IdKind::Vertex> vertices_;
    Slots<StagedEdge, IdKind::Edge> edges_;
    Slots<StagedFace, IdKind::Face> faces_;
    double tolerance_;
    std::uint64_t genus_ = 0;
    std::vector<Use> spare_uses_;  // `mef`'s buffer for the loop it keeps; holds nothing staged
};

template <class Model>
std::expected<VertexRef, BuildError> Builder::keep_vertex(const Model& model, Assembled& assembled, VertexId id,
                                                          bool strict) {
    if (auto it = assembled.kept_vertices.find(id); it != assembled.kept_vertices.end()) {
        if (strict) return std::unexpected(BuildError::KeptTwice{EntityId(id)});
        return it->second;
    }
    auto found = model.vertex(id);
    if (!found) return std::unexpected(BuildError::Unresolved{id});
    const VertexRef ref = vertices_.insert({(*found)->point, (*found)->tolerance, id});
    assembled.kept_vertices.emplace(id, ref);
    return ref;
}

template <class Model>
std::expected<EdgeRef, BuildError> Builder::keep_edge(const Model& model, Assembled& assembled, EdgeId id,
                                                      bool strict) {
    if (auto it = assembled.kept_edges.find(id); it != assembled.kept_edges.end()) {
        if (strict) return std::unexpected(BuildError::KeptTwice{EntityId(id)});
        return it->second;
    }
    auto found = model.edge(id);
    if (!found) return std::unexpected(BuildError::Unresolved{id});
    const record::Edge edge = **found;
    const VertexRef start = NORVE_TRY(keep_vertex(model, assembled, edge.start, false));
    const VertexRef end = NORVE_TRY(keep_vertex(model, assembled, edge.end, false));
    const EdgeRef ref = edges_.insert({edge.geometry, edge.tolerance, id, {start, end}});
    assembled.kept_edges.emplace(id, ref);
    return ref;
}

std::expected<void, BuildHalt> Builder::check(const auto& model, record::BodyKind kind, math::Meter& meter) const {
    using record::BodyKind;
    auto ask = [&meter](std::size_t i) {
        return i % kStagedPerAsk == 0 ? meter.poll() : std::expected<void, math::Interrupted>{};
    };
    if (kind != BodyKind::Solid && kind != BodyKind::Sheet) return std::unexpected(BuildError::UnsupportedKind{kind});
    if (faces_.empty()) return std::unexpected(BuildError::NoFace{});

    // Per edge ref: how many uses, and the orientations of the first two.
    struct Uses {
        std::uint64_t count = 0;
        std::array<Orientation, 2> first{};
    };
    std::vector<Uses> uses(edges_.size());
    const auto faces = faces_.all();
    for (std::size_t f = 0; f < faces.size(); ++f) {
        NORVE_TRY(ask(f));
        const StagedFace& face = faces[f];
        const FaceRef fref{static_cast<std::uint32_t>(f)};
        if (!model.contains(face.surface)) return std::unexpected(BuildError::Unresolved{face.surface});
        if (face.kept && !model.contains(*face.kept)) return std::unexpected(BuildError::Unresolved{*face.kept});
        for (std::size_t k = 0; k < face.loops.size(); ++k) {
            const auto loop = static_cast<std::uint32_t>(k);
            const StagedLoop& l = face.loops[k];
            if (l.uses.empty()) return std::unexpected(BuildError::EmptyLoop{fref, loop});
            for (std::size_t j = 0; j < l.uses.size(); ++j) {
                const Use& use = l.uses[j];
                if (!use.pcurve)
                    return std::unexpected(BuildError::MissingPcurve{{fref, loop, static_cast<std::uint32_t>(j)}});
                if (!model.contains(*use.pcurve)) return std::unexpected(BuildError::Unresolved{*use.pcurve});
                if (!edges_.get(use.edge)) return std::unexpected(BuildError::NotAnEdge{use.edge});
                Uses& u = uses[use.edge.index];
                if (u.count < 2) u.first[u.count] = use.orientation;
                ++u.count;
            }
        }
    }
    const auto edges = edges_.all();
    for (std::size_t i = 0; i < edges.size(); ++i) {
        NORVE_TRY(ask(i));
        const StagedEdge& edge = edges[i];
        const EdgeRef ref{static_cast<std::uint32_t>(i)};
        const Uses& u = uses[i];
        const CurveId* curve = edge.geometry.curve();
        const bool fits = curve ? (u.count == 2 || (kind == BodyKind::Sheet && u.count == 1)) : u.count == 1;
        if (!fits) return std::unexpected(BuildError::UseCount{ref, u.count});
        if (curve && u.count == 2 && u.first[0] == u.first[1])
            return std::unexpected(BuildError::SameDirection{ref});
        if (curve && !model.contains(*curve)) return std::unexpected(BuildError::Unresolved{*curve});
        if (edge.kept && !model.contains(*edge.kept)) return std::unexpected(BuildError::Unresolved{*edge.kept});
        for (VertexRef v : edge.vertices)
            if (!vertices_.get(v)) return std::unexpected(BuildError::NotAVertex{v});
    }
    const auto vertices = vertices_.all();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        NORVE_TRY(ask(i));
        const StagedVertex& v = vertices[i];
        if (v.kept && !model.contains(*v.kept)) return std::unexpected(BuildError::Unresolved{*v.kept});
    }
    return {};
}

template <class Model>
std::expected<Built, BuildError> Builder::finish(Model& model, record::BodyKind kind) && {
    math::Meter unpolled;
    auto built = std::move(*this).finish(model, kind, unpolled);
    if (!built) return std::unexpected(std::move(built.error()).refusal());
    return std::move(*built);
}

template <class Model>
std::expected<Built, BuildHalt> Builder::finish(Model& model, record::BodyKind kind, math::Meter& meter) && {
    // The builder is released whatever the outcome.
    const Builder staged = std::move(*this);
    *this = Builder(staged.tolerance_);
    NORVE_TRY(staged.check(model, kind, meter));
    auto ask = [&meter](std::size_t i) {
        return i % kStagedPerAsk == 0 ? meter.poll() : std::expected<void, math::Interrupted>{};
    };
    return model.transaction([&](Model& m) -> std::expected<Built, BuildHalt> {
        Built built;
        const auto vertices = staged.vertices_.all();
        built.vertices.reserve(vertices.size());
        built.edges.reserve(staged.edges_.size());
        built.faces.reserve(staged.faces_.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            NORVE_TRY(ask(i));
            const StagedVertex& v = vertices[i];
            const VertexId id = v.kept ? *v.kept : m.push_vertex(record::Vertex{v.point, v.tolerance});
            built.vertices.emplace_hint(built.vertices.end(), VertexRef{static_cast<std::uint32_t>(i)}, id);
        }
        // Both maps hold every ref from 0 up, so the entry of ref k is the k-th (`check` found
        // every ref an edge or a use names).
        auto vertex_id = [&](VertexRef ref) { return std::next(built.vertices.begin(), ref.index)->second; };
        auto edge_id = [&](EdgeRef ref) { return std::next(built.edges.begin(), ref.index)->second; };

        const auto edges = staged.edges_.all();
        for (std::size_t i = 0; i < edges.size(); ++i) {
            NORVE_TRY(ask(i));
            const StagedEdge& e = edges[i];
            const EdgeId id = e.kept ? *e.kept
                                     : m.push_edge(record::Edge{e.geometry, vertex_id(e.vertices[0]),
                                                                vertex_id(e.vertices[1]), e.tolerance});
            built.edges.emplace_hint(built.edges.end(), EdgeRef{static_cast<std::uint32_t>(i)}, id);
        }

        // Each face's use by its shell, grouped by shell number below.
        std::vector<std::pair<std::uint64_t, Face>> shell_uses;
        const auto faces = staged.faces_.all();
        shell_uses.reserve(faces.size());
        for (std::size_t i = 0; i < faces.size(); ++i) {
            NORVE_TRY(ask(i));
            const StagedFace& f = faces[i];
            FaceId id;
            if (f.kept) {
                id = *f.kept;
            } else {
                record::Face face{f.surface, {}, f.tolerance};
                face.loops.reserve(f.loops.size());
                for (const StagedLoop& l : f.loops) {
                    record::Loop loop;
                    loop.coedges.reserve(l.uses.size());
                    for (const Use& u : l.uses) loop.coedges.push_back({edge_id(u.edge), u.orientation, *u.pcurve});
                    if (f.reversed) {
                        std::reverse(loop.coedges.begin(), loop.coedges.end());
                        for (record::Coedge& c : loop.coedges) c.orientation = reversed(c.orientation);
                    }
                    face.loops.push_back(std::move(loop));
                }
                id = m.push_face(std::move(face));
            }
            built.faces.emplace_hint(built.faces.end(), FaceRef{static_cast<std::uint32_t>(i)}, id);
            shell_uses.emplace_back(f.shell, Face{id, f.reversed ? Orientation::Reversed : Orientation::Forward});
        }

        // Shells in ascending number, each with its faces in staging order. A stable sort takes
        // a heap buffer, so faces already in shell order (the usual case) skip it.
        auto by_number = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (!std::is_sorted(shell_uses.begin(), shell_uses.end(), by_number))
            std::stable_sort(shell_uses.begin(), shell_uses.end(), by_number);
        record::Body body{kind, {}, {}, {}};
        for (std::size_t first = 0; first < shell_uses.size();) {
            std::size_t last = first + 1;
            while (last < shell_uses.size() && shell_uses[last].first == shell_uses[first].first) ++last;
            record::Shell shell;
            shell.faces.reserve(last - first);
            for (std::size_t k = first; k < last; ++k) shell.faces.push_back(shell_uses[k].second);
            const ShellId id = m.push_shell(std::move(shell));
            built.shells.push_back(id);
            body.shells.push_back(Shell{id, Orientation::Forward});
            first = last;
        }
        built.body = Body{m.push_body(std::move(body)), Orientation::Forward};
        return built;
    });
}

}  // namespace norve::topo
