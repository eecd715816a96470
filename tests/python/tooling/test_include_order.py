"""scripts/check_includes.py on small seeded trees: the layer graph, the order inside a layer and the entry
headers it refuses, and what it lets pass."""
import pytest

# The order block and map table of the seeded trees' notes, as the project's own notes write them.
ORDER = ["geom: nurbs < trace < intersect", "geom/intersect: curves < surfaces"]
ROWS = [
    ("curves and surfaces", "src/geom/", "`curve.h`"),
    ("NURBS", "src/geom/nurbs/", "`spline.h`"),
    ("section tracing", "src/geom/trace/", "`section.h`"),
    ("intersections", "src/geom/intersect/", "`records.h`"),
    ("curves against curves", "src/geom/intersect/curves/", "`intersect_curves.h`"),
    ("surfaces against surfaces", "src/geom/intersect/surfaces/", "`intersect_surfaces.h`"),
    ("ids and the model", "src/topo/", "`model.h`"),
]

# A tree that passes: every folder in its place, each include down the order or into an entry header.
TREE = {
    "src/geom/curve.h": '#pragma once\n#include "geom/nurbs/spline.h"\n',
    "src/geom/nurbs/spline.h": "#pragma once\n",
    "src/geom/nurbs/knots.h": "#pragma once\n",
    "src/geom/nurbs/spline.cpp": '#include "geom/nurbs/spline.h"\n#include "geom/curve.h"\n#include "geom/nurbs/knots.h"\n',
    "src/geom/trace/section.h": '#pragma once\n#include "geom/nurbs/spline.h"\n',
    "src/geom/trace/walker.h": "#pragma once\n",
    "src/geom/intersect/records.h": "#pragma once\n",
    "src/geom/intersect/curves/intersect_curves.h": '#pragma once\n#include "geom/intersect/records.h"\n',
    "src/geom/intersect/surfaces/intersect_surfaces.h":
        '#pragma once\n#include "geom/intersect/curves/intersect_curves.h"\n#include "geom/trace/section.h"\n',
    "src/geom/intersect/surfaces/closed_forms.cpp": '#include "geom/intersect/surfaces/intersect_surfaces.h"\n',
    "src/geom/intersect/intersect.cpp": '#include "geom/intersect/surfaces/intersect_surfaces.h"\n',
    "src/topo/model.h": '#pragma once\n#include "geom/curve.h"\n#include "geom/intersect/records.h"\n',
    "tests/geom/trace/walker_test.cpp": '#include "geom/trace/walker.h"\n',
}


def notes(order=ORDER, rows=ROWS):
    table = "\n".join(f"| {family} | `{folder}` | {entries} |" for family, folder, entries in rows)
    block = "\n".join(order)
    return (f"# notes\n\n## The map\n\n| family | folder | entry headers |\n|---|---|---|\n{table}\n\n"
            f"## Order inside each layer\n\n```\n{block}\n```\n")


def with_files(changes):
    return dict(TREE, **changes)


