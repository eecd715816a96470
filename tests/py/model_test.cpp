#include "py/core/model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/fault.h"
#include "py/core/control.h"
#include "py/core/handle.h"
#include "support/expect_near.h"
#include "support/py/probe.h"
#include "topo/walk.h"

namespace pb = pybind11;
using norve::py::testing::run;
using norve::py::testing::text;

namespace NORVE_TEST_NAMESPACE {

using norve::platform::Vec3;
using norve::testing::expect_near;

// The mean of a body's vertices, read from the kernel model behind the Python objects; for a
// box it is the centroid.
Vec3 vertex_mean(pb::handle model, pb::handle body) {
    const auto& shared = norve::py::shared_of(model, "model");
    const auto* d = norve::py::handle_data(body, norve::py::HandleKind::Body);
    auto vertices = norve::topo::vertices(shared->model, norve::topo::Body{{d->index, d->generation}});
    EXPECT_TRUE(vertices.has_value());
    Vec3 sum{};
    for (const auto& v : *vertices) sum = sum + (*shared->model.vertex(v.id))->point;
    return sum / static_cast<double>(vertices->size());
}

TEST(Construction, MovedCopiesLandWhereTheArgumentsSay) {
    auto ns = run(
        "import math\n"
        "m = _norve.Model()\n"
        "box, _ = m.primitive_box((0, 0, 0), (1, 2, 3))\n"
        "same, _ = m.transform(box)\n"
        "moved, _ = m.transform(box, (10, 0, 0))\n"
        "turned, _ = m.transform(box, axis=(0, 0, 1), angle=math.pi / 2)\n"
        "huge, _ = m.transform(box, axis=(0, 0, 1e200), angle=math.pi / 2)\n"
        "tiny, _ = m.transform(box, axis=(0, 0, 1e-150), angle=math.pi / 2)\n"
        "subnormal, _ = m.transform(box, axis=(0, 0, 1e-161), angle=math.pi / 2)\n"
        "both, _ = m.transform(box, (0, 0, 1), axis=(1, 0, 0), angle=math.pi)\n"
        "mirrored, _ = m.mirror(box, (0, 0, 0), (1, 0, 0))\n"
        "tilted, _ = m.mirror(box, (0, 0, 5), (0, 0, 1e300))\n");
    pb::handle m = ns["m"];
    expect_near(vertex_mean(m, ns["box"]), {0.5, 1, 1.5}, 1e-12);
    expect_near(vertex_mean(m, ns["same"]), {0.5, 1, 1.5}, 1e-12);
    expect_near(vertex_mean(m, ns["moved"]), {10.5, 1, 1.5}, 1e-12);
    // A positive angle turns x towards y.
    expect_near(vertex_mean(m, ns["turned"]), {-1, 0.5, 1.5}, 1e-12);
    // A huge or tiny axis normalises to the same direction instead of skipping the turn.
    expect_near(vertex_mean(m, ns["huge"]), {-1, 0.5, 1.5}, 1e-12);
    expect_near(vertex_mean(m, ns["tiny"]), {-1, 0.5, 1.5}, 1e-12);
    // Even when the axis's squared length is subnormal, the turn neither scales nor skews.
    expect_near(vertex_mean(m, ns["subnormal"]), {-1, 0.5, 1.5}, 1e-12);
    // Turned first, then moved.
    expect_near(vertex_mean(m, ns["both"]), {0.5, -1, -0.5}, 1e-12);
    expect_near(vertex_mean(m, ns["mirrored"]), {-0.5, 1, 1.5}, 1e-12);
    expect_near(vertex_mean(m, ns["tilted"]), {0.5, 1, 8.5}, 1e-12);
}

TEST(Construction, CylinderStandsOnItsAxis) {
    auto ns = run(
        "m = _norve.Model()\n"
        "c, _ = m.primitive_cylinder((1, 2, 3), (0, 0, 5), 0.5, 2)\n"
        "d, _ = m.primitive_cylinder((0, 0, 0), (-7, 0, 0), 1, 4)\n");
    // Two vertices on the seam, one per cap: their mean is the middle of the seam line.
    const Vec3 c = vertex_mean(ns["m"], ns["c"]);
    EXPECT_NEAR(std::hypot(c.x - 1, c.y - 2), 0.5, 1e-12);
    EXPECT_NEAR(c.z, 4, 1e-12);
    const Vec3 d = vertex_mean(ns["m"], ns["d"]);
    EXPECT_NEAR(d.x, -2, 1e-12);
    EXPECT_NEAR(std::hypot(d.y, d.z), 1, 1e-12);
}

TEST(Walks, AReversedBodyFlipsEveryOrientation) {
    auto ns = run(
        "m = _norve.Model()\n"
        "box, _ = m.primitive_box((0, 0, 0), (1, 2, 3))\n"
        "back = norve_probe.mint(m, 'Body', box.index, box.generation, True)\n"
        "def flags(hs): return [h.reversed for h in hs]\n"
        "same_order = all(m_(box) == m_(back) for m_ in (m.shells, m.faces, m.edges))\n"
        "flipped = all(flags(m_(back)) == [not f for f in flags(m_(box))] for m_ in (m.shells, m.faces, m.edges))\n"
        "vs, vb = m.vertices(box), m.vertices(back)\n"
        "vertices = (set(vs) == set(vb), vs != vb, flags(vb) == [not f for f in flags([dict((v, v) for v in vs)[w] for w in vb])])\n"
        "face = m.faces(box)[0]\n"
        "back_face = norve_probe.mint(m, 'Face', face.index, face.generation, not face.reversed)\n"
        "edges_of = (m.edges_of(face) == m.edges_of(back_face),\n"
        "            flags(m.edges_of(back_face)) == [not f for f in flags(m.edges_of(face))])\n"
        "edge = m.edges(box)[0]\n"
        "fwd = norve_probe.mint(m, 'Edge', edge.index, edge.generation, False)\n"
        "rev = norve_probe.mint(m, 'Edge', edge.index, edge.generation, True)\n"
        "ends = (m.vertices_of(rev) == m.vertices_of(fwd)[::-1],\n"
        "        [v.reversed for v in m.vertices_of(rev) + m.vertices_of(fwd)])\n");
    EXPECT_EQ(pb::str(ns["same_order"]).cast<std::string>(), "True");
    EXPECT_EQ(pb::str(ns["flipped"]).cast<std::string>(), "True");
    EXPECT_EQ(pb::str(ns["vertices"]).cast<std::string>(), "(True, True, True)");
    EXPECT_EQ(pb::str(ns["edges_of"]).cast<std::string>(), "(True, True)");
    EXPECT_EQ(pb::str(ns["ends"]).cast<std::string>(), "(True, [False, False, False, False])");
}

// Calls `method` of `target` from C++ with a simulated Ctrl-C pending: no Python code runs
// between the signal and the call, so the operation's first poll is the first to see it.
// Returns the class name and message of what it raised, or "returned".
std::string with_signal_pending(pb::object target, const char* method, pb::tuple args, pb::dict kwargs = {}) {
    pb::object type, value;
    PyErr_SetInterrupt();
    try {
        target.attr(method)(*args, **kwargs);
    } catch (pb::error_already_set& e) {
        type = e.type();
        value = e.value();
    }
    // A signal the call left pending is dropped before any more Python code runs.
    if (PyErr_CheckSignals() != 0) PyErr_Clear();
    if (!type) return "returned";
    return pb::str(type.attr("__name__")).cast<std::string>() + ": " + pb::str(value).cast<std::string>();
}

TEST(Signals, CtrlCStopsARealOperationAndLeavesTheModel) {
    auto ns = run(
        "m = _norve.Model()\n"
        "box, _ = m.primitive_box((0, 0, 0), (1, 2, 3))\n"
        "token = _norve.Cancel(); token.set()\n");
    pb::object m = ns["m"];
    EXPECT_EQ(with_signal_pending(m, "transform", pb::make_tuple(ns["box"])), "KeyboardInterrupt: interrupted by Ctrl-C");
    EXPECT_EQ(with_signal_pending(m, "primitive_box", pb::make_tuple(pb::make_tuple(0, 0, 0), pb::make_tuple(1, 1, 1))),
              "KeyboardInterrupt: interrupted by Ctrl-C");
    // The token is looked at before the signal check.
    pb::dict kw;
    kw["cancel"] = ns["token"];
    EXPECT_EQ(with_signal_pending(m, "transform", pb::make_tuple(ns["box"]), kw),
              "Interrupted: interrupted by the caller's poll after 0 steps");
    // A spent budget stops before the poll, so no signal check runs.
    pb::dict budget;
    budget["budget"] = 0;
    EXPECT_EQ(with_signal_pending(m, "transform", pb::make_tuple(ns["box"]), budget),
              "Interrupted: interrupted: the budget of 0 steps is spent");
    pb::exec("left = m.retain([box])\n", ns);
    EXPECT_EQ(ns["left"].cast<int>(), 0);
}

// A handler's own exception comes out of the call in place of Ctrl-C's, after the rollback.
TEST(Signals, AHandlersOwnExceptionStopsARealOperationAndLeavesTheModel) {
    auto ns = run(
        "import signal\n"
        "m = _norve.Model()\n"
        "box, _ = m.primitive_box((0, 0, 0), (1, 2, 3))\n"
        "def handler(n, f):\n    raise SystemExit(3)\n"
        "old = signal.signal(signal.SIGINT, handler)\n");
    const std::string outcome = with_signal_pending(ns["m"], "transform", pb::make_tuple(ns["box"]));
    pb::exec("signal.signal(signal.SIGINT, old)\nleft = m.retain([box])\n", ns);
    EXPECT_EQ(outcome, "SystemExit: 3");
    EXPECT_EQ(ns["left"].cast<int>(), 0);
}

TEST(Signals, AHandlerThatCallsBackIntoTheModelIsRefusedNotHung) {
    auto ns = run(
        "import signal\n"
        "m = _norve.Model()\n"
        "box, _ = m.primitive_box((0, 0, 0), (1, 2, 3))\n"
        "seen = []\n"
        "def handler(n, f):\n"
        "    for read in (lambda: m.faces(box), lambda: m.contains(box), lambda: m.retain([box])):\n"
        "        try:\n            read(); seen.append('answered')\n"
        "        except RuntimeError as e:\n            seen.append(str(e))\n"
        "old = signal.signal(signal.SIGINT, handler)\n");
    const std::string outcome = with_signal_pending(ns["m"], "transform", pb::make_tuple(ns["box"]));
    pb::exec("signal.signal(signal.SIGINT, old)\nother = len(m.faces(box))\n", ns);
    EXPECT_EQ(outcome, "returned");  // the handler returned normally, so the operation went on
    const std::string busy = "model " + text(ns, "m").substr(6, text(ns, "m").size() - 7) +
                             " is busy on this thread: it was called while one of its operations runs on "
                             "this thread (from a signal handler?), and would wait for itself";
    EXPECT_EQ(text(ns, "seen"), "['" + busy + "', '" + busy + "', '" + busy + "']");
    EXPECT_EQ(ns["other"].cast<int>(), 6);
}

TEST(Poison, AFaultInsideAnOperationPoisonsTheRealModel) {
    auto ns = run(
        "m = _norve.Model()\n"
        "box, record = m.primitive_box((0, 0, 0), (1, 2, 3))\n");
    const auto& shared = norve::py::shared_of(ns["m"], "model");
    try {
        norve::py::limited_run(shared->mutex, shared->serial, {}, [&](norve::math::Meter&) -> int {
            throw norve::InternalFault("an invariant broke inside the model");
        });
        ADD_FAILURE() << "the fault did not propagate";
    } catch (const norve::InternalFault&) {
    }
    pb::exec(
        "out = []\n"
        "for call in (lambda: m.faces(box), lambda: m.primitive_box((0, 0, 0), (1, 1, 1)), lambda: m.retain([]),\n"
        "             lambda: m.transform(box)):\n"
        "    try:\n        call(); out.append('answered')\n"
        "    except _norve.ModelPoisonedError as e:\n        out.append((str(e), vars(e)))\n"
        "try:\n    m.transform(box, (float('nan'), 0, 0))\nexcept _norve.OpDegenerateError:\n    refused_first = True\n"
        "alive = (repr(m), box.index, box == box, len(record.generated), hash(m) == hash(box.model))\n",
        ns);
    const std::string serial = std::to_string(shared->serial);
    const std::string poisoned = "('model " + serial + " is poisoned: an earlier call panicked inside it', {})";
    EXPECT_EQ(text(ns, "out"), "[" + poisoned + ", " + poisoned + ", " + poisoned + ", " + poisoned + "]");
    EXPECT_EQ(text(ns, "refused_first"), "True");  // a refused argument never meets the poison
    EXPECT_EQ(text(ns, "alive"), "('Model(" + serial + ")', 0, True, 28, True)");
}

}  // namespace
