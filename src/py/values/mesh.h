// py/values/mesh.h: the `Mesh` class and the module function `weld`.
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include "mesh/mesh_error.h"
#include "mesh/trimesh.h"
#include "py/core/model.h"
#include "py/values/kernel_error.h"

namespace norve::py {

namespace pb = pybind11;

// The class `Mesh` (borrowed; made once).
pb::handle mesh_type();

// A new `Mesh` holding the kernel mesh and the model whose faces and edges it names.
pb::object mesh_object(mesh::TriMesh mesh, SharedPtr model);

// The kernel mesh and the model of an object known to be a `Mesh`.
const mesh::TriMesh& kernel_mesh(pb::handle object);
const SharedPtr& mesh_model(pb::handle object);

// The kernel meshes of a `meshes` argument, read in place: `objects` holds each `Mesh` (so its
// kernel mesh lives as long as this does) and `meshes` points at their kernel meshes, in order.
struct BorrowedMeshes {
    std::vector<pb::object> objects;
    std::vector<const mesh::TriMesh*> meshes;
};

// The kernel meshes of `meshes` (any sequence but a `str` of `Mesh` objects; TypeError naming
// `param` otherwise), in order, borrowed rather than copied.
BorrowedMeshes meshes_of(pb::handle meshes, const char* param);

// The tessellation error, one class per variant.
Mapped mesh_error(const mesh::MeshError& error);

// The built-in function `weld`, bound to `module`.
pb::object weld_function(pb::handle module);

}  // namespace norve::py
