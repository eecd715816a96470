// py/core/model.h
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>

#include "py/core/control.h"
#include "topo/model.h"

namespace norve::py {

namespace pb = pybind11;

// The state of one model, shared by the Python `Model` and everything minted from it: the
// kernel model behind its mutex, and the serial that tells models apart.
struct Shared {
    explicit Shared(std::uint64_t serial) : serial(serial) {}

    ModelMutex mutex;
    const std::uint64_t serial;
    topo::Model model;  // touched only under `mutex`
};
using SharedPtr = std::shared_ptr<Shared>;

// What a Python `Model` object holds.
struct PyModel {
    SharedPtr shared;
};

// The next serial of the process-wide counter: models take 0, 1, 2, ... in the order they are made.
std::uint64_t draw_serial();

// The Python class `Model` (borrowed), made once as the module starts (py/model_class.h), with
// every family's methods.
pb::handle model_type();
// Records the class `Model` as soon as it exists: the methods' self checks look it up while it is
// being filled.
void keep_model_type(pb::handle type);

// A new `Model` object holding this state.
pb::object model_object(SharedPtr shared);

// The state of a `Model` object; TypeError for any other object, naming `param` when given (a
// method's own `self` is not named).
const SharedPtr& shared_of(pb::handle object, const char* param = nullptr);

// The system's hash of fields fed to SipHash-1-3 with zero keys: signed, -1 becoming -2.
std::int64_t python_hash(std::uint64_t siphash);

}  // namespace norve::py
