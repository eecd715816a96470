/*
 * Checks the Python handles that stand for a model's entities: their text, equality, hash, order
 * in lists and binding to a model. Handles are minted by scripts through norve_probe.mint, or in
 * C++ from a Shared with a chosen serial. Two handles are equal when kind, model, index and
 * generation agree; the reversed flag travels along but takes no part in equality or hash.
 */
#include "py/core/handle.h"

#include <gtest/gtest.h>

#include "support/py/probe.h"
#include "support/py/raised.h"

namespace pb = pybind11;
using norve::py::testing::run;
using norve::py::testing::text;

TEST(Handle, ReprEqualityAndHash) {
    // The face and the edge share model, index and generation, so they hash alike yet compare
    // unequal: the kind counts for equality only. f.model equals m and hashes like it but is
    // another Python object, so callers have to compare models with == and not with "is".
    auto ns = run(
        "m = _norve.Model(); n = _norve.Model()\n"
        "mint = norve_probe.mint\n"
        "f = mint(m, 'Face', 3, 0, False)\n"
        "r = repr(f)\n"
        "same = mint(m, 'Face', 3, 0, True)\n"
        "eq_reversed = (f == same, hash(f) == hash(same), f.reversed, same.reversed)\n"
        "e = mint(m, 'Edge', 3, 0, False)\n"
        "cross = (f == e, f != e, hash(f) == hash(e))\n"
        "other_model = f == mint(n, 'Face', 3, 0, False)\n"
        "other_gen = f == mint(m, 'Face', 3, 1, False)\n"
        "getters = (f.index, f.generation, f.reversed, f.model == m, f.model is m,\n"
        "           hash(f.model) == hash(m))\n"
        "try:\n    f < f\nexcept TypeError:\n    ordered = False\n"
        "reprs = [repr(mint(m, k, 1, 2, False)) for k in ('Body', 'Shell', 'Edge', 'Vertex')]\n");
    EXPECT_EQ(text(ns, "eq_reversed"), "(True, True, False, True)");
    EXPECT_EQ(text(ns, "cross"), "(False, True, True)");
    EXPECT_EQ(text(ns, "other_model"), "False");
    EXPECT_EQ(text(ns, "other_gen"), "False");
    EXPECT_EQ(text(ns, "getters"), "(3, 0, False, True, False, True)");
    EXPECT_EQ(text(ns, "ordered"), "False");
    // The serial is not known beforehand, so it is cut out of the repr. "Face(model=" is 11
    // characters long, and the serial runs from there to the first comma.
    const std::string serial = text(ns, "r").substr(11, text(ns, "r").find(',') - 11);
    EXPECT_EQ(text(ns, "r"), "Face(model=" + serial + ", index=3, generation=0)");
    EXPECT_EQ(text(ns, "reprs"), "['Body(model=" + serial + ", index=1, generation=2)', 'Shell(model=" +
                                     serial + ", index=1, generation=2)', 'Edge(model=" + serial +
                                     ", index=1, generation=2)', 'Vertex(model=" + serial +
                                     ", index=1, generation=2)']");
}

// The hash is SipHash-1-3 of serial, index, generation; checked on a state with a chosen serial.
TEST(Handle, HashValues) {
    struct Case { std::uint64_t serial; std::uint32_t index, generation; std::int64_t hash; };
    // Fixed values, so that a change to the hash or to the order of its inputs shows up here even
    // if equal handles still hash alike.
    const Case cases[] = {{0, 0, 0, 8556445246977061536LL},
                          {0, 1, 0, 8311861578736502650LL},
                          {1, 2, 3, 4417724211370468105LL}};
    for (const auto& c : cases) {
        auto shared = std::make_shared<norve::py::Shared>(c.serial);
        pb::object h = norve::py::mint(shared, norve::topo::Shape(norve::topo::FaceId{c.index, c.generation},
                                                                  norve::topo::Orientation::Forward));
        EXPECT_EQ(pb::hash(h), c.hash);
        // A model object hashes by its serial alone. The rows use only serials 0 and 1, and a row
        // with another serial would need its own expected value here.
        EXPECT_EQ(pb::hash(norve::py::model_object(shared)),
                  c.serial == 0 ? -4800647303603446203LL : 2206609067086327257LL);
    }
}

