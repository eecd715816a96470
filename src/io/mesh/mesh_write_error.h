// io/mesh/mesh_write_error.h
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/variant_wrapper.h"

namespace norve::io {

// Why meshes could not be written: a count that does not fit the format's 32-bit numbers. The
// writers refuse rather than wrap.
class MeshWriteError : public platform::VariantWrapper<MeshWriteError> {
public:
    // More triangles in all than binary STL's u32 count holds.
    struct TooManyTriangles { std::uint64_t triangles = 0; };
    // More positions or face-local vertices in all than OBJ's u32 indices number; `what` is
    // "positions" or "face-local vertices".
    struct TooManyIndices { std::string_view what; std::uint64_t count = 0; };
    using Variant = std::variant<TooManyTriangles, TooManyIndices>;

    MeshWriteError(TooManyTriangles e) : value_(e) {}  // NOLINT
    MeshWriteError(TooManyIndices e) : value_(e) {}    // NOLINT

    const Variant& variant() const { return value_; }

    // "{} triangles do not fit binary STL's u32 count", "{} {} do not fit OBJ's u32 indices".
    std::string message() const;

private:
    Variant value_;
};

}  // namespace norve::io
