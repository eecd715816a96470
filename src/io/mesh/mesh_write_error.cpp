// io/mesh/mesh_write_error.cpp
#include "io/mesh/mesh_write_error.h"

namespace norve::io {

// Words the refused count for the STL or OBJ writer; with just two alternatives, failing the first
// test leaves TooManyIndices for std::get.
std::string MeshWriteError::message() const {
    if (const auto* e = get_if<TooManyTriangles>())
        return std::to_string(e->triangles) + " triangles do not fit binary STL's u32 count";
    const auto& e = std::get<TooManyIndices>(value_);
    return std::to_string(e.count) + " " + std::string(e.what) + " do not fit OBJ's u32 indices";
}

}  // namespace norve::io
