// topo/walk.h
#pragma once
#include <algorithm>
#include <expected>
#include <set>
#include <utility>
#include <vector>

#include "math/control.h"
#include "topo/entity.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/held.h"

namespace norve::topo {

// A body's shells, faces, edges and vertices in visit order, each id once, each with the
// orientation in which it was first reached.
struct Walk {
    std::vector<Shell> shells;
    std::vector<Face> faces;
    std::vector<Edge> edges;
    std::vector<Vertex> vertices;

    friend bool operator==(const Walk&, const Walk&) = default;
};

// The ids already visited during one walk.
struct Seen {
    std::set<ShellId> shells;
    std::set<FaceId> faces;
    std::set<EdgeId> edges;
    std::set<VertexId> vertices;
};

// Everything a body reaches, each list ascending and without repeats; the body itself is not in it.
struct Closure {
    std::vector<ShellId> shells;
    std::vector<FaceId> faces;
    std::vector<EdgeId> edges;
    std::vector<VertexId> vertices;
    std::vector<CurveId> curves;
    std::vector<SurfaceId> surfaces;
    std::vector<Curve2Id> curve2s;

    friend bool operator==(const Closure&, const Closure&) = default;
};

// One coedge of a loop as the face-domain code needs it: its parameter-space curve (a copy,
// read through `->` or `*`), its edge's range as stored, and the coedge's orientation.
template <class Curve2>
struct LoopPiece {
    Held<Curve2> curve;
    double start;
    double end;
    Orientation orientation;
};

// One walk step: lists the edge (unless dead or seen) and then its vertices, the one at the
// start of the edge as walked first. `Model` is any `BasicModel` (topo/model.h).
template <class Model>
void visit_edge(const Model& model, Edge edge, Walk& out, Seen& seen) {
    auto rec = model.edge(edge.id);
    if (!rec || seen.edges.contains(edge.id)) return;
    seen.edges.insert(edge.id);
    out.edges.push_back(edge);
    const record::Edge& e = **rec;
    const bool forward = edge.orientation == Orientation::Forward;
    for (VertexId v : {forward ? e.start : e.end, forward ? e.end : e.start}) {
        if (!model.vertex(v) || seen.vertices.contains(v)) continue;
        seen.vertices.insert(v);
        out.vertices.push_back({v, edge.orientation});
    }
}

// How many faces a walk or a closure takes between two asks of the poll: a fuse of thousands of
// operands gives a body of tens of thousands of faces, a walk of which lasts a tenth of a second.
inline constexpr std::size_t kFacesPerAsk = 1024;

// Depth first through shells, faces, loops and coedges, then free edges, then free vertices;
// dead references are skipped silently, only a dead body is an error. `meter`'s poll is asked
// (uncharged) before the first face and every `kFacesPerAsk` faces after it; its stop ends the walk.
template <class Model>
std::expected<std::expected<Walk, NotFound>, math::Interrupted> walk(const Model& model, Body body,
                                                                     math::Meter& meter) {
    using Walked = std::expected<Walk, NotFound>;
    auto found = model.body(body.id);
    if (!found) return Walked(std::unexpected(found.error()));
    const record::Body& b = **found;
    Walk out;
    Seen seen;
    std::size_t faces_seen = 0;
    for (const Shell& shell_use : b.shells) {
        auto shell = model.shell(shell_use.id);
        if (!shell || seen.shells.contains(shell_use.id)) continue;
        seen.shells.insert(shell_use.id);
        const Orientation s = compose(shell_use.orientation, body.orientation);
        out.shells.push_back({shell_use.id, s});
        for (const Face& face_use : (*shell)->faces) {
            if (faces_seen++ % kFacesPerAsk == 0)
                if (auto asked = meter.poll(); !asked) return std::unexpected(asked.error());
            auto face = model.face(face_use.id);
            if (!face || seen.faces.contains(face_use.id)) continue;
            seen.faces.insert(face_use.id);
            const Orientation f = compose(face_use.orientation, s);
            out.faces.push_back({face_use.id, f});
            for (const record::Loop& loop : (*face)->loops)
                for (const record::Coedge& coedge : loop.coedges)
                    visit_edge(model, Edge{coedge.edge, compose(coedge.orientation, f)}, out, seen);
        }
    }
    for (const Edge& edge_use : b.free_edges)
        visit_edge(model, Edge{edge_use.id, compose(edge_use.orientation, body.orientation)}, out, seen);
    for (VertexId v : b.free_vertices) {
        if (!model.vertex(v) || seen.vertices.contains(v)) continue;
        seen.vertices.insert(v);
        out.vertices.push_back({v, body.orientation});
    }
    return Walked(std::move(out));
}

// The same walk, unpolled.
template <class Model>
std::expected<Walk, NotFound> walk(const Model& model, Body body) {
    math::Meter unpolled;
    return *walk(model, body, unpolled);
}

// Each runs a full walk and keeps one list; callers that need several take the `Walk` once.
template <class Model>
std::expected<std::vector<Shell>, NotFound> shells(const Model& model, Body body) {
    auto w = walk(model, body);
    if (!w) return std::unexpected(w.error());
    return std::move(w->shells);
}
template <class Model>
std::expected<std::vector<Face>, NotFound> faces(const Model& model, Body body) {
    auto w = walk(model, body);
    if (!w) return std::unexpected(w.error());
    return std::move(w->faces);
}
template <class Model>
std::expected<std::vector<Edge>, NotFound> edges(const Model& model, Body body) {
    auto w = walk(model, body);
    if (!w) return std::unexpected(w.error());
    return std::move(w->edges);
}
template <class Model>
std::expected<std::vector<Vertex>, NotFound> vertices(const Model& model, Body body) {
    auto w = walk(model, body);
    if (!w) return std::unexpected(w.error());
    return std::move(w->vertices);
}

// The live bodies of the model in index order, each forward.
template <class Model>
std::vector<Body> bodies(const Model& model) {
    std::vector<Body> out;
    model.template arena<IdKind::Body>().slots([&](std::uint32_t i, std::uint32_t g, const record::Body* b) {
        if (b != nullptr) out.push_back({BodyId{i, g}, Orientation::Forward});
    });
    return out;
}

// The edges that bound a face, each once, in the order of its loops (the outer first) and their
// coedges, each with the orientation of its first use composed with the face's.
template <class Model>
std::expected<std::vector<Edge>, NotFound> edges_of(const Model& model, Face face) {
    auto found = model.face(face.id);
    if (!found) return std::unexpected(found.error());
    std::vector<Edge> out;
    std::set<EdgeId> seen;
    for (const record::Loop& loop : (*found)->loops)
        for (const record::Coedge& c : loop.coedges)
            if (seen.insert(c.edge).second) out.push_back({c.edge, compose(c.orientation, face.orientation)});
    return out;
}

// The vertices at the two ends of an edge in the direction it is used: a reversed edge starts at
// its curve's end. Both forward; a closed edge gives one vertex twice.
template <class Model>
std::expected<std::pair<Vertex, Vertex>, NotFound> vertices_of(const Model& model, Edge edge) {
    auto found = model.edge(edge.id);
    if (!found) return std::unexpected(found.error());
    const record::Edge& e = **found;
    const bool forward = edge.orientation == Orientation::Forward;
    return std::pair{Vertex{forward ? e.start : e.end, Orientation::Forward},
                     Vertex{forward ? e.end : e.start, Orientation::Forward}};
}

// The faces of a body that use an edge, in the body's face order (a seam's face once).
template <class Model>
std::expected<std::vector<Face>, NotFound> faces_of(const Model& model, Body body, Edge edge) {
    auto uses = model.edge_uses(edge.id);
    if (!uses) return std::unexpected(uses.error());
    auto walked = faces(model, body);
    if (!walked) return std::unexpected(walked.error());
    std::vector<Face> out;
    for (const Face& f : *walked)
        if (std::any_of(uses->begin(), uses->end(), [&](const auto& u) { return u.face == f.id; })) out.push_back(f);
    return out;
}

// The edges of a body that start or end at a vertex, in the body's edge order.
template <class Model>
std::expected<std::vector<Edge>, NotFound> edges_at(const Model& model, Body body, Vertex vertex) {
    auto at = model.vertex_edges(vertex.id);
    if (!at) return std::unexpected(at.error());
    auto walked = edges(model, body);
    if (!walked) return std::unexpected(walked.error());
    std::vector<Edge> out;
    for (const Edge& e : *walked)
        if (std::find(at->begin(), at->end(), e.id) != at->end()) out.push_back(e);
    return out;
}

// The sorted ids of a body's walk plus the geometry its live edges, faces and coedges name
// (only geometry ids that resolve). `meter`'s poll is asked (uncharged) through the walk and
// before the first face and the first edge and every `kFacesPerAsk` after each; its stop ends it.
template <class Model>
std::expected<std::expected<Closure, NotFound>, math::Interrupted> closure(const Model& model, Body body,
                                                                           math::Meter& meter) {
    using Closed = std::expected<Closure, NotFound>;
    auto walked = walk(model, body, meter);
    if (!walked) return std::unexpected(walked.error());
    auto& w = *walked;
    if (!w) return Closed(std::unexpected(w.error()));
    auto ask = [&meter](std::size_t i) {
        return i % kFacesPerAsk == 0 ? meter.poll() : std::expected<void, math::Interrupted>{};
    };
    Closure out;
    std::set<CurveId> curves;
    std::set<SurfaceId> surfaces;
    std::set<Curve2Id> curve2s;
    for (const Shell& s : w->shells) out.shells.push_back(s.id);
    for (std::size_t i = 0; i < w->faces.size(); ++i) {
        if (auto asked = ask(i); !asked) return std::unexpected(asked.error());
        const Face& f = w->faces[i];
        out.faces.push_back(f.id);
        auto face = model.face(f.id);
        if (!face) continue;
        if (model.contains((*face)->surface)) surfaces.insert((*face)->surface);
        for (const record::Loop& loop : (*face)->loops)
            for (const record::Coedge& c : loop.coedges)
                if (model.contains(c.pcurve)) curve2s.insert(c.pcurve);
    }
    for (std::size_t i = 0; i < w->edges.size(); ++i) {
        if (auto asked = ask(i); !asked) return std::unexpected(asked.error());
        const Edge& e = w->edges[i];
        out.edges.push_back(e.id);
        auto edge = model.edge(e.id);
        if (!edge) continue;
        if (const CurveId* c = (*edge)->geometry.curve(); c && model.contains(*c)) curves.insert(*c);
    }
    for (const Vertex& v : w->vertices) out.vertices.push_back(v.id);
    std::sort(out.shells.begin(), out.shells.end());
    std::sort(out.faces.begin(), out.faces.end());
    std::sort(out.edges.begin(), out.edges.end());
    std::sort(out.vertices.begin(), out.vertices.end());
    out.curves.assign(curves.begin(), curves.end());
    out.surfaces.assign(surfaces.begin(), surfaces.end());
    out.curve2s.assign(curve2s.begin(), curve2s.end());
    return Closed(std::move(out));
}

// The same closure, unpolled.
template <class Model>
std::expected<Closure, NotFound> closure(const Model& model, Body body) {
    math::Meter unpolled;
    return *closure(model, body, unpolled);
}

// One piece per coedge; the first coedge whose edge (tested first) or pcurve does not resolve
// decides the error.
template <class Model>
auto loop_pieces(const Model& model, const record::Loop& loop)
    -> std::expected<std::vector<LoopPiece<typename Model::Curve2>>, NotFound> {
    std::vector<LoopPiece<typename Model::Curve2>> out;
    out.reserve(loop.coedges.size());
    for (const record::Coedge& c : loop.coedges) {
        auto edge = model.edge(c.edge);
        if (!edge) return std::unexpected(edge.error());
        auto curve = model.curve2(c.pcurve);
        if (!curve) return std::unexpected(curve.error());
        const math::Interval& range = (*edge)->geometry.range();
        out.push_back({*std::move(curve), range.lo(), range.hi(), c.orientation});
    }
    return out;
}

}  // namespace norve::topo
