// tests/support/ops/corner_cut_fixture.h
// A box's corner cut off by a hand-written rewrite, with the record reads it is built from.
#pragma once
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "geom/curve.h"
#include "geom/surface.h"
#include "ops/construct/primitive_box.h"
#include "ops/edit/rewrite.h"
#include "support/ops/expect_ok.h"
#include "topo/walk.h"

namespace norve::ops::testing {

// A face's stored loops, every use keeping its model edge.
inline std::vector<edit::StoredLoop> stored_loops(const topo::Model& model, topo::FaceId face) {
    std::vector<edit::StoredLoop> out;
    for (const auto& loop : (*model.face(face))->loops) {
        edit::StoredLoop& uses = out.emplace_back();
        for (const auto& c : loop.coedges) uses.push_back({topo::EdgeKey::Kept{c.edge}, c.pcurve, c.orientation});
    }
    return out;
}

inline platform::Vec3 point_of(const topo::Model& model, topo::VertexId v) { return (*model.vertex(v))->point; }

inline geom::Line line_of(const topo::Model& model, const topo::record::Edge& edge) {
    return std::get<geom::Line>(**model.curve(*edge.geometry.curve()));
}

inline math::Frame plane_of(const topo::Model& model, topo::FaceId face) {
    return std::get<geom::Plane>(**model.surface((*model.face(face))->surface)).frame;
}

inline topo::VertexId vertex_at(const topo::Model& model, const topo::Closure& closure, platform::Vec3 p) {
    for (topo::VertexId v : closure.vertices)
        if (point_of(model, v) == p) return v;
    throw std::runtime_error("no vertex there");
}

// The vertex a use ends at, in the direction it runs.
inline topo::VertexId end_of(const topo::record::Edge& edge, topo::Orientation orientation) {
    return orientation == topo::Orientation::Forward ? edge.end : edge.start;
}

// The corner of a box at `corner` cut off by the plane through the points at `depth` along its
// three edges: each edge there shortened, three new vertices (each replacing the corner), a cut
// edge across each of the corner's faces, and a triangle added to the shell at `shell` in the
// body's shell list. The corner may be a cavity's, whose faces the shell uses reversed: the
// triangle then faces the other way and is added reversed.
struct CornerCut {
    edit::Rewrite rewrite;
    topo::VertexId corner;
    std::vector<topo::EdgeId> edges;  // the corner's edges, ascending; vertex k and edge k belong to edges[k]
    std::vector<topo::FaceId> faces;  // the corner's faces, ascending
};

inline CornerCut corner_cut(topo::Model& model, topo::Body body, platform::Vec3 corner, double depth,
                            std::size_t shell_at = 0) {
    constexpr double kTol = 1e-7;
    const topo::Closure closure = *topo::closure(model, body);
    CornerCut cut;
    cut.corner = vertex_at(model, closure, corner);
    const topo::VertexId c = cut.corner;
    edit::Rewrite& r = cut.rewrite;
    std::map<topo::EdgeId, std::size_t> shortened;
    std::vector<platform::Vec3> points;
    for (topo::EdgeId e : closure.edges) {
        const topo::record::Edge& edge = **model.edge(e);
        if (edge.start != c && edge.end != c) continue;
        const std::size_t k = points.size();
        const platform::Vec3 other = point_of(model, edge.start == c ? edge.end : edge.start);
        const platform::Vec3 p = corner + (other - corner) * (depth / (other - corner).norm());
        const double t = line_of(model, edge).parameter(p);
        const auto& range = edge.geometry.range();
        const auto part = edge.start == c ? *math::Interval::make(t, range.hi()) : *math::Interval::make(range.lo(), t);
        const topo::VertexKey at_p = topo::VertexKey::Spec{k};
        r.vertices.push_back(topo::VertexSpec::New{p, kTol});
        r.vertex_parents.emplace(k, c);
        r.edges.push_back({topo::EdgeSpec::New{topo::record::EdgeGeometry::Curve{*edge.geometry.curve(), part},
                                               edge.start == c ? at_p : topo::VertexKey::Kept{edge.start},
                                               edge.start == c ? topo::VertexKey::Kept{edge.end} : at_p, edge.tolerance},
                           e});
        shortened.emplace(e, k);
        cut.edges.push_back(e);
        points.push_back(p);
    }

    // The corner's faces: the use arriving at the corner and the one leaving it are shortened,
    // with the cut edge between them (stored form, so it runs forward).
    const topo::Shell shell_use = (*model.body(body.id))->shells.at(shell_at);
    const topo::record::Shell& shell = **model.shell(shell_use.id);
    struct Across {
        std::size_t from, to;  // the vertex specs it joins
        topo::Orientation in_shell;  // how its box face uses it, as the shell places the face
    };
    std::vector<Across> across;
    for (const topo::Face& use : shell.faces) {
        std::vector<edit::StoredLoop> loops = stored_loops(model, use.id);
        edit::StoredLoop& loop = loops.front();
        const auto& coedges = (*model.face(use.id))->loops.front().coedges;
        for (std::size_t i = 0; i < coedges.size(); ++i) {
            const auto& in = coedges[i];
            const auto& out = coedges[(i + 1) % coedges.size()];
            if (end_of(**model.edge(in.edge), in.orientation) != c) continue;
            const std::size_t a = shortened.at(in.edge), b = shortened.at(out.edge);
            const auto geometry = ok(line(model, points[a], points[b]));
            const topo::Curve2Id pcurve = ok(line_in_plane(model, plane_of(model, use.id), points[a], points[b]));
            const std::size_t spec = r.edges.size();
            r.edges.push_back({topo::EdgeSpec::New{geometry, topo::VertexKey::Spec{a}, topo::VertexKey::Spec{b}, kTol},
                               std::nullopt});
            across.push_back({a, b, topo::compose(shell_use.orientation, use.orientation)});
            edit::StoredLoop rebuilt;
            for (std::size_t j = 0; j < loop.size(); ++j) {
                edit::StoredUse u = loop[j];
                if (auto it = shortened.find(coedges[j].edge); it != shortened.end()) u.edge = topo::EdgeKey::Spec{it->second};
                rebuilt.push_back(u);
                if (j == i) rebuilt.push_back({topo::EdgeKey::Spec{spec}, pcurve, topo::Orientation::Forward});
            }
            loop = std::move(rebuilt);
            r.loops.emplace(use.id, std::move(loops));
            cut.faces.push_back(use.id);
            break;
        }
    }
    std::sort(cut.faces.begin(), cut.faces.end());

    // The triangle uses each cut edge against its box face, chained vertex to vertex.
    const platform::Vec3 centre = (points[0] + points[1] + points[2]) * (1.0 / 3.0);
    const math::Frame frame = *math::Frame::make(points[0], corner - centre, points[1] - points[0]);
    edit::StoredLoop triangle;
    std::vector<platform::Vec3> runs;  // the triangle's corners in the order it runs them
    std::size_t at = across.front().to;  // the first cut edge's start as the triangle runs it
    for (std::size_t n = 0; n < across.size(); ++n) {
        for (std::size_t k = 0; k < across.size(); ++k) {
            const topo::Orientation own = reversed(across[k].in_shell);
            const std::size_t from = own == topo::Orientation::Forward ? across[k].from : across[k].to;
            if (from != at) continue;
            runs.push_back(points[from]);
            const std::size_t spec = cut.edges.size() + k;
            triangle.push_back({topo::EdgeKey::Spec{spec},
                                ok(line_in_plane(model, frame, points[across[k].from], points[across[k].to])), own});
            at = own == topo::Orientation::Forward ? across[k].to : across[k].from;
            break;
        }
    }
    // The triangle as the shell runs it faces away from the material; added reversed when that is
    // against its plane's normal, its loop then stored the other way round.
    const platform::Vec3 turn = (runs[1] - runs[0]).cross(runs[2] - runs[1]);
    const topo::Orientation facing =
        turn.dot(frame.z()) > 0 ? topo::Orientation::Forward : topo::Orientation::Reversed;
    if (facing == topo::Orientation::Reversed) {
        std::reverse(triangle.begin(), triangle.end());
        for (edit::StoredUse& u : triangle) u.orientation = reversed(u.orientation);
    }
    r.added.push_back({{triangle}, shell_at, model.add_surface(geom::Surface(geom::Plane{frame})), kTol, facing});
    return cut;
}

}  // namespace norve::ops::testing
