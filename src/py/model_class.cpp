// py/model_class.cpp: the Python `Model`: its identity (repr, comparison, hash) and its method
// table. The methods themselves come from one file per family (py/methods/construct.cpp,
// py/methods/boolean.cpp, py/methods/blend.cpp, py/methods/walks.cpp, py/methods/tessellate.cpp,
// py/methods/native.cpp, py/methods/step_write.cpp, ...), each attaching them through
// py/core/method.h.
#include "py/model_class.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/siphash.h"
#include "py/core/class.h"
#include "py/core/model.h"
#include "py/methods/blend.h"
#include "py/methods/body_stream.h"
#include "py/methods/boolean.h"
#include "py/methods/construct.h"
#include "py/methods/native.h"
#include "py/methods/offset.h"
#include "py/methods/queries.h"
#include "py/methods/step_read.h"
#include "py/methods/step_write.h"
#include "py/methods/tessellate.h"
#include "py/methods/walks.h"

namespace norve::py {

namespace {

using ModelClass = pb::class_<PyModel>;

// Creates the Python type on the first call and hands back the stored one afterwards. Each
// constructed object owns a `Shared` with a freshly drawn serial, and that serial alone drives
// repr, equality and hash. The def_ calls fill the type's dictionary, order_methods then
// rearranges it, and seal_class comes last; the rearranging has to follow the def_ calls because
// it can only move entries that are already there.
const char* kModelDoc =
    "Model()\n--\n\n"
    "An arena of geometry and topology, and the operations that append to it.\n\n"
    "Every handle an operation returns carries its model. A handle given to another model raises "
    "`ForeignHandleError` before reaching the kernel; a handle whose entity was freed raises "
    "`StaleHandleError`.";

// Moves the methods into the order of the class's method table, whichever order the files
// above define them in; a method not built yet is skipped.
void order_methods(ModelClass& cls) {
    // Names missing from this table keep their place ahead of the listed ones, since each listed
    // entry is moved to the end in turn. A dictionary holding __init__, cut, contains ends as
    // __init__, contains, cut.
    static constexpr const char* kTable[] = {
        "contains", "retain", "primitive_box", "primitive_cylinder", "transform", "mirror",
        "cut", "fuse", "cut_many", "fuse_many", "common", "split", "section", "extrude", "revolve",
        "fillet", "chamfer", "offset_faces", "shell",
        "mass_properties", "face_frame", "frame_at", "ray_fire", "distance", "interference",
        "interference_many", "check", "tessellate", "tessellate_faces",
        "bodies", "shells", "faces", "edges", "vertices", "edges_of", "vertices_of", "faces_of", "edges_at",
        "write_step", "read_step", "write_body", "write_body_json", "read_body", "read_body_json",
        "to_native", "to_native_json", "from_native", "from_native_json",
    };
    // The type's `__dict__` seen from Python is a read-only proxy, so the entries are moved in
    // tp_dict itself.
    PyObject* dict = reinterpret_cast<PyTypeObject*>(cls.ptr())->tp_dict;
    for (const char* name : kTable) {
        PyObject* method = PyDict_GetItemString(dict, name);
        if (!method) continue;
        // The lookup gives a borrowed reference, and the deletion below may drop the last owned
        // one; this keeps the method alive until it is stored again.
        pb::object keep = pb::reinterpret_borrow<pb::object>(method);
        // Deleting first is what moves the entry, because assigning to an existing key leaves it
        // in its old position.
        if (PyDict_DelItemString(dict, name) < 0 || PyDict_SetItemString(dict, name, keep.ptr()) < 0)
            throw pb::error_already_set();
    }
    // Writing to tp_dict bypasses the type's own attribute setting, so the interpreter's lookup
    // caches must be invalidated by hand.
    PyType_Modified(reinterpret_cast<PyTypeObject*>(cls.ptr()));
}

}  // namespace

pb::handle make_model_type() {
    if (model_type()) return model_type();
    ModelClass cls(class_scope(), "Model", kModelDoc, pb::is_final());
    keep_model_type(cls);
    // Accepts whatever arguments come and refuses them in the body, so the caller gets this
    // one-line TypeError rather than pybind11's listing of signatures.
    cls.def(pb::init([](const pb::args& args, const pb::kwargs& kwargs) {
                if (!args.empty() || !kwargs.empty()) throw pb::type_error("Model() takes no arguments");
                // The kernel model first, then the serial, as one atomic step.
                auto shared = std::make_shared<Shared>(draw_serial());
                return PyModel{std::move(shared)};
            }),
            "__init__(self, /)\n--\n\nMakes an empty model with the default precision.");
    cls.def("__repr__", [](pb::handle self) { return "Model(" + std::to_string(shared_of(self)->serial) + ")"; });
    // NotImplemented lets Python try the other operand and then fall back to identity, so
    // comparing a model with 3 gives False, not an error. Comparing exact types is enough because
    // the class is final.
    cls.def("__eq__", [](pb::handle self, pb::handle other) -> pb::object {
        if (Py_TYPE(other.ptr()) != Py_TYPE(self.ptr())) return pb::reinterpret_borrow<pb::object>(Py_NotImplemented);
        return pb::bool_(shared_of(self)->serial == shared_of(other)->serial);
    });
    // Must hash the same serial that `__eq__` compares, so that equal models hash equally.
    cls.def("__hash__", [](pb::handle self) {
        platform::SipHasher13 h;
        h.write_u64(shared_of(self)->serial);
        return python_hash(h.finish());
    });
    def_construction(cls);
    def_booleans(cls);
    def_blends(cls);
    def_offsets(cls);
    def_walks(cls);
    def_tessellation(cls);
    def_native(cls);
    def_body_stream(cls);
    def_step_write(cls);
    def_step_read(cls);
    def_queries(cls);
    order_methods(cls);
    seal_class(cls);
    // Gives up ownership without dropping the reference, so the type outlives the local `cls`.
    return cls.release();
}

}  // namespace norve::py
