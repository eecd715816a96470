/*
 * Checks how long operations stop, fail and share a model under cancel tokens, step budgets,
 * signals and locks. Most tests pass a script to run and then inspect the namespace it returns.
 * The scripts work on a norve_probe.LockState: spin reports its end as a tuple of outcome, step
 * count and whether a signal stopped it, while operate raises an exception for a stop. Signal
 * state belongs to the whole process, so a test that simulates Ctrl-C has to consume the signal,
 * and one that installs a handler has to put the old one back.
 */
#include "py/core/control.h"

#include <gtest/gtest.h>

#include "py/values/kernel_error.h"
#include "support/py/probe.h"
#include "support/py/raised.h"

namespace pb = pybind11;
using norve::py::testing::raised;
using norve::py::testing::run;
using norve::py::testing::text;

namespace NORVE_TEST_NAMESPACE {

// Drops a simulated Ctrl-C that a test left pending, so it cannot leak into the next test.
void clear_pending_signal() {
    // PyErr_CheckSignals runs the pending handler, and a nonzero result means that the handler
    // left a Python exception set. That exception must be cleared too, or it would surface in a
    // later, unrelated call.
    if (PyErr_CheckSignals() != 0) PyErr_Clear();
}

TEST(LimitedRun, RunsToTheEndWithoutLimits) {
    // Each step adds one to the state's value, so 1000 steps from a fresh state leave 1000. Later
    // tests use this to compare the reported step count with the work really done.
    auto ns = run("s = norve_probe.LockState(0)\nr = norve_probe.spin(s, 1000)\nv = s.value\n");
    EXPECT_EQ(text(ns, "r"), "('done', 1000, False)");
    EXPECT_EQ(ns["v"].cast<int>(), 1000);
}

TEST(LimitedRun, StopsForTokenAndBudget) {
    // A token set beforehand stops the run before its first step, and after reset() the same token
    // no longer stops anything. A budget is the number of steps allowed: 10 ends the run after 10,
    // while 1000 for 1000 steps counts as done, because no further step is wanted.
    auto ns = run(
        "s = norve_probe.LockState(0)\n"
        "c = _norve.Cancel(); c.set()\n"
        "set_before = norve_probe.spin(s, 1000, cancel=c)\n"
        "c.reset()\n"
        "after_reset = norve_probe.spin(s, 1000, cancel=c)\n"
        "zero = norve_probe.spin(s, 1000, budget=0)\n"
        "some = norve_probe.spin(s, 1000, budget=10)\n"
        "enough = norve_probe.spin(s, 1000, budget=1000)\n");
    EXPECT_EQ(text(ns, "set_before"), "('poll', 0, False)");
    EXPECT_EQ(text(ns, "after_reset"), "('done', 1000, False)");
    EXPECT_EQ(text(ns, "zero"), "('budget', 0, False)");
    EXPECT_EQ(text(ns, "some"), "('budget', 10, False)");
    EXPECT_EQ(text(ns, "enough"), "('done', 1000, False)");
}

// The signal check runs on the first poll, then on every 256th.
TEST(LimitedRun, CtrlCStopsWithin256Steps) {
    // The step at which the simulated Ctrl-C arrives, and the tuple that spin must return for it.
    struct Case { int at; const char* outcome; };
    // Signal checks fall at steps 0, 256, 512 and so on. A signal at step 1 has missed the check
    // at 0 and waits for the one at 256. A signal at 256 is still in time for that check, but one
    // at 257 waits until 512.
    const Case cases[] = {
        {0, "('poll', 0, True)"},      // pending at the first poll
        {1, "('poll', 256, True)"},    // arrives after the first check
        {256, "('poll', 256, True)"},  // arrives just before the 257th poll
        {257, "('poll', 512, True)"},
    };
    for (const auto& c : cases) {
        pb::dict ns;
        ns["at"] = c.at;
        pb::exec("import norve_probe\n"
                 "r = norve_probe.spin(norve_probe.LockState(0), 100000, interrupt_at=at)\n",
                 pb::globals(), ns);
        EXPECT_EQ(pb::str(ns["r"]).cast<std::string>(), c.outcome) << c.at;
        // Zero means that nothing was pending any more. If the signal were still there, it would
        // interrupt whatever Python code ran next.
        EXPECT_EQ(PyErr_CheckSignals(), 0) << "the poll took the signal off";
    }
}

// These call the probe from C++: running Python code would itself handle the pending signal.
TEST(LimitedRun, BudgetZeroRunsNoSignalCheck) {
    pb::module_ probe = pb::module_::import("norve_probe");
    pb::object state = probe.attr("LockState")(0);
    // Only marks SIGINT as pending. The handler runs later, when the interpreter or an explicit
    // PyErr_CheckSignals call looks for signals.
    PyErr_SetInterrupt();
    pb::object r = probe.attr("spin")(state, 10, pb::none(), 0);
    // The signal is still pending for the interpreter (checked before any other Python work,
    // which could run the handler itself).
    EXPECT_EQ(PyErr_CheckSignals(), -1);
    EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_KeyboardInterrupt));
    // The check above left KeyboardInterrupt set. It has to go before pb::str, which calls into
    // Python and must not start with an exception set.
    PyErr_Clear();
    EXPECT_EQ(pb::str(r).cast<std::string>(), "('budget', 0, False)");
}

