// tests/support/io/mesh_export_fixture.h
#pragma once
#include <vector>

#include "mesh/trimesh.h"
#include "support/mesh/mesh_fixture.h"

namespace norve::io::fixture {

// The meshes as the writers take them: one pointer each, in order.
inline std::vector<const mesh::TriMesh*> listed(const std::vector<mesh::TriMesh>& meshes) {
    std::vector<const mesh::TriMesh*> out;
    out.reserve(meshes.size());
    for (const mesh::TriMesh& m : meshes) out.push_back(&m);
    return out;
}

// One counter-clockwise triangle in the xy plane, face f0.
inline mesh::TriMesh one_triangle() {
    return *mesh::TriMesh::from_parts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {{topo::FaceId{0, 0}, 0, 1}}, {},
                                      {});
}

// The tetrahedron on the origin and the three unit points, outward, one face run per triangle.
inline mesh::TriMesh tetrahedron() {
    return *mesh::TriMesh::from_parts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                      {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}},
                                      {{topo::FaceId{0, 0}, 0, 1}, {topo::FaceId{1, 0}, 1, 2},
                                       {topo::FaceId{2, 0}, 2, 3}, {topo::FaceId{3, 0}, 3, 4}},
                                      {}, {});
}

}  // namespace norve::io::fixture
