// mesh/face_triangles.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "geom/param.h"
#include "geom/region/polygon2.h"
#include "geom/surface.h"
#include "math/control.h"
#include "mesh/corners.h"
#include "mesh/mesh_error.h"
#include "platform/vec.h"
#include "topo/id.h"

namespace norve::mesh {

// Where one face's vertices sit in the corner block: each loop's first face-local number
// counted from the face's first vertex, the count before the face, and where its interior
// vertices begin.
struct CornerPart {
    std::vector<std::size_t> ring_starts;
    std::size_t base = 0;
    std::size_t loop_count = 0;

    friend bool operator==(const CornerPart&, const CornerPart&) = default;
};

// One face ready for triangulation: its loops and interior points in the scaled parameter
// plane, and the mesh position of every one of their points.
struct FaceWork {
    std::vector<geom::region::Polygon2> polygons;
    std::vector<platform::Vec2> interior;
    // Per loop, the position index of each polygon point, parallel to `polygons`.
    std::vector<std::vector<std::uint32_t>> rings;
    std::vector<std::uint32_t> interior_indices;
    std::optional<CornerPart> corner;
    topo::FaceId face;
    // The face's handle as the body's walk gives it is reversed.
    bool reversed = false;
};

// One face's triangles in position indices and, with corner normals, the parallel triples of
// face-local vertex numbers.
struct FaceTriangles {
    std::vector<Triangle> triangles;
    std::vector<Triangle> corner_triangles;

    friend bool operator==(const FaceTriangles&, const FaceTriangles&) = default;
};

// Triangulates every face under its own meter holding only what is left of the operation's
// budget, charges its steps to `meter`, maps the triangles back to positions, drops those that
// collapse onto one position and orients the rest outward (swapped on reversed faces).
std::expected<std::vector<FaceTriangles>, MeshError> triangulate_faces(std::span<const FaceWork> works,
                                                                       math::Meter& meter);

// The unit normal of a face at (u, v), pointing out of a reversed face's side; at a singular
// point the limit from the side of the face's box the point lies on. None where neither exists.
std::optional<platform::Vec3> corner_normal(const geom::Surface& surface, platform::Vec2 uv,
                                            const geom::ParamBox& box, bool reversed);

// The corner data of a tessellation, gathered face by face.
class CornerBlock {
public:
    // Gathers one face-local vertex per loop point and interior point of a face (unscaled (u, v)),
    // each with its normal; a vertex without one takes the nearest vertex's that has one.
    std::expected<CornerPart, MeshError> push_face(topo::FaceId face, const geom::Surface& surface,
                                                   const geom::ParamBox& box, bool reversed,
                                                   std::span<const geom::region::Polygon2> polygons,
                                                   std::span<const std::vector<std::uint32_t>> rings,
                                                   std::span<const platform::Vec2> interior,
                                                   std::span<const std::uint32_t> interior_indices);
    // Appends the corner triples of the next face's triangles.
    void push_triangles(std::span<const Triangle> corner_triangles);
    // The block, once `Corners::from_parts` accepts it.
    std::expected<Corners, MeshError> finish() &&;

private:
    std::vector<std::uint32_t> shared_;
    std::vector<platform::Vec3> normals_;
    std::vector<platform::Vec2> uvs_;
    std::vector<Triangle> triangles_;
    std::vector<CornerFace> faces_;
};

}  // namespace norve::mesh