TEST(Handle, BindingNamesTheFirstForeignHandle) {
    // Binding accepts the same handle twice and keeps its order and orientation. In [x, y] only y
    // is foreign, but in [z, y] both are, and the message names z because it comes first. A
    // generation of 0 is left out of the text: index 0 with generation 1 is b0g1, index 2 with
    // generation 0 is b2.
    auto ns = run(
        "a = _norve.Model(); b = _norve.Model()\n"
        "mint = norve_probe.mint\n"
        "x = mint(a, 'Body', 0, 0, True); y = mint(b, 'Body', 0, 1, False); z = mint(b, 'Body', 2, 0, False)\n"
        "ok = norve_probe.bind_bodies(a, (x, x))\n"
        "msgs = []\n"
        "for bodies in ([x, y], [z, y]):\n"
        "    try:\n        norve_probe.bind_bodies(a, bodies)\n"
        "    except _norve.ForeignHandleError as e:\n        msgs.append((str(e), vars(e)))\n"
        "serials = (repr(a), repr(b))\n");
    EXPECT_EQ(text(ns, "ok"), "[(0, 0, True), (0, 0, True)]");
    // The text is a tuple of two quoted reprs, so 8 characters come before the first serial: a
    // parenthesis, a quote and "Model(". The second serial is one higher, because b was created
    // right after a.
    const std::string a = text(ns, "serials").substr(8, text(ns, "serials").find(')') - 8);
    const std::string b = std::to_string(std::stoull(a) + 1);
    EXPECT_EQ(text(ns, "msgs"), "[('handle b0g1 belongs to model " + b + ", not to model " + a +
                                    "', {}), ('handle b2 belongs to model " + b + ", not to model " + a +
                                    "', {})]");
}

TEST(Handle, AnyHandleAndDistanceOperand) {
    // The tag '-s4' reads as a reversed shell with index 4. An operand may be a point or a handle,
    // so the pair (1, 2) raises TypeError here, whereas to_point3 raises ValueError for it.
    auto ns = run(
        "m = _norve.Model()\n"
        "s = norve_probe.mint(m, 'Shell', 4, 0, True)\n"
        "tag = norve_probe.any_handle(m, s)\n"
        "refused = []\n"
        "for bad in (m, 3):\n"
        "    try:\n        norve_probe.any_handle(m, bad)\n"
        "    except TypeError as e:\n        refused.append(str(e).startswith(\"argument 'entity'\"))\n"
        "ops = [norve_probe.operand(v) for v in ((1, 2, 3), [0, 0, 0.5], s)]\n"
        "errors = []\n"
        "for bad in ((1, 2), 'abc', None):\n"
        "    try:\n        norve_probe.operand(bad)\n"
        "    except Exception as e:\n        errors.append(type(e).__name__)\n");
    EXPECT_EQ(text(ns, "tag"), "(1, '-s4')");
    EXPECT_EQ(text(ns, "refused"), "[True, True]");
    EXPECT_EQ(text(ns, "ops"), "['point', 'point', 'handle']");
    EXPECT_EQ(text(ns, "errors"), "['TypeError', 'TypeError', 'TypeError']");
}

TEST(Handle, ListsKeepOrder) {
    auto shared = std::make_shared<norve::py::Shared>(9);
    const std::vector<norve::topo::Shape> shapes = {
        {norve::topo::FaceId{1, 0}, norve::topo::Orientation::Forward},
        {norve::topo::EdgeId{2, 1}, norve::topo::Orientation::Reversed}};
    pb::list l = norve::py::mint_list(shared, shapes);
    EXPECT_EQ(pb::repr(l).cast<std::string>(),
              "[Face(model=9, index=1, generation=0), Edge(model=9, index=2, generation=1)]");
    // The repr does not show the orientation, so it is checked on its own.
    EXPECT_TRUE(l[1].attr("reversed").cast<bool>());
}