CASES = [
    # (name, files, notes, the lines expected, each a piece of one reported line)
    ("a sibling includes a later one",
     with_files({"src/geom/trace/section.h": '#pragma once\n#include "geom/intersect/records.h"\n'}),
     notes(),
     ["src/geom/trace/section.h:2: geom/intersect/records.h: trace may not include intersect, "
      "a later sibling in the order of geom"]),
    ("a sub-folder includes a later sibling of its parent",
     with_files({"src/geom/nurbs/spline.cpp": '#include "geom/intersect/curves/intersect_curves.h"\n'}),
     notes(),
     ["src/geom/nurbs/spline.cpp:1: geom/intersect/curves/intersect_curves.h: nurbs may not include intersect, "
      "a later sibling in the order of geom"]),
    ("siblings deep in a family",
     with_files({"src/geom/intersect/curves/intersect_curves.cpp":
                 '#include "geom/intersect/curves/intersect_curves.h"\n'
                 '#include "geom/intersect/surfaces/intersect_surfaces.h"\n'}),
     notes(),
     ["src/geom/intersect/curves/intersect_curves.cpp:2: geom/intersect/surfaces/intersect_surfaces.h: "
      "curves may not include surfaces, a later sibling in the order of geom/intersect"]),
    ("a header that is not an entry header, from outside its folder",
     with_files({"src/geom/intersect/surfaces/closed_forms.cpp": '#include "geom/trace/walker.h"\n'}),
     notes(),
     ["src/geom/intersect/surfaces/closed_forms.cpp:1: geom/trace/walker.h is not an entry header of "
      "src/geom/trace/ (its entry headers: section.h)"]),
    ("a family's inner header, from another layer",
     with_files({"src/topo/model.h": '#pragma once\n#include "geom/nurbs/knots.h"\n'}),
     notes(),
     ["src/topo/model.h:2: geom/nurbs/knots.h is not an entry header of src/geom/nurbs/"]),
    ("a folder missing from the order",
     with_files({"src/geom/region/polygon2.h": "#pragma once\n"}),
     notes(rows=ROWS + [("regions", "src/geom/region/", "`polygon2.h`")]),
     ["src/geom/region/: a folder missing from the order of geom"]),
    ("a folder missing from the map",
     with_files({"src/geom/region/polygon2.h": "#pragma once\n"}),
     notes(order=["geom: nurbs < region < trace < intersect", ORDER[1]]),
     ["src/geom/region/: a folder with sources and no row in the map table"]),
    ("a folder with sub-folders and no order line",
     TREE,
     notes(order=ORDER[:1]),
     ["src/geom/intersect/curves/: a folder missing from the order of geom/intersect",
      "src/geom/intersect/surfaces/: a folder missing from the order of geom/intersect"]),
    ("an order naming a folder that does not exist",
     TREE,
     notes(order=["geom: nurbs < trace < intersect < extrema", ORDER[1]]),
     ["the order of geom names extrema, which is not a folder of src/geom/"]),
    ("an order line for a parent that does not exist",
     TREE,
     notes(order=ORDER + ["geom/region: integral"]),
     ["the order names geom/region, which is not a folder of src/"]),
    ("an order naming a folder twice",
     TREE,
     notes(order=["geom: nurbs < trace < nurbs < intersect", ORDER[1]]),
     ["the order of geom names nurbs twice"]),
    ("an entry header that does not exist",
     TREE,
     notes(rows=ROWS[:2] + [("section tracing", "src/geom/trace/", "`section.h`, `tracer.h`")] + ROWS[3:]),
     ["the entry header src/geom/trace/tracer.h does not exist"]),
    ("a planned folder that exists",
     TREE,
     notes(rows=ROWS[:2] + [("section tracing", "src/geom/trace/", "planned")] + ROWS[3:]),
     ["src/geom/trace/ exists, so its row lists its entry headers, not 'planned'"]),
    ("a map row naming two folders",
     TREE,
     notes(rows=ROWS[:2] + [("tracing", "src/geom/trace/`, `src/geom/intersect/", "`section.h`")] + ROWS[3:]),
     ["a row of the map names one folder of src/, not 2",
      "src/geom/trace/: a folder with sources and no row in the map table"]),
    ("a circle of headers inside one family",
     with_files({"src/geom/intersect/records.h":
                 '#pragma once\n#include "geom/intersect/curves/intersect_curves.h"\n'}),
     notes(),
     ["include circle: geom/intersect/curves/intersect_curves.h -> geom/intersect/records.h -> "
      "geom/intersect/curves/intersect_curves.h"]),
    ("a layer breach",
     with_files({"src/geom/nurbs/spline.cpp": '#include "topo/model.h"\n'}),
     notes(),
     ["src/geom/nurbs/spline.cpp:1: geom includes topo/model.h of layer topo"]),
    ("a test reaching up a layer",
     with_files({"tests/geom/trace/walker_test.cpp": '#include "topo/model.h"\n'}),
     notes(),
     ["tests/geom/trace/walker_test.cpp:1: geom includes topo/model.h of layer topo"]),
    ("notes without the order block",
     TREE,
     notes().split("## Order inside each layer")[0],
     ['no "## Order inside each layer" section']),
    ("no notes beside the sources",
     TREE,
     None,
     ["docs/ARCHITECTURE.md: missing"]),
]

CLEAN = [
    ("tops and sub-folders include each other, later siblings earlier ones' entry headers", TREE, notes()),
    ("a planned folder not made yet", TREE, notes(rows=ROWS + [("regions", "src/geom/region/", "planned")])),
    ("a test includes any header of its layer",
     with_files({"tests/geom/intersect/knots_test.cpp": '#include "geom/nurbs/knots.h"\n'}), notes()),
    ("a tree of tests alone needs no notes", {"tests/geom/curve_test.cpp": '#include "geom/curve.h"\n'}, None),
]


def run(seeded_run, files, text):
    """Runs the script on the files and, unless `text` is None, the notes."""
    if text is not None:
        files = dict(files, **{"docs/ARCHITECTURE.md": text})
    return seeded_run("check_includes.py", files)


@pytest.mark.parametrize("files,text,expected", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_refuses(seeded_run, files, text, expected):
    result = run(seeded_run, files, text)
    assert result.returncode == 1
    lines = result.stdout.splitlines()
    assert lines[-1].startswith(f"{len(expected)} refusal(s)"), result.stdout
    assert len(lines) == len(expected) + 1, result.stdout
    for line, piece in zip(lines, expected):
        assert piece in line, result.stdout


@pytest.mark.parametrize("files,text", [c[1:] for c in CLEAN], ids=[c[0] for c in CLEAN])
def test_lets_pass(seeded_run, files, text):
    result = run(seeded_run, files, text)
    assert (result.returncode, result.stdout) == (0, "")