TEST(LimitedRun, TokenWinsOverAPendingSignal) {
    pb::module_ probe = pb::module_::import("norve_probe");
    pb::object state = probe.attr("LockState")(0);
    pb::object token = pb::module_::import("_norve").attr("Cancel")();
    token.attr("set")();
    PyErr_SetInterrupt();
    // Both reasons to stop are present at the first poll. The False in the expected tuple and the
    // signal still pending afterwards show that the set token ended the run before signals were
    // checked.
    pb::object r = probe.attr("spin")(state, 10, token);
    EXPECT_EQ(PyErr_CheckSignals(), -1);
    PyErr_Clear();
    EXPECT_EQ(pb::str(r).cast<std::string>(), "('poll', 0, False)");
}

TEST(Outcome, RaisesInterruptedOrKeyboardInterrupt) {
    // The first handler catches InterruptedError and the second NorveError, so the script also
    // proves that Interrupted derives from both. A stop by Ctrl-C arrives as KeyboardInterrupt,
    // which neither of those clauses would catch.
    auto ns = run(
        "s = norve_probe.LockState(0)\n"
        "c = _norve.Cancel(); c.set()\n"
        "try:\n    norve_probe.operate(s, 10, cancel=c)\nexcept InterruptedError as e:\n"
        "    poll = (type(e) is _norve.Interrupted, str(e), e.args, e.by, e.steps)\n"
        "try:\n    norve_probe.operate(s, 10, budget=3)\nexcept _norve.NorveError as e:\n"
        "    budget = (str(e), e.by, e.steps, type(e.steps).__name__)\n"
        "try:\n    norve_probe.operate(s, 10**6, interrupt_at=5)\nexcept KeyboardInterrupt as e:\n"
        "    ctrl_c = e.args\n");
    EXPECT_EQ(text(ns, "poll"),
              "(True, \"interrupted by the caller's poll after 0 steps\", "
              "(\"interrupted by the caller's poll after 0 steps\",), 'poll', 0)");
    EXPECT_EQ(text(ns, "budget"),
              "('interrupted: the budget of 3 steps is spent', 'budget', 3, 'int')");
    EXPECT_EQ(text(ns, "ctrl_c"), "('interrupted by Ctrl-C',)");
    clear_pending_signal();
}

// Only the bare KeyboardInterrupt of SIGINT's default handler becomes Ctrl-C's text; whatever
// else a handler raises is what the caller sees, with the handler's frame in its traceback.
TEST(Outcome, AHandlersOwnExceptionIsRaised) {
    // The expression that the handler raises, then the expected class name, arguments and whether
    // the handler's frame is in the traceback.
    struct Case { const char* raises; const char* got; };
    // A KeyboardInterrupt with an argument passes through as it is. The bare one is replaced by a
    // new exception with its own text, and that is why its row expects no handler frame.
    const Case cases[] = {
        {"ValueError('not this one')", "('ValueError', ('not this one',), True)"},
        {"SystemExit(3)", "('SystemExit', (3,), True)"},
        {"KeyboardInterrupt('mine')", "('KeyboardInterrupt', ('mine',), True)"},
        {"KeyboardInterrupt", "('KeyboardInterrupt', ('interrupted by Ctrl-C',), False)"},
    };
    for (const auto& c : cases) {
        // The raise expression is spliced into the handler's source. The script catches
        // BaseException because SystemExit and KeyboardInterrupt do not derive from Exception. The
        // finally clause restores the old handler even on failure; otherwise the SIGINT of a later
        // test would end up in this one.
        auto ns = run((std::string("import signal, traceback\n"
                                   "def handler(n, f):\n    raise ") + c.raises + "\n"
                       "old = signal.signal(signal.SIGINT, handler)\n"
                       "try:\n"
                       "    try:\n        norve_probe.operate(norve_probe.LockState(0), 10**6, interrupt_at=3)\n"
                       "    except BaseException as e:\n"
                       "        frames = [f.name for f in traceback.extract_tb(e.__traceback__)]\n"
                       "        got = (type(e).__name__, e.args, 'handler' in frames)\n"
                       "finally:\n    signal.signal(signal.SIGINT, old)\n")
                          .c_str());
        EXPECT_EQ(text(ns, "got"), c.got) << c.raises;
    }
}

