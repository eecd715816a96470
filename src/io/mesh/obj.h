// io/mesh/obj.h
#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "io/mesh/mesh_write_error.h"
#include "mesh/trimesh.h"

// Mesh export: OBJ here, ASCII and binary STL in stl.h; counts a format cannot hold are refused
// (mesh_write_error.h).
namespace norve::io::obj {

// Wavefront OBJ text of the meshes one after another: "v" lines, then "vt" and "vn" lines when
// a mesh has a corner block, then one "g" group per face run with its "f" lines; indices count
// on across meshes. Triangles outside every face run are not written. The meshes are read where
// they are, never copied.
std::expected<std::string, MeshWriteError> write(std::span<const mesh::TriMesh* const> meshes);

// The refusal for totals that OBJ's 1-based u32 indices cannot number.
std::expected<void, MeshWriteError> check_index_counts(std::uint64_t positions, std::uint64_t face_local_vertices);

}  // namespace norve::io::obj
