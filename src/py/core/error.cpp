// py/core/error.cpp
#include "py/core/error.h"

#include <array>

#include "py/core/module.h"

namespace norve::py {

namespace {

// What is needed to make one Python exception class. The row's position in `kRows` is the numeric
// value of its `Class`, so rows and enumerators must stay in the same order: a row out of place
// gives an error another class's name, text and base.
struct ClassRow {
    Class base;  // NorveError's own row names itself: its base is Python's Exception
    const char* name;
    const char* doc;
};

using C = Class;

// One row per class, in index order.
constexpr std::array<ClassRow, kClassCount> kRows = {{
    {C::NorveError, "NorveError",
     "Every error the kernel or the binding returns is an instance of this class."},
    {C::NorveError, "ForeignHandleError", "A handle from one `Model` was given to another."},
    {C::NorveError, "StaleHandleError",
     "An id no longer resolves in its model: its entity was freed by `Model.retain`, or the "
     "kernel was handed an id that never named one."},
    {C::NorveError, "ModelPoisonedError",
     "A call panicked inside this model's lock, so its contents cannot be trusted."},
    {C::NorveError, "Interrupted",
     "The caller stopped the call, by its poll or its budget of steps; the model is as it was. "
     "Also an `InterruptedError`."},
    {C::NorveError, "OpError", "Why an operation (`ops`) failed."},
    {C::OpError, "OpInvalidInputError", "An input body fails the checker."},
    {C::OpError, "OpUnsupportedError", "No closed form for this pair of surfaces or curves yet."},
    {C::OpError, "OpDegenerateError", "The requested result has no valid representation."},
    {C::OpError, "OpProfileError", "The profile of a sweep is not a valid sketch."},
    {C::OpError, "OpToleranceError",
     "The result would need an entity tolerance above the model's maximum."},
    {C::OpError, "OpInternalError", "A kernel bug, caught by the operation's own checks."},
    {C::OpError, "OpUnkeyedError", "A consumer-built slot has no key."},
    {C::OpError, "OpRejectedError", "The consumer's topology was refused as a solid."},
    {C::NorveError, "GeomError", "Why a geometric query has no answer."},
    {C::GeomError, "GeomUnsupportedError", "No closed form for this pair of kinds yet."},
    {C::GeomError, "GeomDegenerateError", "An operand has no valid representation for the query."},
    {C::GeomError, "GeomInvalidToleranceError", "The tolerance given is not finite and positive."},
    {C::GeomError, "GeomAmbiguousError", "The point has no unique nearest point."},
    {C::GeomError, "GeomAmbiguousUvError",
     "The (u, v) point has no unique nearest point on the pcurve."},
    {C::GeomError, "GeomNotOnSurfaceError",
     "The curve does not lie on the surface within the tolerance."},
    {C::GeomError, "GeomThroughSingularityError",
     "The curve runs through a singular point of the surface."},
    {C::GeomError, "GeomDegenerateSectionError", "The section of two quadrics is degenerate."},
    {C::NorveError, "FitError", "Why a NURBS fit did not produce a curve."},
    {C::FitError, "FitDegenerateError", "The fit request cannot be fitted."},
    {C::FitError, "FitInvalidToleranceError", "The fit tolerance is not finite and positive."},
    {C::FitError, "FitNonFiniteError", "The curve or its deviation is not finite."},
    {C::FitError, "FitDivergedError",
     "The fit still deviates beyond the tolerance with the most spans it may use."},
    {C::NorveError, "TopoError", "Why a topological call on a model failed."},
    {C::TopoError, "TopoPrecisionError",
     "The model's precision is not consistent, or a tolerance is outside it."},
    {C::NorveError, "StepError", "Why a STEP file could not be written or read."},
    {C::StepError, "StepParseError",
     "The text is not a Part 21 exchange structure; `line`, `column` and `instance` say where."},
    {C::StepError, "StepUnsupportedError",
     "The body has a structure the STEP writer has no form for."},
    {C::StepError, "StepLumpsError", "The body's shells could not be read as lumps."},
    {C::StepError, "StepNonFiniteError", "A number is not finite, and STEP has no spelling for it."},
    {C::StepError, "StepNoBodiesError", "Nothing to write."},
    {C::StepError, "StepTreeError", "The product tree cannot be written."},
    {C::NorveError, "BodyError", "Why a body's bytes could not be written or read."},
    {C::BodyError, "BodyMagicError", "The data does not begin with the body magic."},
    {C::BodyError, "BodyVersionError", "The data is of a newer version than this build reads."},
    {C::BodyError, "BodyEncodeError", "The body could not be encoded."},
    {C::BodyError, "BodyDecodeError", "The data is not a body of its version."},
    {C::BodyError, "BodyPrecisionError", "An entity's tolerance is outside the reading model's."},
    {C::BodyError, "BodyRejectedError",
     "The body decoded but fails the checker in the reading model."},
    {C::NorveError, "NativeError",
     "Why a model could not be written to or read from the native format."},
    {C::NativeError, "NativeVersionError",
     "The data is of a native-format version this build does not read."},
    {C::NativeError, "NativeEncodeError", "The model could not be encoded."},
    {C::NativeError, "NativeDecodeError", "The data is not a model of this version."},
    {C::NorveError, "MeshError", "Why a mesh could not be built or a body tessellated."},
    {C::MeshError, "MeshTooManyTrianglesError",
     "Binary STL's triangle count is a u32 and the meshes hold more triangles than that."},
    {C::MeshError, "MeshIndexOutOfRangeError", "A triangle or edge index names no position."},
    {C::MeshError, "MeshRangeOutOfBoundsError", "A range does not fit the list it indexes."},
    {C::MeshError, "MeshNonFinitePositionError", "A position has a non-finite coordinate."},
    {C::MeshError, "MeshNotInBodyError", "A face to mesh is not a face of the body."},
    {C::MeshError, "MeshWeldMismatchError",
     "Two meshes to weld discretise a shared edge differently."},
    {C::MeshError, "MeshInvalidInputError", "The body fails the checker before tessellation."},
    {C::MeshError, "MeshChordError",
     "The chord tolerance is not finite and positive.\n\nAlso raised, with `edge` naming the edge, for a "
     "chord so fine that an edge would need more than 65536 segments."},
    {C::MeshError, "MeshFaceError", "A face's domain could not be triangulated."},
    {C::MeshError, "MeshGridTooLargeError", "A face's interior lattice would need too many points."},
    {C::MeshError, "MeshCornersError", "A corner block does not fit together."},
    {C::MeshError, "MeshInternalError", "Tessellation's own bookkeeping broke on validated input."},
}};

// Process-wide cells: each class is made once, under the interpreter lock (all of them at
// import), and never destroyed.
std::array<PyObject*, kClassCount> g_plain = {};
// Kept apart from `g_plain`, whose cell for `Interrupted` goes on holding the plain class, because
// the composite made by `interrupted_type` has that plain class as a base.
PyObject* g_interrupted = nullptr;
PyObject* g_internal_fault = nullptr;

const char* kInternalFaultDoc =
    "A broken internal invariant aborted the call. A model whose lock the call held is "
    "poisoned: every later call on it raises `ModelPoisonedError`.";

// The class as made by the exception factory; for index 4 the plain `Interrupted`.
PyObject* plain_type(Class c) {
    const auto i = static_cast<std::size_t>(c);
    // A filled cell ends the recursion early, so classes with a common base share one base object.
    // Making a second one would break `except` clauses that name the first.
    if (g_plain[i]) return g_plain[i];
    const ClassRow& row = kRows[i];
    // The test for `NorveError` stops the recursion, as its row names itself as base. For
    // `StepParseError` the calls go to `StepError`, then `NorveError`, and the classes are made in
    // the reverse order, each base before the class that needs it.
    PyObject* base = c == Class::NorveError ? PyExc_Exception : plain_type(row.base);
    const std::string qualified = std::string("norve.") + row.name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), row.doc, base, nullptr);
    // The cell is still null on this path, so a failure leaves no half-made entry and a later call
    // tries again. On success the new reference passes to the cell, and callers get a borrowed
    // pointer.
    if (!type) throw pb::error_already_set();
    g_plain[i] = type;
    return type;
}

}  // namespace

