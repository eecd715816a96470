// tests/support/mesh/mesh_fixture.h: small meshes built in code, shared by the mesh and io suites.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "mesh/trimesh.h"

namespace norve::mesh::fixture {

// The corners of the box from (0, 0, 0) to `size`: corner i has x = bit 0, y = bit 1, z = bit 2.
inline platform::Vec3 box_corner(int i, platform::Vec3 size) {
    return {(i & 1) ? size.x : 0.0, (i & 2) ? size.y : 0.0, (i & 4) ? size.z : 0.0};
}

// The six faces as quads of corners, counter-clockwise seen from outside: -z, +z, -y, +y, -x, +x.
inline constexpr std::array<std::array<std::uint32_t, 4>, 6> kBoxQuads{{
    {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5},
}};

// The outward unit normals of the six faces.
inline constexpr std::array<platform::Vec3, 6> kBoxNormals{{
    {0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0},
}};

// The box's twelve edges as corner pairs, lower corner first; edge i is EdgeId{i, 0}.
inline constexpr std::array<std::array<std::uint32_t, 2>, 12> kBoxEdges{{
    {0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
}};

inline topo::EdgeId box_edge_between(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    for (std::uint32_t i = 0; i < kBoxEdges.size(); ++i)
        if (kBoxEdges[i][0] == a && kBoxEdges[i][1] == b) return topo::EdgeId{i, 0};
    return topo::EdgeId{99, 0};
}

// The whole box: 8 positions, 12 triangles in six face runs (face f is FaceId{f, 0}) and the
// twelve edges as two-point polylines.
inline TriMesh box_mesh(platform::Vec3 size = {1, 1, 1}) {
    TriMesh m;
    for (int i = 0; i < 8; ++i) (void)m.push_position(box_corner(i, size));
    for (std::uint32_t f = 0; f < 6; ++f) {
        const auto& q = kBoxQuads[f];
        (void)m.push_face(topo::FaceId{f, 0}, {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}});
    }
    for (std::uint32_t e = 0; e < 12; ++e) {
        const std::array<std::uint32_t, 2> line{kBoxEdges[e][0], kBoxEdges[e][1]};
        (void)m.push_edge(topo::EdgeId{e, 0}, line);
    }
    return m;
}

// Face f of the box alone, as the tessellation of that one face gives it: its four corners
// (in quad order), two triangles and its four edges, optionally with a corner block whose uv is
// the corner's place in the quad.
inline TriMesh box_face_mesh(std::uint32_t f, bool corners = false, platform::Vec3 size = {1, 1, 1}) {
    TriMesh m;
    const auto& q = kBoxQuads[f];
    for (int i = 0; i < 4; ++i) (void)m.push_position(box_corner(static_cast<int>(q[i]), size));
    (void)m.push_face(topo::FaceId{f, 0}, {{0, 1, 2}, {0, 2, 3}});
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::uint32_t a = i, b = (i + 1) % 4;
        if (q[a] > q[b]) std::swap(a, b);
        const std::array<std::uint32_t, 2> line{a, b};
        (void)m.push_edge(box_edge_between(q[a], q[b]), line);
    }
    if (!corners) return m;
    auto block = Corners::from_parts({0, 1, 2, 3}, std::vector<platform::Vec3>(4, kBoxNormals[f]),
                                     {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2}, {0, 2, 3}},
                                     {CornerFace{topo::FaceId{f, 0}, 0, 4, UvBox{0, 1, 0, 1}}});
    return *TriMesh::with_corners(std::move(m), std::move(*block));
}

}  // namespace norve::mesh::fixture
