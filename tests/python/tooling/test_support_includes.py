"""scripts/check_includes.py on small seeded trees: the shared test headers kept in a layer's folder."""
import pytest

GEOM_ONLY = '#pragma once\n#include "geom/curve.h"\n'

REFUSED = [
    # (name, {path: text}, the pieces expected, one for each reported line)
    ("a test of a lower layer takes a header kept under a higher layer's folder",
     {"tests/support/ops/sketch.h": GEOM_ONLY,
      "tests/geom/curve_test.cpp": '#include "support/ops/sketch.h"\n'},
     ["tests/geom/curve_test.cpp:1: geom includes support/ops/sketch.h of layer ops"]),
    ("a header under a layer's folder includes a layer that layer's tests may not reach",
     {"tests/support/geom/box.h": '#pragma once\n#include "topo/model.h"\n'},
     ["tests/support/geom/box.h:2: geom includes topo/model.h of layer topo"]),
    ("a header under a layer's folder reaches a higher layer through another shared header",
     {"tests/support/ops/box.h": '#pragma once\n#include "ops/construct/primitive_box.h"\n',
      "tests/support/topo/slots.h": '#pragma once\n#include "support/ops/box.h"\n'},
     ["tests/support/topo/slots.h:2: topo includes support/ops/box.h of layer ops"]),
    ("a top-level shared header counts for what it includes",
     {"tests/support/digest.h": '#pragma once\n#include "ops/construct/primitive_box.h"\n',
      "tests/topo/model_test.cpp": '#include "support/digest.h"\n'},
     ["tests/topo/model_test.cpp:1: topo includes support/digest.h of layer ops"]),
    ("a header under a layer's folder reaches a higher layer's folder through a top-level shared header",
     {"tests/support/ops/sketch.h": GEOM_ONLY,
      "tests/support/shapes.h": '#pragma once\n#include "support/ops/sketch.h"\n',
      "tests/support/geom/box.h": '#pragma once\n#include "support/shapes.h"\n'},
     ["tests/support/geom/box.h:2: geom includes support/shapes.h of layer ops"]),
    ("a header in a sub-folder of a layer's folder counts for that layer",
     {"tests/support/ops/boolean/sketch.h": GEOM_ONLY,
      "tests/geom/curve_test.cpp": '#include "support/ops/boolean/sketch.h"\n'},
     ["tests/geom/curve_test.cpp:1: geom includes support/ops/boolean/sketch.h of layer ops"]),
]

LET_PASS = [
    ("a test takes a header of its own layer's folder",
     {"tests/support/geom/sketch.h": GEOM_ONLY,
      "tests/geom/curve_test.cpp": '#include "support/geom/sketch.h"\n'}),
    ("a test of a higher layer takes a header of a lower layer's folder",
     {"tests/support/geom/sketch.h": GEOM_ONLY,
      "tests/ops/sweep_test.cpp": '#include "support/geom/sketch.h"\n'}),
    ("a suite takes the folder of a layer it also links",
     {"tests/support/io/native_bodies.h": '#pragma once\n#include "io/native/native.h"\n',
      "tests/check/rows_test.cpp": '#include "support/io/native_bodies.h"\n'}),
    ("a header under a layer's folder includes a lower layer's shared header",
     {"tests/support/geom/sketch.h": GEOM_ONLY,
      "tests/support/ops/box.h": '#pragma once\n#include "support/geom/sketch.h"\n'}),
    ("a header under a layer's folder includes a layer its suite also links",
     {"tests/support/check/checked.h": '#pragma once\n#include "io/native/native.h"\n'}),
]


@pytest.mark.parametrize("files,expected", [c[1:] for c in REFUSED], ids=[c[0] for c in REFUSED])
def test_refuses(seeded_run, files, expected):
    result = seeded_run("check_includes.py", files)
    assert result.returncode == 1
    lines = result.stdout.splitlines()[:-1]
    assert len(lines) == len(expected), result.stdout
    for line, piece in zip(lines, expected):
        assert piece in line


@pytest.mark.parametrize("files", [c[1] for c in LET_PASS], ids=[c[0] for c in LET_PASS])
def test_lets_pass(seeded_run, files):
    result = seeded_run("check_includes.py", files)
    assert (result.returncode, result.stdout) == (0, "")
