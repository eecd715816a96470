// mesh/tessellate.cpp
#include "mesh/tessellate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/param.h"
#include "geom/region/polygon2.h"
#include "geom/surface.h"
#include "mesh/edge_counts.h"
#include "mesh/face_triangles.h"
#include "mesh/lattice.h"
#include "platform/try.h"
#include "topo/held.h"
#include "topo/walk.h"

namespace norve::mesh {

using geom::region::Polygon2;
using platform::Vec2;
using topo::EdgeId;
using topo::FaceId;
using topo::VertexId;

namespace {

// One loop's ring through the shared edge samples: each coedge's samples in walking order but
// its last, which is the next coedge's first; consecutive equal points once; no closing repeat.
struct Ring {
    std::vector<Vec2> points;
    std::vector<std::uint32_t> indices;
};

std::expected<Ring, MeshError> ring_of(const topo::Model& model, const topo::record::Loop& loop,
                                       const std::map<EdgeId, EdgeSamples>& samples) {
    Ring ring;
    const auto add = [&ring](Vec2 p, std::uint32_t index) {
        if (!ring.points.empty() && p == ring.points.back()) return;
        ring.points.push_back(p);
        ring.indices.push_back(index);
    };
    for (const topo::record::Coedge& coedge : loop.coedges) {
        const auto found = samples.find(coedge.edge);
        if (found == samples.end()) return std::unexpected(topo::NotFound{coedge.edge});
        const auto pcurve = NORVE_TRY(model.curve2(coedge.pcurve));
        const EdgeSamples& s = found->second;
        const std::size_t n = s.params.size() - 1;
        if (coedge.orientation == topo::Orientation::Forward) {
            for (std::size_t j = 0; j < n; ++j) add(pcurve->point(s.params[j]), s.indices[j]);
        } else {
            for (std::size_t j = n; j >= 1; --j) add(pcurve->point(s.params[j]), s.indices[j]);
        }
    }
    if (ring.points.size() > 1 && ring.points.front() == ring.points.back()) {
        ring.points.pop_back();
        ring.indices.pop_back();
    }
    return ring;
}

// The ring scaled by (su, sv). Scaling may round two neighbouring points onto one; such a point
// is dropped from the scaled polygon, the unscaled polygon and the index ring alike, so that the
// triangulation's point numbers keep naming the right positions.
struct ScaledLoop {
    Polygon2 scaled;
    Polygon2 unscaled;
    std::vector<std::uint32_t> indices;
};

// Points already filtered as `Polygon2::from_points` filters them (consecutive repeats once, no
// closing repeat), made a polygon without a copy; `indices` is the length of their index ring.
std::expected<Polygon2, MeshError> filtered_polygon(std::vector<Vec2> points, std::size_t indices) {
    if (points.size() != indices)
        return std::unexpected(MeshError::Internal{"a loop's ring and its index ring differ in length"});
    return Polygon2(std::move(points), {}, 0.0);
}

std::expected<ScaledLoop, MeshError> scaled_loop(Polygon2 polygon, std::vector<std::uint32_t> indices, double su,
                                                 double sv) {
    const std::vector<Vec2>& points = polygon.points();
    // Consecutive equal points once and no closing repeat, as `Polygon2::from_points` keeps them.
    std::vector<Vec2> scaled;
    scaled.reserve(points.size());
    for (const Vec2 p : points) {
        const Vec2 q{p.x * su, p.y * sv};
        if (scaled.empty() || !(q == scaled.back())) scaled.push_back(q);
    }
    if (scaled.size() > 1 && scaled.front() == scaled.back()) scaled.pop_back();
    ScaledLoop out;
    if (scaled.size() == points.size()) {
        out.scaled = NORVE_TRY(filtered_polygon(std::move(scaled), indices.size()));
        out.unscaled = std::move(polygon);
        out.indices = std::move(indices);
        return out;
    }
    // Some points merged: keep the unscaled points and indices of those the scaled ring kept.
    std::vector<Vec2> kept;
    std::vector<std::uint32_t> kept_indices;
    scaled.clear();
    for (std::size_t j = 0; j < points.size(); ++j) {
        const Vec2 q{points[j].x * su, points[j].y * sv};
        if (!scaled.empty() && q == scaled.back()) continue;
        scaled.push_back(q);
        kept.push_back(points[j]);
        kept_indices.push_back(indices[j]);
    }
    if (scaled.size() > 1 && scaled.front() == scaled.back()) {
        scaled.pop_back();
        kept.pop_back();
        kept_indices.pop_back();
    }
    out.scaled = NORVE_TRY(filtered_polygon(std::move(scaled), kept_indices.size()));
    out.unscaled = Polygon2::from_points(kept);
    out.indices = std::move(kept_indices);
    return out;
}

}  // namespace

std::vector<double> edge_params(double t0, double t1, std::uint64_t n) {
    std::vector<double> params(n + 1);
    const double dn = static_cast<double>(n);
    for (std::uint64_t k = 0; k <= n; ++k) {
        const double f = static_cast<double>(k) / dn;
        params[k] = f * t1 + (1.0 - f) * t0;
    }
    params.front() = t0;
    params.back() = t1;
    return params;
}

std::expected<TriMesh, MeshError> tessellate(const topo::Model& model, topo::Body body, double chord,
                                             math::Meter& meter) {
    return tessellate_under(model, body, std::nullopt, false, chord, meter);
}

std::expected<TriMesh, MeshError> tessellate_faces(const topo::Model& model, topo::Body body,
                                                   std::span<const FaceId> faces, const MeshOptions& options,
                                                   math::Meter& meter) {
    return tessellate_under(model, body, faces, options.corner_normals, options.chord, meter);
}

namespace {

// The faces a call meshes, in walk order, and which of the walk's faces they are: every face, or
// those listed (each of which must belong to the body).
struct Selection {
    std::vector<bool> is_selected;
    std::vector<topo::Face> faces;
};

std::expected<Selection, MeshError> select_faces(const topo::Walk& walk, topo::Body body,
                                                 std::optional<std::span<const FaceId>> faces) {
    std::set<FaceId> requested;
    if (faces) {
        std::set<FaceId> of_body;
        for (const topo::Face& f : walk.faces) of_body.insert(f.id);
        for (const FaceId f : *faces)
            if (!of_body.contains(f)) return std::unexpected(MeshError::NotInBody{f, body});
        requested.insert(faces->begin(), faces->end());
    }
    Selection out;
    out.is_selected.resize(walk.faces.size());
    for (std::size_t f = 0; f < walk.faces.size(); ++f) {
        out.is_selected[f] = !faces || requested.contains(walk.faces[f].id);
        if (out.is_selected[f]) out.faces.push_back(walk.faces[f]);
    }
    return out;
}

// The edges the selected faces use, and the edges and vertices to mesh in walk order: all of the
// body's when every face is meshed, else only those the selected faces reach.
struct Meshed {
    std::set<EdgeId> used_edges;
    std::vector<EdgeId> edges;
    std::vector<VertexId> vertices;
};

std::expected<Meshed, MeshError> meshed_entities(const topo::Model& model, const topo::Walk& walk,
                                                 const std::vector<topo::Face>& selected, bool every_face) {
    Meshed out;
    for (const topo::Face& f : selected) {
        const topo::record::Face* face = NORVE_TRY(model.face(f.id));
        for (const topo::record::Loop& loop : face->loops)
            for (const topo::record::Coedge& coedge : loop.coedges) out.used_edges.insert(coedge.edge);
    }
    for (const topo::Edge& e : walk.edges)
        if (every_face || out.used_edges.contains(e.id)) out.edges.push_back(e.id);
    if (every_face) {
        for (const topo::Vertex& v : walk.vertices) out.vertices.push_back(v.id);
        return out;
    }
    std::set<VertexId> used;
    for (const EdgeId e : out.edges) {
        const topo::record::Edge* edge = NORVE_TRY(model.edge(e));
        used.insert(edge->start);
        used.insert(edge->end);
    }
    for (const topo::Vertex& v : walk.vertices)
        if (used.contains(v.id)) out.vertices.push_back(v.id);
    return out;
}

// Each meshed vertex's position, pushed in order; the map gives its position number.
std::expected<std::map<VertexId, std::uint32_t>, MeshError> push_vertices(const topo::Model& model,
                                                                          const std::vector<VertexId>& vertices,
                                                                          TriMesh& mesh) {
    std::map<VertexId, std::uint32_t> index;
    for (const VertexId v : vertices) {
        const topo::record::Vertex* vertex = NORVE_TRY(model.vertex(v));
        index.emplace(v, NORVE_TRY(mesh.push_position(vertex->point)));
    }
    return index;
}

// Each meshed edge sampled once, its inner points pushed as positions and its run recorded; a
// degenerate edge is its start vertex repeated.
std::expected<std::map<EdgeId, EdgeSamples>, MeshError> sample_edges(
    const topo::Model& model, const topo::Walk& walk, const std::vector<EdgeId>& edges,
    const std::map<VertexId, std::uint32_t>& vertex_index, const std::map<EdgeId, double>& asked_of, double chord,
    TriMesh& mesh, math::Meter& meter) {
    std::map<EdgeId, EdgeSamples> samples;
    for (const EdgeId e : edges) {
        NORVE_TRY(meter.tick());
        const topo::record::Edge* edge = NORVE_TRY(model.edge(e));
        const double t0 = edge->geometry.range().lo(), t1 = edge->geometry.range().hi();
        const auto start = vertex_index.find(edge->start);
        if (start == vertex_index.end()) return std::unexpected(topo::NotFound{edge->start});
        const auto end = vertex_index.find(edge->end);
        if (end == vertex_index.end()) return std::unexpected(topo::NotFound{edge->end});
        std::optional<geom::Curve> curve;
        if (const topo::CurveId* c = edge->geometry.curve()) curve.emplace(*NORVE_TRY(model.curve(*c)));
        std::optional<double> asked;
        if (const auto found = asked_of.find(e); found != asked_of.end()) asked = found->second;
        const geom::ChordCount own = curve ? curve->chord_count(t0, t1, chord) : geom::ChordCount{};
        const std::uint64_t n = NORVE_TRY(edge_segment_count(model, walk, e, chord, own, asked, meter));
        EdgeSamples s;
        s.params = edge_params(t0, t1, n);
        if (!curve) {
            s.indices.assign(n + 1, start->second);
            NORVE_TRY(mesh.push_edge(e, std::span(&start->second, 1)));
        } else {
            s.indices.reserve(n + 1);
            s.indices.push_back(start->second);
            for (std::uint64_t k = 1; k < n; ++k) {
                // An edge may take millions of samples: the poll is asked every 4096 (uncharged).
                if (k % 4096 == 0) NORVE_TRY(meter.poll());
                s.indices.push_back(NORVE_TRY(mesh.push_position(curve->point(s.params[k]))));
            }
            s.indices.push_back(end->second);
            NORVE_TRY(mesh.push_edge(e, s.indices));
        }
        samples.emplace(e, std::move(s));
    }
    return samples;
}

// A face's loops as polygons through the shared edge samples, with their position numbers.
struct FaceRings {
    std::vector<Polygon2> polygons;
    std::vector<std::vector<std::uint32_t>> rings;
};

std::expected<FaceRings, MeshError> face_rings(const topo::Model& model, const topo::record::Face& face,
                                               const std::map<EdgeId, EdgeSamples>& samples) {
    FaceRings out;
    out.polygons.reserve(face.loops.size());
    out.rings.reserve(face.loops.size());
    for (const topo::record::Loop& loop : face.loops) {
        Ring ring = NORVE_TRY(ring_of(model, loop, samples));
        out.polygons.push_back(NORVE_TRY(filtered_polygon(std::move(ring.points), ring.indices.size())));
        out.rings.push_back(std::move(ring.indices));
    }
    return out;
}

// The interior points of a face: its lattice, then the rings about a cone's apex unless an apex
// edge already bounds the face there.
std::expected<std::vector<Vec2>, MeshError> interior_points(const topo::Model& model, FaceId id,
                                                            const topo::record::Face& face,
                                                            const geom::Surface& surface,
                                                            const std::vector<Polygon2>& polygons,
                                                            const FaceSteps& steps, double chord, math::Meter& meter) {
    std::vector<Vec2> interior =
        NORVE_TRY(interior_grid(id, polygons, steps.box, steps.steps.du, steps.steps.dv, &meter));
    bool apex_edge = false;
    for (const topo::record::Loop& loop : face.loops)
        for (const topo::record::Coedge& coedge : loop.coedges)
            apex_edge = NORVE_TRY(model.edge(coedge.edge))->geometry.is_degenerate() || apex_edge;
    if (!apex_edge) {
        const std::vector<Vec2> cone = NORVE_TRY(cone_rings(id, surface, polygons, chord, steps.box, interior.size()));
        interior.insert(interior.end(), cone.begin(), cone.end());
    }
    return interior;
}

// One selected face ready to triangulate: its rings and interior points in the plane scaled so
// that chords are alike along u and v, its interior points pushed as positions, and its corner
// block entry when corner normals are asked.
std::expected<FaceWork, MeshError> face_work(const topo::Model& model, const topo::Face& selected,
                                             const FaceSteps& steps, const std::map<EdgeId, EdgeSamples>& samples,
                                             double chord, std::optional<CornerBlock>& block, TriMesh& mesh,
                                             math::Meter& meter) {
    const FaceId id = selected.id;
    const topo::record::Face* face = NORVE_TRY(model.face(id));
    FaceRings loops = NORVE_TRY(face_rings(model, *face, samples));
    std::vector<Polygon2>& polygons = loops.polygons;
    std::vector<std::vector<std::uint32_t>>& rings = loops.rings;
    const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(face->surface));
    const std::vector<Vec2> interior = NORVE_TRY(interior_points(model, id, *face, *surface, polygons, steps, chord, meter));
    std::vector<std::uint32_t> interior_indices;
    interior_indices.reserve(interior.size());
    for (const Vec2 p : interior) {
        NORVE_TRY(meter.tick());
        interior_indices.push_back(NORVE_TRY(mesh.push_position(surface->point(p.x, p.y))));
    }

