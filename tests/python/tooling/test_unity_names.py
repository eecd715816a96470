"""scripts/check_unity_names.py on small seeded trees: what it refuses and what it lets pass."""
import pytest

HEADER = """#pragma once
#include <vector>
namespace norve::geom::nurbs {
// A public helper of the library.
std::vector<double> clamped_knots(int degree);
struct Knots { int count; };
inline int Knots_count(const Knots& k) { return k.count; }
}  // namespace norve::geom::nurbs
"""

# Member definitions outside their class and names of another namespace are not the header's names.
MEMBERS = """#pragma once
namespace norve::geom::nurbs {
struct Curve { bool clamped() const; };
inline bool Curve::clamped() const { return true; }
}  // namespace norve::geom::nurbs
"""

CASES = [
    # (name, {path: text}, the lines expected, each a piece of one reported line)
    ("a source keeps a name its library's header declares",
     {"src/geom/nurbs/fit.h": HEADER,
      "src/geom/nurbs/curve.cpp": "namespace norve::geom::nurbs {\nnamespace {\n"
                                  "bool clamped_knots(int degree, int n) { return degree < n; }\n}\n}\n"},
     ["geom: norve::geom::nurbs::clamped_knots is kept to src/geom/nurbs/curve.cpp:3 "
      "but declared by src/geom/nurbs/fit.h:5"]),
    ("a static type of a source meets a header's struct",
     {"src/geom/nurbs/fit.h": HEADER,
      "src/geom/nurbs/a.cpp": "namespace norve::geom::nurbs {\nnamespace {\nstruct Knots {};\n}\n}\n"},
     ["norve::geom::nurbs::Knots is kept to src/geom/nurbs/a.cpp:3 but declared by src/geom/nurbs/fit.h:6"]),
    ("two sources keep one name",
     {"src/geom/a.cpp": "namespace norve::geom {\nstatic int twice(int v) { return 2 * v; }\n}\n",
      "src/geom/b.cpp": "namespace norve::geom {\nnamespace {\nint twice(double v) { return 2 * v; }\n}\n}\n"},
     ["geom: norve::geom::twice is kept to more than one source: src/geom/a.cpp:2, src/geom/b.cpp:3"]),
    ("a source keeps a name another source brings in with a using-declaration",
     {"src/geom/a.cpp": "namespace norve::geom {\nnamespace {\nusing math::kHalfPi;\n}\n}\n",
      "src/geom/b.cpp": "namespace norve::geom {\nnamespace {\nconstexpr double kHalfPi = 1.57;\n}\n}\n"},
     ["geom: norve::geom::kHalfPi is kept to src/geom/b.cpp:3 but declared by src/geom/a.cpp:3"]),
    ("a function of one file is a namespace in another",
     {"src/geom/curves.h": "namespace norve::geom {\nint nurbs_line(int n);\n}\n", "src/geom/curves.cpp": "",
      "src/geom/nurbs_line/query.h": "namespace norve::geom::nurbs_line {\nstruct Query {};\n}\n"},
     ["geom: norve::geom::nurbs_line is a namespace in src/geom/nurbs_line/query.h:1 "
      "and declared by src/geom/curves.h:2"]),
    ("the second declarator of a declaration",
     {"src/geom/a.cpp": "namespace norve::geom {\nnamespace {\nconstexpr Route P = Route::Plane,\n"
                        "    T = Route::Traced;\n}\n}\n",
      "src/geom/b.cpp": "namespace norve::geom {\nnamespace {\nconstexpr Off U = {Off::No}, T = Off::Traced;\n}\n}\n"},
     ["geom: norve::geom::T is kept to more than one source: src/geom/a.cpp:4, src/geom/b.cpp:3"]),
    ("a test's bare anonymous namespace",
     {"src/geom/a.cpp": "", "tests/geom/a_test.cpp": "namespace norve::geom {\nnamespace {\nint one() { return 1; }\n}\n}\n"},
     ["tests/geom/a_test.cpp:2: a test wraps its names"]),
]

CLEAN = [
    ("the same name in another namespace",
     {"src/geom/nurbs/fit.h": HEADER,
      "src/geom/curve.cpp": "namespace norve::geom {\nnamespace {\nint clamped_knots() { return 0; }\n}\n}\n"}),
    ("the same name in another library",
     {"src/geom/nurbs/fit.h": HEADER,
      "src/topo/a.cpp": "namespace norve::geom::nurbs {\nnamespace {\nint clamped_knots() { return 0; }\n}\n}\n"}),
    ("a member defined in a header is no namespace name",
     {"src/geom/nurbs/curve.h": MEMBERS,
      "src/geom/nurbs/curve.cpp": "namespace norve::geom::nurbs {\nnamespace {\nint clamped() { return 0; }\n}\n}\n"}),
    ("using-declarations of one name in two sources",
     {"src/geom/a.cpp": "namespace norve::geom {\nusing math::kPi;\n}\n",
      "src/geom/b.cpp": "namespace norve::geom {\nnamespace {\nusing math::kPi;\n}\n}\n"}),
    ("a specialisation of another namespace's class",
     {"src/geom/line_serial.h": "template <>\nstruct norve::platform::Serial<norve::geom::Line> {};\n",
      "src/geom/a.cpp": "namespace norve {\nnamespace {\nint Serial() { return 0; }\n}\n}\n"}),
    ("a source defines what its header declares",
     {"src/geom/nurbs/fit.h": HEADER,
      "src/geom/nurbs/fit.cpp": "namespace norve::geom::nurbs {\n"
                                "std::vector<double> clamped_knots(int degree) { return {}; }\n}\n"}),
]


@pytest.mark.parametrize("files,expected", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_refuses(seeded_run, files, expected):
    result = seeded_run("check_unity_names.py", files)
    assert result.returncode == 1
    lines = result.stdout.splitlines()
    assert len(lines) == len(expected), result.stdout
    for line, piece in zip(lines, expected):
        assert piece in line


@pytest.mark.parametrize("files", [c[1] for c in CLEAN], ids=[c[0] for c in CLEAN])
def test_lets_pass(seeded_run, files):
    result = seeded_run("check_unity_names.py", files)
    assert (result.returncode, result.stdout) == (0, "")

