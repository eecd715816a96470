// mesh/trimesh.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "math/boxes/aabb.h"
#include "mesh/corners.h"
#include "mesh/mesh_error.h"
#include "platform/vec.h"
#include "topo/id.h"

namespace norve::mesh {

// The triangles start..end of one face.
struct FaceRange {
    topo::FaceId face;
    std::size_t start = 0, end = 0;

    friend bool operator==(const FaceRange&, const FaceRange&) = default;
};

// The entries start..end of `edge_indices` that are one edge's polyline.
struct EdgeRange {
    topo::EdgeId edge;
    std::size_t start = 0, end = 0;

    friend bool operator==(const EdgeRange&, const EdgeRange&) = default;
};

// The one triangle mesh of the system: finite positions, counter-clockwise triangles of 32-bit
// position indices, face runs of triangles, edge polylines, and optionally a corner block. Every
// index is below the position count and every run lies inside its list: the append operations
// and `from_parts` refuse anything else. Runs may be empty, overlap or repeat an id.
class TriMesh {
public:
    TriMesh() = default;

    static std::expected<TriMesh, MeshError> from_parts(std::vector<platform::Vec3> positions,
                                                        std::vector<Triangle> triangles,
                                                        std::vector<FaceRange> faces,
                                                        std::vector<std::uint32_t> edge_indices,
                                                        std::vector<EdgeRange> edges);

    // Appends a finite point and returns its index.
    std::expected<std::uint32_t, MeshError> push_position(platform::Vec3 point);
    // Appends one face's triangles (all checked before any is appended) and records their run.
    std::expected<FaceRange, MeshError> push_face(topo::FaceId face, std::vector<Triangle> triangles);
    // Makes room for `count` triangles in all, so that the faces pushed after do not reallocate.
    void reserve_triangles(std::size_t count) { triangles_.reserve(count); }
    // Gives back the room the positions and edge indices grew beyond their counts.
    void shrink_to_fit() {
        positions_.shrink_to_fit();
        edge_indices_.shrink_to_fit();
    }
    // Appends one edge's polyline and records its run.
    std::expected<EdgeRange, MeshError> push_edge(topo::EdgeId edge, std::span<const std::uint32_t> indices);

    // The mesh with `corners` attached, once the block is seen to fit the mesh.
    static std::expected<TriMesh, MeshError> with_corners(TriMesh mesh, Corners corners);

    // Meshes of faces of one body made at one chord, joined so that an edge's samples present in
    // several meshes become one position each. Points are compared bit for bit; nothing snaps.
    static std::expected<TriMesh, MeshError> weld(std::span<const TriMesh> meshes);

    const std::vector<platform::Vec3>& positions() const { return positions_; }
    const std::vector<Triangle>& triangles() const { return triangles_; }
    const std::vector<FaceRange>& faces() const { return faces_; }
    const std::vector<std::uint32_t>& edge_indices() const { return edge_indices_; }
    const std::vector<EdgeRange>& edges() const { return edges_; }
    const std::optional<Corners>& corners() const { return corners_; }

    // The sum of the triangles' areas in triangle order, from -0.0. A triangle whose direct area
    // overflows is measured again with exponents of its own, so the area is finite for finite
    // positions unless the true area overflows.
    double area() const;
    // The box around the positions; none without positions.
    std::optional<math::Aabb> aabb() const;
    // Whether every undirected edge is used exactly twice, once each way, and no triangle repeats
    // a corner.
    bool is_closed() const;
    // The enclosed volume (positive for outward triangles); none unless `is_closed`. A direct sum
    // that overflows is made again with each axis scaled by its own power of two.
    std::optional<double> signed_volume() const;

    friend bool operator==(const TriMesh&, const TriMesh&) = default;

private:
    double scaled_volume(const math::Aabb& box) const;

    std::vector<platform::Vec3> positions_;
    std::vector<Triangle> triangles_;
    std::vector<FaceRange> faces_;
    std::vector<std::uint32_t> edge_indices_;
    std::vector<EdgeRange> edges_;
    std::optional<Corners> corners_;
};

}  // namespace norve::mesh