    const auto [su, sv] = uv_scale(*surface, steps.box, steps.steps.du, steps.steps.dv);
    const bool reversed = selected.orientation == topo::Orientation::Reversed;
    FaceWork work;
    work.polygons.reserve(polygons.size());
    for (std::size_t e = 0; e < polygons.size(); ++e) {
        ScaledLoop loop = NORVE_TRY(scaled_loop(std::move(polygons[e]), std::move(rings[e]), su, sv));
        work.polygons.push_back(std::move(loop.scaled));
        polygons[e] = std::move(loop.unscaled);
        rings[e] = std::move(loop.indices);
    }
    work.interior.reserve(interior.size());
    for (const Vec2 p : interior) work.interior.push_back({p.x * su, p.y * sv});
    if (block)
        work.corner = NORVE_TRY(
            block->push_face(id, *surface, steps.box, reversed, polygons, rings, interior, interior_indices));
    work.rings = std::move(rings);
    work.interior_indices = std::move(interior_indices);
    work.face = id;
    work.reversed = reversed;
    return work;
}

}  // namespace

// The chord first; then the faces and the entities they reach; the edge sample counts, which
// every face of the body sets so that a face meshed alone meets its neighbours' edges; the
// vertices and edge samples, shared by every face; each face's work; and last the triangles.
std::expected<TriMesh, MeshError> tessellate_under(const topo::Model& model, topo::Body body,
                                                   std::optional<std::span<const FaceId>> faces,
                                                   bool corner_normals, double chord, math::Meter& meter) {
    if (!(std::isfinite(chord) && chord > 0.0)) return std::unexpected(MeshError::Chord{chord});
    const topo::Walk walk = NORVE_TRY(topo::walk(model, body));
    const Selection selection = NORVE_TRY(select_faces(walk, body, faces));
    const Meshed meshed = NORVE_TRY(meshed_entities(model, walk, selection.faces, !faces));
    const EdgeCounts counts =
        NORVE_TRY(edge_counts(model, walk, selection.is_selected, meshed.used_edges, chord, meter));

    TriMesh mesh;
    const std::map<VertexId, std::uint32_t> vertex_index = NORVE_TRY(push_vertices(model, meshed.vertices, mesh));
    std::map<EdgeId, EdgeSamples> samples =
        NORVE_TRY(sample_edges(model, walk, meshed.edges, vertex_index, counts.asked, chord, mesh, meter));

    std::optional<CornerBlock> block;
    if (corner_normals) block.emplace();
    std::vector<FaceWork> works;
    works.reserve(selection.faces.size());
    for (std::size_t i = 0; i < selection.faces.size(); ++i) {
        NORVE_TRY(meter.tick());
        if (i >= counts.selected_steps.size()) return std::unexpected(topo::NotFound{selection.faces[i].id});
        works.push_back(NORVE_TRY(
            face_work(model, selection.faces[i], counts.selected_steps[i], samples, chord, block, mesh, meter)));
    }

    // What only the face works needed goes before the triangulation, and the works before the
    // triangles are gathered: one call's peak memory is what the triangulation itself needs.
    samples.clear();
    mesh.shrink_to_fit();
    std::vector<FaceTriangles> triangles = NORVE_TRY(triangulate_faces(works, meter));
    std::vector<FaceId> ids;
    ids.reserve(works.size());
    for (const FaceWork& work : works) ids.push_back(work.face);
    std::vector<FaceWork>().swap(works);
    std::size_t total = 0;
    for (const FaceTriangles& face : triangles) total += face.triangles.size();
    mesh.reserve_triangles(total);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (block) block->push_triangles(triangles[i].corner_triangles);
        NORVE_TRY(mesh.push_face(ids[i], std::move(triangles[i].triangles)));
    }
    if (!block) return mesh;
    Corners corners = NORVE_TRY(std::move(*block).finish());
    return TriMesh::with_corners(std::move(mesh), std::move(corners));
}

}  // namespace norve::mesh
