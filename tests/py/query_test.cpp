/*
 * Checks how check reports, Euler lines and level names look from Python. The report tests wrap a
 * kernel report, mostly the one from `sample()`, run a Python snippet over it and compare the
 * globals the snippet leaves. Expected texts are partly literals and partly the kernel rows' own
 * text, which ties the Python wording to the kernel's. The last two tests need no report: one
 * covers Euler line objects and their hash, the other the level names and the message for a wrong
 * one.
 */
#include "py/values/query.h"

#include <gtest/gtest.h>

#include "check/report.h"
#include "platform/siphash.h"
#include "support/py/probe.h"
#include "support/py/raised.h"

namespace pb = pybind11;
using norve::py::testing::raised;
using norve::py::testing::text;

namespace NORVE_TEST_NAMESPACE {

namespace check = norve::check;
namespace topo = norve::topo;

// The rows name different kinds of entity, and the edge alone has a nonzero generation, so both
// the handle reprs and the short texts such as `e3g1` get exercised.
check::Report sample() {
    check::Report r;
    r.violations.push_back(check::Violation::Unresolved{topo::FaceId{4, 0}, topo::AnyId(topo::SurfaceId{9, 0})});
    r.violations.push_back(check::Violation::EdgeSelfIntersects{topo::EdgeId{3, 1}, 0.25, 0.75});
    r.violations.push_back(check::Violation::WireMalformed{
        topo::BodyId{0, 0}, check::WireFault{check::WireFault::HasShell{topo::ShellId{1, 0}}}});
    r.euler = topo::EulerLine{8, 12, 6, 6, 1, 0};
    r.unchecked.push_back(check::Unchecked::FacesMeet{
        topo::ShellId{2, 0}, {topo::FaceId{1, 0}, topo::FaceId{5, 0}},
        {norve::geom::SurfaceKind::Plane, norve::geom::SurfaceKind::Torus}});
    r.unchecked.push_back(check::Unchecked::NoRay{topo::BodyId{7, 0}, topo::ShellId{2, 0}});
    return r;
}

// Runs `code` with `r` a report of `sample()` (of the model `m`, or none) and `text` its kernel text.
pb::dict with_report(const char* code, bool with_model) {
    pb::dict ns;
    ns["_norve"] = pb::module_::import("_norve");
    // This number is what the handle reprs print as `model=424242`.
    auto shared = std::make_shared<norve::py::Shared>(424242);
    const check::Report kernel = sample();
    ns["text"] = kernel.text();
    // Violations come first, then unchecked rows. With three and two of them, `lines[1]` is the
    // text of `violations[1]` and `lines[4]` that of `unchecked[1]`, which the snippets rely on.
    pb::list lines;
    for (const auto& v : kernel.violations) lines.append(v.text());
    for (const auto& u : kernel.unchecked) lines.append(u.text());
    ns["lines"] = lines;
    ns["r"] = norve::py::report_object(norve::check::share(kernel), with_model ? shared : nullptr);
    pb::exec(code, ns);
    return ns;
}

TEST(Report, CountsTruthTextAndRows) {
    auto ns = with_report(
        "basics = (r.ok, bool(r), len(r), repr(r), str(r) == text)\n"
        "v = r.violations\n"
        "rows = [(x.code, x.level, repr(x.entity)) for x in v]\n"
        "texts = [str(x) for x in v] + [str(u) for u in r.unchecked] == lines\n"
        "reprs = repr(v[1]) == 'Violation(' + lines[1] + ')' and repr(r.unchecked[1]) == 'UncheckedRow(' + lines[4] + ')'\n"
        "unchecked = [(u.code, repr(u.entity)) for u in r.unchecked]\n"
        "fresh = (r.violations is not v, r.euler is not r.euler, r.euler == r.euler)\n",
        true);
    // The length counts violations alone: 3 here, although the report has five rows in all.
    EXPECT_EQ(text(ns, "basics"), "(False, False, 3, 'Report(violations=3, unchecked=2)', True)");
    EXPECT_EQ(text(ns, "rows"),
              "[('M1', 'fast', 'Face(model=424242, index=4, generation=0)'), "
              "('E8', 'full', 'Edge(model=424242, index=3, generation=1)'), "
              "('B3', 'fast', 'Body(model=424242, index=0, generation=0)')]");
    EXPECT_EQ(text(ns, "texts"), "True");
    EXPECT_EQ(text(ns, "reprs"), "True");
    EXPECT_EQ(text(ns, "unchecked"),
              "[('S5', 'Shell(model=424242, index=2, generation=0)'), "
              "('B1', 'Body(model=424242, index=7, generation=0)')]");
    // Each read of `violations` or `euler` builds a new Python object, so identity fails while the
    // two Euler lines still compare equal by value.
    EXPECT_EQ(text(ns, "fresh"), "(True, True, True)");
}

TEST(Report, WithoutAModelEntitiesAreTexts) {
    auto ns = with_report(
        "ents = [x.entity for x in r.violations] + [u.entity for u in r.unchecked]\n"
        "handle = r.violations[0].entity == 'f4'\n",
        false);
    // The short text leaves out generation 0 and appends any other, so edge 3 of generation 1
    // reads `e3g1` while face 4 reads `f4`.
    EXPECT_EQ(text(ns, "ents"), "['f4', 'e3g1', 'b0', 's2', 'b7']");
}

TEST(Report, IsNeitherIterableNorSubscriptableNorComparable) {
    // The probes are lambdas so that each one fails inside the `try`. Evaluated in the tuple
    // itself, the first error would end the snippet before anything was recorded.
    auto ns = with_report(
        "out = []\n"
        "for probe in (lambda: iter(r), lambda: r[0], lambda: r < r, lambda: _norve.Report(), "
        "lambda: _norve.Violation(), lambda: _norve.EulerLine()):\n"
        "    try:\n        probe(); out.append('ok')\n"
        "    except TypeError:\n        out.append('TypeError')\n"
        "same = (r == r, hash(r) == hash(r), r.violations[0] == r.violations[0])\n",
        true);
    EXPECT_EQ(text(ns, "out"), "['TypeError', 'TypeError', 'TypeError', 'TypeError', 'TypeError', 'TypeError']");
    // Two reads of `violations[0]` give separate row objects, and rows do not compare by value,
    // hence the final False.
    EXPECT_EQ(text(ns, "same"), "(True, True, False)");
}

TEST(Report, AnEmptyReportIsTruthyAndSilent) {
    pb::dict ns;
    check::Report empty;
    // An unchecked row does not count against the report: `ok` stays True and the length 0, and
    // only the repr shows that something was left undecided.
    empty.unchecked.push_back(check::Unchecked::NoRay{topo::BodyId{1, 0}, topo::ShellId{0, 0}});
    ns["empty"] = norve::py::report_object(norve::check::share(check::Report{}), nullptr);
    ns["open"] = norve::py::report_object(norve::check::share(empty), nullptr);
    pb::exec(
        "a = (empty.ok, bool(empty), len(empty), str(empty), repr(empty), empty.euler)\n"
        "b = (open.ok, bool(open), len(open), repr(open))\n",
        ns);
    EXPECT_EQ(text(ns, "a"), "(True, True, 0, '', 'Report(violations=0, unchecked=0)', None)");
    EXPECT_EQ(text(ns, "b"), "(True, True, 0, 'Report(violations=0, unchecked=1)')");
}

TEST(EulerLine, ReprEqualityAndHash) {
    const topo::EulerLine line{8, 12, 6, 6, 1, 0};
    // The negative genus shows that this field is signed, both in the repr and in the hashed
    // bytes.
    const topo::EulerLine torus{16, 32, 16, 16, 1, -1};
    pb::dict ns;
    ns["a"] = norve::py::euler_line_object(line);
    ns["b"] = norve::py::euler_line_object(line);
    ns["t"] = norve::py::euler_line_object(torus);
    pb::exec(
        "r = (repr(a), repr(t))\n"
        "eq = (a == b, a is b, hash(a) == hash(b), a == t, a != t, a == 5, (a.vertices, a.edges, a.faces, a.loops, "
        "a.shells, t.genus))\n"
        "h = hash(t)\n"
        "try:\n    a < b; ordered = True\nexcept TypeError:\n    ordered = False\n",
        ns);
    EXPECT_EQ(text(ns, "r"),
              "('EulerLine(vertices=8, edges=12, faces=6, loops=6, shells=1, genus=0)', "
              "'EulerLine(vertices=16, edges=32, faces=16, loops=16, shells=1, genus=-1)')");
    // Comparing with an unrelated type gives False and does not raise.
    EXPECT_EQ(text(ns, "eq"), "(True, False, True, False, True, False, (8, 12, 6, 6, 1, -1))");
    EXPECT_EQ(text(ns, "ordered"), "False");
    // The 48 bytes of the six numbers, little-endian, genus as two's complement.
    unsigned char bytes[48] = {};
    const std::uint64_t words[6] = {16, 32, 16, 16, 1, ~std::uint64_t{0}};
    for (int i = 0; i < 6; ++i)
        for (int b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<unsigned char>(words[i] >> (8 * b));
    norve::platform::SipHasher13 h;
    h.write(std::as_bytes(std::span(bytes)));
    // The expected value goes through `python_hash` as well, so this pins the hashed bytes and
    // their order, not how a 64-bit digest is turned into a Python hash.
    EXPECT_EQ(ns["h"].cast<std::int64_t>(), norve::py::python_hash(h.finish()));
}

TEST(LevelOf, ExactNamesOnly) {
    EXPECT_EQ(norve::py::level_of("fast"), norve::py::CheckLevel::Fast);
    EXPECT_EQ(norve::py::level_of("full"), norve::py::CheckLevel::Full);
    struct Case { std::string text; const char* message; };
    // Matching allows no other case and no stray space. In the quoted text, quotes, backslashes
    // and control characters are escaped, and so is the invisible U+200B, while the printable é is
    // kept. The explicit length 13 keeps the string whole past its embedded NUL.
    const Case cases[] = {
        {"slow", "\"slow\" is not a check level (\"fast\" or \"full\")"},
        {"Full", "\"Full\" is not a check level (\"fast\" or \"full\")"},
        {"fast ", "\"fast \" is not a check level (\"fast\" or \"full\")"},
        {"", "\"\" is not a check level (\"fast\" or \"full\")"},
        {std::string("a\"b\\c\td\re\nf\0g", 13), R"("a\"b\\c\td\re\nf\0g" is not a check level ("fast" or "full"))"},
        {"\x7f\xc3\xa9\xe2\x80\x8b", "\"\\u{7f}\xc3\xa9\\u{200b}\" is not a check level (\"fast\" or \"full\")"},
    };
    for (const auto& c : cases) {
        auto r = raised([&] { norve::py::level_of(c.text); });
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->type, "ValueError");
        EXPECT_EQ(r->message, c.message);
    }
}

}  // namespace
