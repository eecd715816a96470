// py/core/interpreter_lock.cpp
#include "py/core/interpreter_lock.h"

#include <cxxabi.h>

#include <chrono>
#include <thread>

namespace norve::py {

namespace {

// The thread never returns to Python and never unwinds; the process's exit ends it. Called in a
// handler of the forced unwind too, which must not be left except by rethrowing it.
[[noreturn]] void park() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace

bool interpreter_finalizing() {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing() != 0;
#else
    return _Py_IsFinalizing() != 0;
#endif
}

// The check first spares the common case (finalisation began during the kernel work); the
// catch covers finalisation that begins while the thread waits for the lock.
ReleasedInterpreter::~ReleasedInterpreter() {
    if (interpreter_finalizing()) park();
    try {
        PyEval_RestoreThread(state_);
    } catch (abi::__forced_unwind&) {
        park();
    }
}

TakenInterpreter::TakenInterpreter() {
    if (interpreter_finalizing()) park();
    try {
        state_ = PyGILState_Ensure();
    } catch (abi::__forced_unwind&) {
        park();
    }
}

}  // namespace norve::py
