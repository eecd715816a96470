// The binding layer's suite runs inside an embedded interpreter that has imported _norve. The
// module `norve_probe` exposes the run modes on a lock-only model state, so that Python threads
// and signals can drive them.
#pragma once
#include <pybind11/embed.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "py/core/control.h"

namespace norve::py::testing {

namespace pb = pybind11;

// A stand-in for a model's shared state: the mutex, a serial, and a counter the "operations"
// write, so a read can tell whether it ran before or after them.
struct LockState {
    ModelMutex mutex;
    std::uint64_t serial = 0;
    std::atomic<std::int64_t> value{0};
    std::atomic<bool> running{false};
};

// Runs a Python snippet in a fresh namespace holding `norve_probe`, `norve` and `_norve`; returns
// that namespace.
pb::dict run(const char* code);

// str() of the value a snippet left under `name`.
inline std::string text(const pb::dict& ns, const char* name) { return pb::str(ns[name]).cast<std::string>(); }

}  // namespace norve::py::testing