// The view points at a string literal in `kRows`, so it stays valid for the whole process. `c`
// indexes the table unchecked and must be a real enumerator below `kClassCount`.
std::string_view class_name(Class c) { return kRows[static_cast<std::size_t>(c)].name; }

// Builds the class that is both a `NorveError` and Python's `InterruptedError`, by calling
// `type(name, bases, namespace)` as a Python class statement would. It starts from `plain_type`,
// not `type_of`, which would call straight back here before the cell is filled.
PyObject* interrupted_type() {
    if (g_interrupted) return g_interrupted;
    PyObject* plain = plain_type(Class::Interrupted);
    // The plain class comes first, so attribute lookup reaches it before `InterruptedError`. Both
    // bases count for `except`, so a caller can catch an interrupted call without naming this
    // module.
    pb::tuple bases = pb::make_tuple(pb::handle(plain), pb::handle(PyExc_InterruptedError));
    pb::dict ns;
    // Set by hand because `type()` would otherwise take the module name from whatever Python frame
    // is running.
    ns["__module__"] = "norve";
    ns["__doc__"] = kRows[static_cast<std::size_t>(Class::Interrupted)].doc;
    pb::object made = pb::reinterpret_borrow<pb::object>(reinterpret_cast<PyObject*>(&PyType_Type))(
        "Interrupted", bases, ns);
    if (!PyType_Check(made.ptr())) {
        PyErr_SetString(PyExc_TypeError, "the composite Interrupted is not a type");
        throw pb::error_already_set();
    }
    // `release` gives up ownership without dropping the reference, so the cell keeps the class
    // alive after `made` goes out of scope.
    g_interrupted = made.release().ptr();
    return g_interrupted;
}

