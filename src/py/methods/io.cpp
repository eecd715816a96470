// py/methods/io.cpp
#include "py/methods/io.h"

#include "io/mesh/obj.h"
#include "io/mesh/stl.h"
#include "py/core/argument.h"
#include "py/values/mesh.h"
#include "py/core/method.h"
#include "py/core/module.h"

namespace norve::py {

namespace {

// Turns Python meshes into STL or OBJ output held in a `bytes` or `str`. Each exporter first
// borrows the meshes, then reads the name if it takes one, so a bad mesh argument is reported
// before a bad name. The borrowed meshes go to a writer in `io`, and a writer that can fail has
// its error sent to `raise_mesh_write_error`. An omitted name becomes "norve", the default that
// the signature strings show.
std::string name_of(pb::handle name) { return is_omitted(name) ? std::string("norve") : to_str(name, "name"); }

const char* const kStlBinaryDoc =
    "stl_binary(meshes, name=\"norve\")\n--\n\n"
    "The meshes as binary STL: an 80-byte header carrying `name`, a `u32` count and 50 "
    "bytes a triangle, little-endian.\n\n"
    "Facet coordinates are `f32` because the format says so; one past the `f32` range is "
    "written as the largest `f32` of its sign. A name longer than 80 bytes "
    "is cut at the last whole character that fits. Raises `MeshTooManyTrianglesError` "
    "when the meshes hold more triangles than the largest unsigned 32-bit count.\n\n"
    "Returns `bytes`.";

const char* const kStlAsciiDoc =
    "stl_ascii(meshes, name=\"norve\")\n--\n\n"
    "The meshes as ASCII STL, one `solid` named `name`.\n\n"
    "Every triangle of every mesh becomes a facet, in list order. Line breaks and other "
    "control characters in `name` are written as spaces, so the name stays on its "
    "`solid` and `endsolid` lines.\n\n"
    "Returns a `str`.";

const char* const kObjDoc =
    "obj(meshes)\n--\n\n"
    "The meshes as Wavefront OBJ text, one object per mesh.\n\n"
    "Each mesh writes its points as `v` lines and each face as a `g` group of `f` lines; "
    "indices count on across meshes. Raises `ValueError` when the meshes hold more "
    "points in all than 32-bit indices can number.\n\n"
    "Returns a `str`.";

}  // namespace

// Callers dereference the writer's result on the line after this call, so every path through here
// has to end in an exception.
void raise_mesh_write_error(const io::MeshWriteError& error) {
    if (const auto* e = error.get_if<io::MeshWriteError::TooManyTriangles>()) {
        Mapped m(Class::MeshTooManyTrianglesError, error.message());
        m.count("triangles", e->triangles);
        m.raise();
    }
    // Python copies the text into its own string, so the temporary from `message()` need only last
    // for this statement.
    PyErr_SetString(PyExc_ValueError, error.message().c_str());
    throw pb::error_already_set();
}

void add_mesh_functions(pb::handle module) {
    module_add(module, "weld", weld_function(module));
    module_add(module, "stl_binary", function(module, kStlBinaryDoc, [](pb::handle meshes, pb::handle name) {
                   // A named local, so that whatever it holds stays alive until the writer has
                   // finished.
                   const BorrowedMeshes borrowed = meshes_of(meshes, "meshes");
                   const std::string text = name_of(name);
                   auto bytes = io::stl::write_binary(borrowed.meshes, text);
                   if (!bytes) raise_mesh_write_error(bytes.error());
                   // `pb::bytes` copies the buffer, which dies with this lambda. Two triangles
                   // give 80 + 4 + 2 * 50 = 184 bytes.
                   return pb::bytes(reinterpret_cast<const char*>(bytes->data()), bytes->size());
               }));
    module_add(module, "stl_ascii", function(module, kStlAsciiDoc, [](pb::handle meshes, pb::handle name) {
                   const BorrowedMeshes borrowed = meshes_of(meshes, "meshes");
                   // This writer reports no error of its own, so its text goes straight to
                   // `pb::str`, which decodes it as UTF-8.
                   return pb::str(io::stl::write_ascii(borrowed.meshes, name_of(name)));
               }));
    module_add(module, "obj", function(module, kObjDoc, [](pb::handle meshes) {
                   const BorrowedMeshes borrowed = meshes_of(meshes, "meshes");
                   auto text = io::obj::write(borrowed.meshes);
                   if (!text) raise_mesh_write_error(text.error());
                   return pb::str(*text);
               }));
}

}  // namespace norve::py
