/*
 * Runs the Python binding tests in one embedded interpreter and gives their scripts a probe module
 * that calls the binding layer's C++ helpers directly. A probe function converts its Python
 * arguments, passes a callable or an id to a helper, and hands the result back as a plain value or
 * a Python exception. LockState carries the mutex, serial and counters shared by the locked runs,
 * so one state can go through several calls. The modules must be registered before the interpreter
 * starts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/fault.h"
#include "py/core/argument.h"
#include "py/core/handle.h"
#include "py/core/model.h"
#include "py/extension.h"
#include "py/values/kernel_error.h"
#include "support/py/probe.h"

namespace pb = pybind11;
using norve::py::testing::LockState;

namespace NORVE_TEST_NAMESPACE {

// The levels are read outside in, since the inner result exists only when the outer one holds a
// value. Any BindError gives "poisoned", and any stop cause other than Poll gives "budget".
std::string outcome_name(const std::expected<std::expected<std::int64_t, norve::math::Interrupted>,
                                             norve::py::BindError>& r) {
    if (!r) return "poisoned";
    if (!*r) return r->error().cause == norve::math::StopCause::Poll ? "poll" : "budget";
    return "done";
}

}  // namespace

PYBIND11_EMBEDDED_MODULE(norve_probe, m) {
    // The value and running flags are atomics, so a script's other thread can read them while a
    // run is writing them.
    pb::class_<LockState>(m, "LockState")
        .def(pb::init([](std::uint64_t serial) {
            auto s = std::make_unique<LockState>();
            s->serial = serial;
            return s;
        }))
        .def_property_readonly("value", [](const LockState& s) { return s.value.load(); })
        .def_property_readonly("running", [](const LockState& s) { return s.running.load(); })
        .def_property_readonly("poisoned", [](const LockState& s) { return s.mutex.poisoned(); });

    // A limited run of up to `steps` ticks, each pausing `pause_us`; at tick `interrupt_at` it
    // simulates Ctrl-C, at tick `fault_at` it breaks an invariant. Returns (outcome, steps,
    // signalled); the state's value is the number of ticks done once it ends.
    m.def("spin", [](LockState& s, std::int64_t steps, pb::object cancel, pb::object budget,
                     std::int64_t pause_us, std::int64_t interrupt_at, std::int64_t fault_at) {
        const norve::py::Limits limits = norve::py::to_limits(cancel, budget);
        auto outcome = norve::py::limited_run(
            s.mutex, s.serial, limits,
            [&](norve::math::Meter& meter) -> std::expected<std::int64_t, norve::math::Interrupted> {
                s.running = true;
                // The destructor clears the flag on each way out: the normal return, the early
                // stop and the thrown fault.
                struct Done { std::atomic<bool>& f; ~Done() { f = false; } } done{s.running};
                for (std::int64_t i = 0; i < steps; ++i) {
                    // PyErr_SetInterrupt only marks SIGINT as pending; the handler runs at a later
                    // signal check. The default of -1 never matches, since i starts at 0.
                    if (i == interrupt_at) PyErr_SetInterrupt();
                    if (i == fault_at) throw norve::InternalFault("the probe broke an invariant");
                    // The tick comes before the store, so a stop in the pass with i = 4 leaves the
                    // value at 4.
                    if (auto t = meter.tick(); !t) return std::unexpected(t.error());
                    if (pause_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
                    s.value = i + 1;
                }
                return steps;
            });
        // Stays 0 for an outer error; a stopped run reports the steps in its error, and a finished
        // one what its callable returned.
        std::uint64_t count = 0;
        if (outcome.result && !*outcome.result) count = outcome.result->error().steps;
        if (outcome.result && *outcome.result) count = static_cast<std::uint64_t>(**outcome.result);
        return pb::make_tuple(NORVE_TEST_NAMESPACE::outcome_name(outcome.result), count, outcome.signalled.seen);
    }, pb::arg("state"), pb::arg("steps"), pb::arg("cancel") = pb::none(),
       pb::arg("budget") = pb::none(), pb::arg("pause_us") = 0, pb::arg("interrupt_at") = -1,
       pb::arg("fault_at") = -1);

    // The full outcome step of a limited run: raises as a method would.
    m.def("operate", [](LockState& s, std::int64_t steps, pb::object cancel, pb::object budget,
                        std::int64_t interrupt_at) {
        const norve::py::Limits limits = norve::py::to_limits(cancel, budget);
        auto outcome = norve::py::limited_run(
            s.mutex, s.serial, limits,
            [&](norve::math::Meter& meter) -> std::expected<std::int64_t, norve::math::Interrupted> {
                for (std::int64_t i = 0; i < steps; ++i) {
                    if (i == interrupt_at) PyErr_SetInterrupt();
                    if (auto t = meter.tick(); !t) return std::unexpected(t.error());
                }
                return steps;
            });
        if (!outcome.result) norve::py::raise(outcome.result.error());
        if (!*outcome.result) {
            const auto& stop = outcome.result->error();
            // A stop caused by a signal raises the signal's own exception, such as
            // KeyboardInterrupt. This has to come first, because the next line raises Interrupted
            // for whatever stop is left.
            if (norve::py::stopped_by_signal(stop, outcome.signalled)) outcome.signalled.raise();
            norve::py::interrupted(stop).raise();
        }
        // Relies on the raises above leaving by exception, as the double dereference needs a value
        // at both levels.
        return **outcome.result;
    }, pb::arg("state"), pb::arg("steps"), pb::arg("cancel") = pb::none(),
       pb::arg("budget") = pb::none(), pb::arg("interrupt_at") = -1);

    // A handle of `model` as an operation would mint it.
    m.def("mint", [](pb::handle model, const std::string& kind, std::uint32_t index,
                     std::uint32_t generation, bool reversed) {
        const auto& shared = norve::py::shared_of(model, "model");
        const auto o = reversed ? norve::topo::Orientation::Reversed : norve::topo::Orientation::Forward;
        // Body is the starting choice, so a kind that matches none of the names below also gives a
        // body id. Index and generation are taken as given.
        norve::topo::EntityId id = norve::topo::BodyId{index, generation};
        if (kind == "Shell") id = norve::topo::ShellId{index, generation};
        if (kind == "Face") id = norve::topo::FaceId{index, generation};
        if (kind == "Edge") id = norve::topo::EdgeId{index, generation};
        if (kind == "Vertex") id = norve::topo::VertexId{index, generation};
        return norve::py::mint(shared, norve::topo::Shape(id, o));
    });
    // Binds body handles to `model` in order, as a method's handle binding does; returns the
    // (index, generation, reversed) of each.
    m.def("bind_bodies", [](pb::handle model, pb::handle bodies) {
        const auto& shared = norve::py::shared_of(model, "model");
        const auto objects =
            norve::py::to_instances(bodies, norve::py::handle_type(norve::py::HandleKind::Body), "bodies");
        pb::list out;
        for (const auto& o : objects) {
            auto b = norve::py::bind<norve::topo::BodyId>(o, *shared);
            // The first handle that fails to bind raises, and the list built so far is dropped.
            if (!b) norve::py::raise(b.error());
            out.append(pb::make_tuple(b->id.index, b->id.generation,
                                      b->orientation == norve::topo::Orientation::Reversed));
        }
        return out;
    });
    // An AnyHandle's tag and its shape's text, resolved against `model`.
    m.def("any_handle", [](pb::handle model, pb::handle object) {
        const auto& shared = norve::py::shared_of(model, "model");
        // Taking the handle needs no model; only the resolve step below checks it against one.
        auto h = norve::py::AnyHandle::from(object, "entity");
        auto shape = h.resolve_shape(*shared);
        if (!shape) norve::py::raise(shape.error());
        return pb::make_tuple(static_cast<int>(h.kind()), shape->text());
    });
    // "point" or "handle", as a distance operand is taken.
    m.def("operand", [](pb::handle object) {
        auto d = norve::py::to_distance_operand(object, "a");
        return std::string(std::holds_alternative<norve::platform::Vec3>(d) ? "point" : "handle");
    });

    // A quick read of the state's value.
    m.def("read", [](LockState& s) {
        auto r = norve::py::quick_read(s.mutex, s.serial, [&] { return s.value.load(); });
        if (!r) norve::py::raise(r.error());
        return *r;
    });

    // A released run that writes the value.
    m.def("write", [](LockState& s, std::int64_t v) {
        auto r = norve::py::released_run(s.mutex, s.serial, [&] { s.value = v; return v; });
        if (!r) norve::py::raise(r.error());
        return *r;
    });
}

namespace norve::py::testing {

// Each call gets a fresh dict, so names do not leak between scripts. The dict is returned so that
// a test can read the script's variables or run more code in it. A failed Python assert leaves as
// error_already_set.
pb::dict run(const char* code) {
    pb::dict scope;
    scope["__builtins__"] = pb::module_::import("builtins");
    scope["norve_probe"] = pb::module_::import("norve_probe");
    scope["_norve"] = pb::module_::import("_norve");
    pb::exec(code, scope);
    return scope;
}

}  // namespace norve::py::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The inittab can be extended only before the interpreter starts, so this has to stay above
    // the next line.
    PyImport_AppendInittab("_norve", &PyInit__norve);
    pb::scoped_interpreter interpreter;
    // Loads the module ahead of the tests, since a test may use the binding helpers from C++
    // before it calls run.
    pb::module_::import("_norve");
    return RUN_ALL_TESTS();
}
