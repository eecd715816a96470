/*
 * Tests three things: the version text made from a build string, the helper that sets a module
 * attribute and lists its name in `__all__`, and the finished `_norve` module. The helper runs on
 * scratch modules, so `_norve` keeps its own names; the last test reads back the globals of a
 * Python snippet.
 */
#include "py/core/module.h"

#include <gtest/gtest.h>

#include "support/py/probe.h"
#include "support/py/raised.h"

namespace pb = pybind11;
using norve::py::testing::raised;

TEST(VersionText, OnlyATrailingDevBecomesDev0) {
    struct Case { const char* build; const char* shown; };
    // A trailing `-dev` is not enough: `1.0-dev-dev` ends in one yet stays unchanged.
    const Case cases[] = {
        {"0.7.0", "0.7.0"},           {"1.2.0-dev", "1.2.0.dev0"}, {"1.2.0-devel", "1.2.0-devel"},
        {"1.2.0-dev.1", "1.2.0-dev.1"}, {"-dev", ".dev0"},           {"1.0-dev-dev", "1.0-dev-dev"},
    };
    for (const auto& c : cases) EXPECT_EQ(norve::py::version_text(c.build), c.shown) << c.build;
}

TEST(ModuleAdd, MakesAllWhenMissingAndAppends) {
    pb::module_ m = pb::reinterpret_steal<pb::module_>(PyModule_New("scratch"));
    norve::py::module_add(m, "a", pb::int_(1));
    norve::py::module_add(m, "b", pb::int_(2));
    norve::py::module_add(m, "a", pb::int_(3));
    EXPECT_EQ(pb::repr(m.attr("__all__")).cast<std::string>(), "['a', 'b', 'a']");
    EXPECT_EQ(m.attr("a").cast<int>(), 3);
}

TEST(ModuleAdd, RefusesAnAllThatIsNotAList) {
    pb::module_ m = pb::reinterpret_steal<pb::module_>(PyModule_New("scratch"));
    m.attr("__all__") = pb::make_tuple("x");
    auto r = raised([&] { norve::py::module_add(m, "a", pb::int_(1)); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, "TypeError");
    // The refusal must leave no half-done add, with the attribute set but its name unlisted.
    EXPECT_FALSE(pb::hasattr(m, "a"));
}

TEST(Module, VersionAndNames) {
    auto ns = norve::py::testing::run(
        "version = _norve.__version__\n"
        "count = len(_norve.__all__)\n"
        "first = _norve.__all__[0]\n");
    EXPECT_EQ(ns["version"].cast<std::string>(), "0.7.0");
    EXPECT_EQ(ns["first"].cast<std::string>(), "__version__");
    EXPECT_GE(ns["count"].cast<int>(), 63);
}
