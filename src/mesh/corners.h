// mesh/corners.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "mesh/mesh_error.h"
#include "platform/vec.h"
#include "topo/id.h"

namespace norve::mesh {

// Three indices of one triangle: into a mesh's positions, or into a corner block's face-local
// vertices.
using Triangle = std::array<std::uint32_t, 3>;

// The closed parameter box of one face.
struct UvBox {
    double u_low = 0.0, u_high = 0.0, v_low = 0.0, v_high = 0.0;

    friend bool operator==(const UvBox&, const UvBox&) = default;
};

// The face-local vertices start..end of one face.
struct CornerFace {
    topo::FaceId face;
    std::size_t start = 0, end = 0;
    UvBox uv_box;

    friend bool operator==(const CornerFace&, const CornerFace&) = default;
};

// Per-corner data of a mesh: each face-local vertex stands on one mesh position and carries its
// face's unit normal and (u, v) there, so a position shared by two faces keeps one normal per
// face. Corner triangle j gives the face-local vertices of mesh triangle j's corners. Built only
// through `from_parts`, so its invariants always hold.
class Corners {
public:
    static std::expected<Corners, MeshError> from_parts(std::vector<std::uint32_t> shared,
                                                        std::vector<platform::Vec3> normals,
                                                        std::vector<platform::Vec2> uvs,
                                                        std::vector<Triangle> triangles,
                                                        std::vector<CornerFace> faces);

    const std::vector<std::uint32_t>& shared() const { return shared_; }
    const std::vector<platform::Vec3>& normals() const { return normals_; }
    const std::vector<platform::Vec2>& uvs() const { return uvs_; }
    const std::vector<Triangle>& triangles() const { return triangles_; }
    const std::vector<CornerFace>& faces() const { return faces_; }
    std::size_t size() const { return shared_.size(); }

    friend bool operator==(const Corners&, const Corners&) = default;

private:
    Corners() = default;

    std::vector<std::uint32_t> shared_;
    std::vector<platform::Vec3> normals_;
    std::vector<platform::Vec2> uvs_;
    std::vector<Triangle> triangles_;
    std::vector<CornerFace> faces_;
};

}  // namespace norve::mesh