TEST(Poison, AFaultPoisonsTheModelAndRaisesTheFaultException) {
    // The fault exception derives directly from BaseException, so an ordinary "except Exception"
    // does not swallow it. Afterwards read and write raise ModelPoisonedError without extra
    // attributes, while spin reports the poisoning as an outcome with 0 steps.
    auto ns = run(
        "s = norve_probe.LockState(2)\n"
        "try:\n    norve_probe.spin(s, 10, fault_at=4)\nexcept BaseException as e:\n"
        "    fault = (type(e).__name__, type(e).__module__, type(e).__bases__ == (BaseException,),\n"
        "             str(e), isinstance(e, Exception))\n"
        "poisoned = s.poisoned\n"
        "outcomes = []\n"
        "for call in (lambda: norve_probe.read(s), lambda: norve_probe.write(s, 1)):\n"
        "    try:\n        call()\n    except _norve.ModelPoisonedError as e:\n"
        "        outcomes.append((str(e), e.args, [a for a in vars(e)]))\n"
        "limited = norve_probe.spin(s, 1)\n");
    EXPECT_EQ(text(ns, "fault"),
              "('InternalFault', 'norve', True, 'the probe broke an invariant', False)");
    EXPECT_TRUE(ns["poisoned"].cast<bool>());
    // The 2 is the number given to LockState in the script, by which messages name the model.
    const std::string message = "model 2 is poisoned: an earlier call panicked inside it";
    EXPECT_EQ(text(ns, "outcomes"), "[('" + message + "', ('" + message + "',), []), ('" + message +
                                        "', ('" + message + "',), [])]");
    EXPECT_EQ(text(ns, "limited"), "('poisoned', 0, False)");
}

TEST(Poison, ErrorValuesDoNotPoison) {
    // Running out of budget is a normal result and no fault. The two steps already made stay in
    // the state, and the model can still be read.
    auto ns = run("s = norve_probe.LockState(0)\n"
                  "norve_probe.spin(s, 10, budget=2)\n"
                  "v = norve_probe.read(s)\np = s.poisoned\n");
    EXPECT_EQ(ns["v"].cast<int>(), 2);
    EXPECT_FALSE(ns["p"].cast<bool>());
}

// A quick read from another thread waits for a running operation on the same model, with the
// interpreter lock released meanwhile: the operation's signal checks, which need that lock,
// still run, and neither thread hangs.
TEST(Threads, QuickReadWaitsForTheRunningOperation) {
    // The reader starts only once the operation is seen running, so that it finds the model busy.
    // The script then sleeps briefly and samples is_alive() before setting the token, since
    // afterwards the reader is free to finish. The 5 second limits on the wait and the joins turn
    // a deadlock into a failed check.
    auto ns = run(
        "import threading, time\n"
        "s = norve_probe.LockState(0)\n"
        "c = _norve.Cancel()\n"
        "got = {}\n"
        "def operate():\n    got['op'] = norve_probe.spin(s, 10**9, cancel=c, pause_us=20)\n"
        "def reader():\n    got['read'] = norve_probe.read(s)\n"
        "op = threading.Thread(target=operate); op.start()\n"
        "deadline = time.monotonic() + 5\n"
        "while not s.running and time.monotonic() < deadline: time.sleep(0.001)\n"
        "rd = threading.Thread(target=reader); rd.start()\n"
        "time.sleep(0.05)\n"
        "waiting = rd.is_alive()\n"
        "c.set()\n"
        "op.join(5); rd.join(5)\n"
        "hung = op.is_alive() or rd.is_alive()\n"
        "steps = got['op'][1]\n");
    EXPECT_FALSE(ns["hung"].cast<bool>());
    EXPECT_TRUE(ns["waiting"].cast<bool>());
    EXPECT_EQ(text(ns, "got").find("'poll'") != std::string::npos, true) << text(ns, "got");
    // The read ran after the operation stopped: it sees the operation's last value.
    EXPECT_EQ(ns["got"]["read"].cast<std::int64_t>(), ns["steps"].cast<std::int64_t>());
    // More than zero steps shows that the operation had begun its work before the token stopped
    // it.
    EXPECT_GT(ns["steps"].cast<std::int64_t>(), 0);
}

