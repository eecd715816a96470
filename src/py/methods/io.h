// py/methods/io.h: the mesh export functions `obj`, `stl_ascii` and `stl_binary`.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include "io/mesh/mesh_write_error.h"
#include "py/values/kernel_error.h"

namespace norve::py {

namespace pb = pybind11;

// `MeshTooManyTrianglesError` with `triangles` for binary STL's count. OBJ's index overflow has
// no class of its own and is a ValueError with the writer's text.
[[noreturn]] void raise_mesh_write_error(const io::MeshWriteError& error);

// Adds the module functions `weld`, `stl_binary`, `stl_ascii` and `obj`, in this order.
void add_mesh_functions(pb::handle module);

}  // namespace norve::py
