// py/core/control.h
#pragma once
#include <Python.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "math/control.h"
#include "py/core/error.h"
#include "py/core/interpreter_lock.h"

namespace norve::py {

namespace pb = pybind11;

// The flag of a `Cancel` token, shared by the token and every run given it.
using CancelFlag = std::atomic<bool>;

// The Python class `Cancel` (borrowed; made once).
pb::handle cancel_type();

// The token's flag when `object` is a `Cancel`, else null; TypeError naming `param` for a
// `Cancel` that holds no token.
std::shared_ptr<const CancelFlag> cancel_flag(pb::handle object, const char* param);

// What a limited run hands its kernel operation: the step budget and the token's flag.
struct Limits {
    std::optional<std::uint64_t> budget;
    std::shared_ptr<const CancelFlag> cancel;
};

// A model's mutex with its poison flag. An exception that unwinds a call holding the mutex
// poisons it for good; the owner is recorded so that a call from the thread that already holds
// it (a signal handler run by the poll) fails instead of waiting on itself.
class ModelMutex {
public:
    bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }

private:
    friend class HeldModel;
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
    std::atomic<std::thread::id> owner_{};
};

// Holds a locked ModelMutex for one kernel call and releases it; poisons it when the call
// unwinds with an exception (the model may be half changed).
class HeldModel {
public:
    // Adopts a mutex this thread has just taken with `lock` or `try_lock`.
    explicit HeldModel(ModelMutex& m) : m_(m), uncaught_(std::uncaught_exceptions()) {}
    ~HeldModel();
    HeldModel(const HeldModel&) = delete;
    HeldModel& operator=(const HeldModel&) = delete;

    // Raises a RuntimeError when this thread already holds the mutex, which it would otherwise
    // wait for forever. Needs the interpreter lock.
    static void refuse_reentry(const ModelMutex& m, std::uint64_t serial);
    static void lock(ModelMutex& m);
    static bool try_lock(ModelMutex& m);

private:
    ModelMutex& m_;
    int uncaught_;
};

template <class F>
using RunResult = std::expected<std::invoke_result_t<F>, BindError>;

// Quick read: keeps the interpreter lock, releasing it only while waiting for the mutex; the
// lock is re-taken with the mutex held, never the other way round.
template <class F>
RunResult<F> quick_read(ModelMutex& m, std::uint64_t serial, F&& read) {
    HeldModel::refuse_reentry(m, serial);
    if (!HeldModel::try_lock(m)) {
        ReleasedInterpreter no_gil;
        HeldModel::lock(m);
    }
    HeldModel held(m);
    if (m.poisoned()) return std::unexpected(BindError(Poisoned{serial}));
    return std::forward<F>(read)();
}

// Released run: the interpreter lock is released for the wait and the kernel call.
template <class F>
RunResult<F> released_run(ModelMutex& m, std::uint64_t serial, F&& call) {
    HeldModel::refuse_reentry(m, serial);
    ReleasedInterpreter no_gil;
    HeldModel::lock(m);
    HeldModel held(m);
    if (m.poisoned()) return std::unexpected(BindError(Poisoned{serial}));
    return std::forward<F>(call)();
}

// Released read: a released run of a call that only reads the model. An allocation that fails
// inside it does not poison the model, which it left as it was; it is raised again, as
// MemoryError, once the model is released.
template <class F>
RunResult<F> released_read(ModelMutex& m, std::uint64_t serial, F&& call) {
    HeldModel::refuse_reentry(m, serial);
    std::optional<RunResult<F>> out;
    {
        ReleasedInterpreter no_gil;
        HeldModel::lock(m);
        HeldModel held(m);
        if (m.poisoned()) {
            out.emplace(std::unexpected(BindError(Poisoned{serial})));
        } else {
            try {
                out.emplace(std::forward<F>(call)());
            } catch (const std::bad_alloc&) {
            }
        }
    }
    if (!out) throw std::bad_alloc();
    return std::move(*out);
}

// Released edit: a released run of an edit that leaves the model as it was when an allocation
// fails inside it (`retain` frees on a copy), so that failure too is MemoryError without
// poisoning the model, as for a released read.
template <class F>
RunResult<F> released_edit(ModelMutex& m, std::uint64_t serial, F&& call) {
    return released_read(m, serial, std::forward<F>(call));
}

// A released run for a call that has no model yet (the static readers).
template <class F>
std::invoke_result_t<F> released_run_unlocked(F&& call) {
    ReleasedInterpreter no_gil;
    return std::forward<F>(call)();
}

// What a limited run's signal check took off the interpreter: nothing, Ctrl-C (the bare
// KeyboardInterrupt of SIGINT's default handler), or the exception a handler raised itself,
// kept to be raised as it was once the operation has rolled back.
struct Signalled {
    bool seen = false;
    pb::object raised;  // the handler's own exception; null for Ctrl-C

    // The error the check reported, taken off the interpreter. Needs the interpreter lock.
    static Signalled take();
    // KeyboardInterrupt("interrupted by Ctrl-C"), or the handler's exception. Needs the lock.
    [[noreturn]] void raise() const;
};

template <class R>
struct LimitedOutcome {
    std::expected<R, BindError> result;
    Signalled signalled;  // what the poll's signal check reported, if it stopped the run
};

// The poll of one limited run: the token first, then a signal check on the 1st, 257th, ...
// call; once a signal stopped the run, it answers stop without checking again, so later signals
// stay pending for the interpreter. While the interpreter finalises it stops the run instead of
// asking for the lock. Called on the run's thread with the interpreter lock released.
class RunPoll {
public:
    explicit RunPoll(const Limits& limits) : cancel_(limits.cancel.get()) {}
    bool operator()();
    // What stopped the run; called with the interpreter lock, after the run.
    Signalled take_signalled() { return std::move(signalled_); }

private:
    const CancelFlag* cancel_;
    std::atomic<std::uint64_t> count_{0};
    Signalled signalled_;
};

// Limited run: as a released run, with the operation metered by the budget and the poll.
// `call` takes a math::Meter& and returns the kernel result.
template <class F>
auto limited_run(ModelMutex& m, std::uint64_t serial, const Limits& limits, F&& call)
    -> LimitedOutcome<std::invoke_result_t<F, math::Meter&>> {
    using R = std::invoke_result_t<F, math::Meter&>;
    HeldModel::refuse_reentry(m, serial);
    RunPoll poll(limits);
    // An allocation that fails inside the operation is caught while the model is held, so it does
    // not poison the model: the operation's transaction has undone its changes, and a query
    // changes nothing. It is raised again, as MemoryError, once the model is released.
    std::optional<std::expected<R, BindError>> result;
    {
        ReleasedInterpreter no_gil;
        HeldModel::lock(m);
        HeldModel held(m);
        if (m.poisoned()) {
            result.emplace(std::unexpected(BindError(Poisoned{serial})));
        } else {
            math::Meter meter(limits.budget, math::Poll(poll));
            try {
                result.emplace(std::forward<F>(call)(meter));
            } catch (const std::bad_alloc&) {
            }
        }
    }
    if (!result) throw std::bad_alloc();
    return {std::move(*result), poll.take_signalled()};
}

// Whether a run's interruption is to be raised as the signal's exception rather than mapped.
inline bool stopped_by_signal(const math::Interrupted& stop, const Signalled& signalled) {
    return signalled.seen && stop.cause == math::StopCause::Poll;
}

// Raises KeyboardInterrupt("interrupted by Ctrl-C").
[[noreturn]] void raise_ctrl_c();

}  // namespace norve::py