TEST(Threads, CancelFromAnotherThreadStopsTheOperation) {
    // Here the operation runs on the calling thread and the token is set from a second one. That
    // thread needs the interpreter lock to run its Python code, so spin has to let go of the lock
    // along the way.
    auto ns = run(
        "import threading, time\n"
        "s = norve_probe.LockState(0)\n"
        "c = _norve.Cancel()\n"
        "def stopper():\n"
        "    deadline = time.monotonic() + 5\n"
        "    while not s.running and time.monotonic() < deadline: time.sleep(0.001)\n"
        "    time.sleep(0.01)\n    c.set()\n"
        "t = threading.Thread(target=stopper); t.start()\n"
        "r = norve_probe.spin(s, 10**9, cancel=c, pause_us=20)\n"
        "t.join(5)\n"
        "v = s.value\n");
    const auto r = ns["r"].cast<pb::tuple>();
    EXPECT_EQ(r[0].cast<std::string>(), "poll");
    EXPECT_GT(r[1].cast<std::int64_t>(), 0);
    // The reported count equals the state's value: a stopped run neither loses a finished step nor
    // counts an unfinished one.
    EXPECT_EQ(r[1].cast<std::int64_t>(), ns["v"].cast<std::int64_t>());
}

// A signal handler run by the poll that calls the model being polled would wait for the mutex
// its own thread holds; it is refused instead.
TEST(Reentry, AHandlerCallingTheBusyModelIsRefused) {
    // The handler catches the RuntimeError itself and returns normally. The poll therefore sees no
    // exception, and the run goes on through all 1000 steps with False in the last place. The
    // interrupt at step 2 reaches the handler at the check at step 256, while the model is still
    // busy.
    auto ns = run(
        "import signal\n"
        "s = norve_probe.LockState(4)\n"
        "seen = []\n"
        "def handler(n, f):\n"
        "    try:\n        norve_probe.read(s)\n"
        "    except RuntimeError as e:\n        seen.append(str(e))\n"
        "old = signal.signal(signal.SIGINT, handler)\n"
        "try:\n    r = norve_probe.spin(s, 1000, interrupt_at=2)\n"
        "finally:\n    signal.signal(signal.SIGINT, old)\n");
    EXPECT_EQ(text(ns, "r"), "('done', 1000, False)");
    EXPECT_EQ(text(ns, "seen"),
              "['model 4 is busy on this thread: it was called while one of its operations runs "
              "on this thread (from a signal handler?), and would wait for itself']");
}

TEST(Runs, DifferentModelsRunAtTheSameTime) {
    // The write and the read on b both return while a is being run by the other thread. The script
    // samples a.running after them and before setting the token, so True proves that neither call
    // waited for a.
    auto ns = run(
        "import threading, time\n"
        "a = norve_probe.LockState(0); b = norve_probe.LockState(1)\n"
        "c = _norve.Cancel()\n"
        "t = threading.Thread(target=lambda: norve_probe.spin(a, 10**9, cancel=c, pause_us=20))\n"
        "t.start()\n"
        "deadline = time.monotonic() + 5\n"
        "while not a.running and time.monotonic() < deadline: time.sleep(0.001)\n"
        "w = norve_probe.write(b, 7)\nr = norve_probe.read(b)\n"
        "still = a.running\n"
        "c.set(); t.join(5)\n");
    EXPECT_EQ(ns["r"].cast<int>(), 7);
    EXPECT_TRUE(ns["still"].cast<bool>());
}

TEST(Interrupted, MapsCauseAndSteps) {
    const auto m = norve::py::interrupted({.steps = 12, .cause = norve::math::StopCause::Budget});
    EXPECT_EQ(m.error_class(), norve::py::Class::Interrupted);
    EXPECT_EQ(m.message(), "interrupted: the budget of 12 steps is spent");
    // The exception holds only the cause and the step count, no entity, so no model is needed to
    // raise it.
    auto r = raised([&] { m.raise(); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, "Interrupted");
}

}  // namespace
