// py/core/error.h
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/variant_wrapper.h"

namespace norve::py {

namespace pb = pybind11;

// The exception classes, numbered in registration order; the index every raiser passes.
// `Interrupted` (4) always means the composite that is also an `InterruptedError`.
enum class Class : std::uint8_t {
    NorveError, ForeignHandleError, StaleHandleError, ModelPoisonedError, Interrupted,
    OpError, OpInvalidInputError, OpUnsupportedError, OpDegenerateError, OpProfileError,
    OpToleranceError, OpInternalError, OpUnkeyedError, OpRejectedError,
    GeomError, GeomUnsupportedError, GeomDegenerateError, GeomInvalidToleranceError,
    GeomAmbiguousError, GeomAmbiguousUvError, GeomNotOnSurfaceError, GeomThroughSingularityError,
    GeomDegenerateSectionError,
    FitError, FitDegenerateError, FitInvalidToleranceError, FitNonFiniteError, FitDivergedError,
    TopoError, TopoPrecisionError,
    StepError, StepParseError, StepUnsupportedError, StepLumpsError, StepNonFiniteError,
    StepNoBodiesError, StepTreeError,
    BodyError, BodyMagicError, BodyVersionError, BodyEncodeError, BodyDecodeError,
    BodyPrecisionError, BodyRejectedError,
    NativeError, NativeVersionError, NativeEncodeError, NativeDecodeError,
    MeshError, MeshTooManyTrianglesError, MeshIndexOutOfRangeError, MeshRangeOutOfBoundsError,
    MeshNonFinitePositionError, MeshNotInBodyError, MeshWeldMismatchError, MeshInvalidInputError,
    MeshChordError, MeshFaceError, MeshGridTooLargeError, MeshCornersError, MeshInternalError,
};

inline constexpr std::size_t kClassCount = 61;

// The class's short name, such as "OpDegenerateError".
std::string_view class_name(Class c);

// Makes every class (once per process), adds each to the module in index order, then sets the
// composite `Interrupted` in place of the plain one (listed once in `__all__`). The internal-fault
// exception is set as `InternalFault` and left out of `__all__`. Throws pb::error_already_set on
// the first failure.
void register_exceptions(pb::handle module);

// The type object of a class (borrowed), made on first use; index 4 gives the composite.
PyObject* type_of(Class c);

// The composite `Interrupted` (borrowed), made on first use.
PyObject* interrupted_type();

// The binding layer's internal-fault exception: derives directly from BaseException, so
// `except Exception` does not swallow it; it is reachable but not in the module's `__all__`.
PyObject* internal_fault_type();

// An exception instance of the class with the message as its only argument; not raised.
// Needs the interpreter lock.
pb::object new_err(Class c, std::string_view message);

// Sets the instance as the current Python error and throws pb::error_already_set.
[[noreturn]] void raise(pb::handle exception);
[[noreturn]] void raise(Class c, std::string_view message);

// The binding layer's own errors.
struct ForeignHandle {
    std::string entity;  // the entity's short text, such as f3 or b0g1
    std::uint64_t handle_serial;
    std::uint64_t model_serial;
};
struct ForeignRecord {
    std::uint64_t record_serial;  // the record that was passed in
    std::uint64_t model_serial;   // the model it was to be combined with
};
struct NotFoundText {
    std::string text;  // the unresolved id's own text, "{} does not resolve in this model"
};
struct Poisoned {
    std::uint64_t serial;
};

class BindError : public platform::VariantWrapper<BindError> {
public:
    using Variant = std::variant<ForeignHandle, ForeignRecord, NotFoundText, Poisoned>;

    BindError(Variant v) : value_(std::move(v)) {}  // NOLINT: each variant is a bind error

    const Variant& variant() const { return value_; }
    Class error_class() const;
    std::string message() const;

private:
    Variant value_;
};

// Raises the bind error as its class, with its text and no attribute.
[[noreturn]] void raise(const BindError& e);

}  // namespace norve::py
