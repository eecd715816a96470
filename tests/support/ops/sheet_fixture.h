// tests/support/ops/sheet_fixture.h: open sheets of planar quadrilaterals made through the builder's sheet
// assembly.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geom/surface.h"
#include "ops/construct/primitive_box.h"
#include "topo/build/assembly.h"

namespace norve::ops::testing {

// One face per polygon (corner indices counter-clockwise about the face's side), each on its own
// plane through its first corner; polygons sharing two consecutive corners share that edge.
inline topo::Assembly planar_assembly(topo::Model& model, const std::vector<platform::Vec3>& points,
                                      const std::vector<std::vector<std::uint64_t>>& polygons) {
    topo::Assembly assembly;
    for (platform::Vec3 p : points) assembly.vertices.push_back(topo::VertexSpec::New{p, 1e-7});
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> edges;
    std::vector<topo::FaceSpec> faces;
    for (const auto& polygon : polygons) {
        const std::size_t n = polygon.size();
        platform::Vec3 normal{0, 0, 0};  // Newell's: the polygon's area vector
        for (std::size_t i = 0; i < n; ++i) normal = normal + points[polygon[i]].cross(points[polygon[(i + 1) % n]]);
        const platform::Vec3 a = points[polygon[0]];
        const math::Frame frame = *math::Frame::make(a, normal, points[polygon[1]] - a);
        const topo::SurfaceId plane = model.add_surface(geom::Surface(geom::Plane{frame}));
        std::vector<topo::UseSpec> loop;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t from = polygon[i], to = polygon[(i + 1) % n];
            const auto key = std::minmax(from, to);
            auto it = edges.find(key);
            if (it == edges.end()) {
                const auto geometry = *line(model, points[key.first], points[key.second]);
                it = edges.emplace(key, assembly.edges.size()).first;
                assembly.edges.push_back(topo::EdgeSpec::New{geometry, topo::VertexKey::Spec{key.first},
                                                             topo::VertexKey::Spec{key.second}, 1e-7});
            }
            // Parameterised like the edge, from its start to its end, whichever way the loop runs.
            const topo::Curve2Id pcurve = *line_in_plane(model, frame, points[key.first], points[key.second]);
            loop.push_back({topo::EdgeKey::Spec{it->second}, pcurve,
                            from == key.first ? topo::Orientation::Forward : topo::Orientation::Reversed});
        }
        faces.push_back(topo::FaceSpec::New{{loop}, plane, 1e-7, topo::Orientation::Forward});
    }
    assembly.shells.push_back(std::move(faces));
    return assembly;
}

// One face per quad (corner indices counter-clockwise about the face's side), each on its own
// plane through its first corner; quads sharing two corners share that edge.
inline topo::Body quads_sheet(topo::Model& model, const std::vector<platform::Vec3>& points,
                              const std::vector<std::array<std::uint64_t, 4>>& quads) {
    std::vector<std::vector<std::uint64_t>> polygons;
    for (const auto& q : quads) polygons.push_back({q.begin(), q.end()});
    auto staged = topo::Builder::assemble_sheet(model, planar_assembly(model, points, polygons), 1e-7);
    if (!staged) throw std::runtime_error(staged.error().message());
    auto built = std::move(staged->first).finish(model, topo::record::BodyKind::Sheet);
    if (!built) throw std::runtime_error(built.error().message());
    return built->body;
}

// The unit square in the plane z = `z`, facing +z: one face whose four edges are each used once.
inline topo::Body square_sheet(topo::Model& model, double z = 0.0) {
    return quads_sheet(model, {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}, {{0, 1, 2, 3}});
}

}  // namespace norve::ops::testing
