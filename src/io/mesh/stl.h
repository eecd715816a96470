// io/mesh/stl.h
#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/mesh/mesh_write_error.h"
#include "mesh/trimesh.h"
#include "platform/vec.h"

namespace norve::io::stl {

// The unit normal of the triangle p0 p1 p2, (0, 0, 0) when the cross product of its sides is
// exactly zero. Sides whose cross product overflows or underflows are rescaled by powers of two
// first, so a finite triangle that is not degenerate always gets a unit normal.
platform::Vec3 facet_normal(const platform::Vec3& p0, const platform::Vec3& p1, const platform::Vec3& p2);

// ASCII STL of every triangle of every mesh, one solid named `name`. A control character or line
// break in the name (C0, DEL, C1, U+2028, U+2029) is written as a space and a byte that is not
// UTF-8 as U+FFFD, so the name stays on its "solid" and "endsolid" lines. Both writers read the
// meshes where they are, never copied.
std::string write_ascii(std::span<const mesh::TriMesh* const> meshes, std::string_view name);

// Binary STL: the name in the 80-byte header (cut at a character boundary), the u32 triangle
// count, 50 little-endian bytes a triangle; a coordinate past the float range is written as the
// largest finite float of its sign.
std::expected<std::vector<std::uint8_t>, MeshWriteError> write_binary(std::span<const mesh::TriMesh* const> meshes,
                                                                       std::string_view name);

// The refusal for a triangle total past binary STL's u32 count.
std::expected<void, MeshWriteError> check_triangle_count(std::uint64_t triangles);

}  // namespace norve::io::stl
