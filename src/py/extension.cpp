// py/extension.cpp: the extension module _norve. A hand-written single-phase initialisation: the
// module object is made once per process and returned again by every later call of the
// initialisation function, which refuses other interpreters (pybind11's module macro can do
// neither). The classes themselves are pybind11 classes.
#include "py/extension.h"

#include "platform/fault.h"
#include "py/core/control.h"
#include "py/core/error.h"
#include "py/core/handle.h"
#include "py/core/module.h"
#include "py/methods/io.h"
#include "py/model_class.h"
#include "py/values/imported.h"
#include "py/values/mesh.h"
#include "py/values/profile.h"
#include "py/values/provenance.h"
#include "py/values/query.h"
#include "py/values/results.h"
#include "py/values/role.h"
#include "py/values/section.h"
#include "py/values/step_results.h"

#ifndef NORVE_VERSION
#error "the build supplies NORVE_VERSION"
#endif

namespace norve::py {

namespace {

// Rethrows the exception to learn its type and catches only `InternalFault`. Any other exception
// leaves this function again, which is how pybind11 knows to offer it to the next translator.
void translate_internal_fault(std::exception_ptr p) {
    try {
        if (p) std::rethrow_exception(p);
    } catch (const norve::InternalFault& fault) {
        const char* text = fault.what();
        // A null or empty text gets the fallback sentence, so the Python exception has a message
        // either way.
        PyErr_SetString(internal_fault_type(),
                        text && *text ? text : "an internal invariant of the kernel is broken");
    }
}

}  // namespace

// Names enter `__all__` in the order of these calls. A throw part way leaves the module half
// filled, and `PyInit__norve` then drops it.
void init_module(pb::handle module) {
    // Docstrings are written by hand, signature first; pybind11 must not prepend its own.
    pb::options options;
    // The setting lasts only as long as `options`, whose destructor restores the earlier one, so
    // the object has to outlive the calls below that make classes.
    options.disable_function_signatures();

    module_add(module, "__version__", pb::str(version_text(NORVE_VERSION)));
    register_exceptions(module);
    module_add(module, "Model", make_model_type());
    module_add(module, "Body", handle_type(HandleKind::Body));
    module_add(module, "Shell", handle_type(HandleKind::Shell));
    module_add(module, "Face", handle_type(HandleKind::Face));
    module_add(module, "Edge", handle_type(HandleKind::Edge));
    module_add(module, "Vertex", handle_type(HandleKind::Vertex));
    module_add(module, "Cancel", cancel_type());
    module_add(module, "Role", role_type());
    add_profile_classes(module);
    module_add(module, "Provenance", provenance_type());
    module_add(module, "Mesh", mesh_type());
    module_add(module, "Frame", frame_type());
    module_add(module, "RayHit", ray_hit_type());
    module_add(module, "Distance", distance_type());
    module_add(module, "Section", section_type());
    module_add(module, "Interference", interference_type());
    module_add(module, "Clash", clash_type());
    module_add(module, "Foot", foot_type());
    module_add(module, "MassProperties", mass_properties_type());
    module_add(module, "EulerLine", euler_line_type());
    module_add(module, "Violation", violation_type());
    module_add(module, "UncheckedRow", unchecked_row_type());
    module_add(module, "Report", report_type());
    module_add(module, "Refusal", refusal_type());
    module_add(module, "StepSolid", step_solid_type());
    module_add(module, "Occurrence", occurrence_type());
    module_add(module, "StepRead", step_read_type());
    module_add(module, "Imported", imported_type());
    add_mesh_functions(module);

    // pybind11 appends a translator without looking for an equal one, so the flag keeps a further
    // call of this function from registering it twice. Being local, the translator serves only
    // functions bound by this module and leaves other pybind11 modules alone.
    static bool translator = false;
    if (!translator) {
        pb::register_local_exception_translator(translate_internal_fault);
        translator = true;
    }
}

}  // namespace norve::py

namespace {

// The module object keeps a pointer to this definition, so it needs static storage. The null slots
// entry is what makes the initialisation single-phase.
PyModuleDef g_definition = {
    PyModuleDef_HEAD_INIT,
    "_norve",
    "The extension module, `norve._norve`; the package's `__init__` re-exports it.",
    0,  // no per-module state; 0 rather than -1 so that a repeated import calls us again
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

// An owned reference that is never given up, so the module lives as long as the process. It is set
// together with `g_interpreter`, and only after `init_module` has succeeded.
PyObject* g_module = nullptr;
PyInterpreterState* g_interpreter = nullptr;

}  // namespace

// Returns a new reference, or null with a Python error set. The caller is C code, so the
// exceptions of the set-up are caught here and turned into Python errors.
extern "C" PYBIND11_EXPORT PyObject* PyInit__norve() {
    PyInterpreterState* here = PyInterpreterState_Get();
    if (g_module) {
        if (here != g_interpreter) {
            PyErr_SetString(PyExc_ImportError,
                            "norve's extension module can be loaded by one interpreter per process");
            return nullptr;
        }
        // The caller takes over one reference; without this increment it would use up the one
        // `g_module` holds.
        Py_INCREF(g_module);
        return g_module;
    }
    try {
        // pybind11's type registry has to exist before the first class is made. Its own module
        // macro would see to this, but a hand-written entry point must do it itself.
        pybind11::detail::get_internals();
    } catch (...) {
        PyErr_SetString(PyExc_ImportError, "pybind11 could not set up its internals");
        return nullptr;
    }
    PyObject* module = PyModule_Create2(&g_definition, 3);
    if (!module) return nullptr;
    try {
        // The two pybind11 exception types derive from `std::exception`, so their handlers must
        // come first to keep the Python error type; the last handler makes everything else an
        // ImportError. Each handler releases the only reference to the half-filled module, and
        // since `g_module` is still null the next import starts afresh.
        norve::py::init_module(module);
    } catch (pybind11::error_already_set& e) {
        e.restore();
        Py_DECREF(module);
        return nullptr;
    } catch (const pybind11::builtin_exception& e) {
        e.set_error();
        Py_DECREF(module);
        return nullptr;
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
        Py_DECREF(module);
        return nullptr;
    }
    // Creation gave one reference, which goes to the caller; this second one is for `g_module`.
    Py_INCREF(module);
    g_module = module;
    g_interpreter = here;
    return module;
}
