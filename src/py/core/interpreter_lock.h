// py/core/interpreter_lock.h: the interpreter lock given up and taken back around kernel work, safe
// while the interpreter exits. Once finalisation has begun, CPython ends any other thread that
// asks for the lock with a forced unwind; run through our frames, that unwind terminates the
// process at the first noexcept frame and makes the frames above it drop Python references
// without the lock. A thread that meets finalisation here is parked instead: it sleeps, touching
// nothing, until the process ends. No other file of the binding gives up or takes the lock, so
// every such place is one of these two guards.
#pragma once
#include <Python.h>

namespace norve::py {

// Whether the interpreter has begun to finalise. Needs no interpreter lock.
bool interpreter_finalizing();

// Gives up the interpreter lock for the guard's life and takes it back when the guard ends, or
// parks the thread when the interpreter is finalising by then.
class ReleasedInterpreter {
public:
    ReleasedInterpreter() : state_(PyEval_SaveThread()) {}
    ~ReleasedInterpreter();
    ReleasedInterpreter(const ReleasedInterpreter&) = delete;
    ReleasedInterpreter& operator=(const ReleasedInterpreter&) = delete;

private:
    PyThreadState* state_;
};

// Takes the interpreter lock, on a thread that gave it up, for the guard's life (a limited run's
// signal check); parks the thread when the interpreter finalises while it waits.
class TakenInterpreter {
public:
    TakenInterpreter();
    ~TakenInterpreter() { PyGILState_Release(state_); }
    TakenInterpreter(const TakenInterpreter&) = delete;
    TakenInterpreter& operator=(const TakenInterpreter&) = delete;

private:
    PyGILState_STATE state_;
};

}  // namespace norve::py