// Code that raises an error must get its class here, not from `plain_type`. The plain
// `Interrupted` is a base of the composite, so an instance of it would slip past both `except
// norve.Interrupted` and `except InterruptedError`.
PyObject* type_of(Class c) {
    return c == Class::Interrupted ? interrupted_type() : plain_type(c);
}

// The base is `BaseException`, so neither `except Exception` nor `except NorveError` catches this
// class. It has no row in `kRows` and no `Class` value, and so cannot be reached through `type_of`
// or `new_err`.
PyObject* internal_fault_type() {
    if (g_internal_fault) return g_internal_fault;
    PyObject* type = PyErr_NewExceptionWithDoc("norve.InternalFault", kInternalFaultDoc,
                                               PyExc_BaseException, nullptr);
    if (!type) throw pb::error_already_set();
    g_internal_fault = type;
    return type;
}

// Runs at import and fills the cells in passing, so that a later raise finds its class ready made.
// A step that fails throws with the Python error set and leaves the names already added in the
// module.
void register_exceptions(pb::handle module) {
    for (std::size_t i = 0; i < kClassCount; ++i) {
        const auto c = static_cast<Class>(i);
        // `Interrupted` is added here as the plain class too, which puts its name in place like
        // the others before the assignment below swaps the object behind it.
        module_add(module, kRows[i].name, plain_type(c));
    }
    // The composite replaces the plain class; `__all__` names it once.
    if (PyObject_SetAttrString(module.ptr(), "Interrupted", interrupted_type()) < 0) throw pb::error_already_set();
    // Reachable as `norve.InternalFault`, but not one of the module's names: no caller is meant
    // to catch it.
    if (PyObject_SetAttrString(module.ptr(), "InternalFault", internal_fault_type()) < 0)
        throw pb::error_already_set();
}

// Makes the exception without raising it, so a caller can set attributes on the object first and
// then pass it to `raise`. The message goes by pointer and length and needs no terminating null,
// but it must be valid UTF-8, or making the `str` throws instead.
pb::object new_err(Class c, std::string_view message) {
    pb::handle type(type_of(c));
    return type(pb::str(message.data(), message.size()));
}

// Takes an exception instance, not a class, since the type is read from the object.
// `PyErr_SetObject` takes its own references, so the caller keeps its own; `error_already_set`
// then picks up the pending error, which must be set before the throw.
void raise(pb::handle exception) {
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
    throw pb::error_already_set();
}

void raise(Class c, std::string_view message) { raise(new_err(c, message)); }

// Needs one overload for each kind of error `value_` can hold; a kind that no overload accepts
// fails to compile. A foreign handle and a foreign record share one Python class, so the message
// alone tells them apart.
Class BindError::error_class() const {
    struct Visit {
        Class operator()(const ForeignHandle&) const { return Class::ForeignHandleError; }
        Class operator()(const ForeignRecord&) const { return Class::ForeignHandleError; }
        Class operator()(const NotFoundText&) const { return Class::StaleHandleError; }
        Class operator()(const Poisoned&) const { return Class::ModelPoisonedError; }
    };
    return std::visit(Visit{}, value_);
}

// Builds the text from the stored values without touching a Python object, so it does not need the
// interpreter lock. A handle of model 2 given to model 5 reads "belongs to model 2, not to model
// 5": the handle's own model comes first.
std::string BindError::message() const {
    struct Visit {
        std::string operator()(const ForeignHandle& e) const {
            return "handle " + e.entity + " belongs to model " + std::to_string(e.handle_serial) +
                   ", not to model " + std::to_string(e.model_serial);
        }
        std::string operator()(const ForeignRecord& e) const {
            return "a record of model " + std::to_string(e.record_serial) +
                   " cannot be combined with one of model " + std::to_string(e.model_serial);
        }
        // The text was composed when the error was made, so nothing is looked up in the model
        // here.
        std::string operator()(const NotFoundText& e) const { return e.text; }
        std::string operator()(const Poisoned& e) const {
            return "model " + std::to_string(e.serial) +
                   " is poisoned: an earlier call panicked inside it";
        }
    };
    return std::visit(Visit{}, value_);
}

// Turns a kernel-side error into a Python exception, so the interpreter lock must be held again by
// now, after any released run has ended. The temporary string from `message` lives until the call
// is over, which keeps the view passed on valid.
void raise(const BindError& e) { raise(e.error_class(), e.message()); }

}  // namespace norve::py
