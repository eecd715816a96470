"""`Model.write_step`: the STEP text of solid bodies, and its refusals."""
import inspect
import json
import math
import os
import pathlib
import re
import subprocess
import sys

import pytest

import norve
from norve import Loop, Profile

ROOT = pathlib.Path(__file__).resolve().parents[3]


@pytest.fixture
def model():
    return norve.Model()


def entities(text):
    """The DATA section as {number: entity text}."""
    return {int(n): t for n, t in re.findall(r"^#(\d+) = (.*);$", text, re.M)}


def names(text):
    return [t.split("(", 1)[0] for t in entities(text).values()]


def test_a_box_is_one_product_with_one_solid(model):
    box, _ = model.primitive_box((0, 0, 0), (1, 2, 3))
    text = model.write_step([box])
    assert type(text) is str
    assert text.startswith("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('Norve B-Rep'),'2;1');\n")
    assert text.endswith("ENDSEC;\nEND-ISO-10303-21;\n")
    e = entities(text)
    assert e[4] == "PRODUCT('norve','norve','',(#3))"
    assert e[20] == "ADVANCED_BREP_SHAPE_REPRESENTATION('',(#16,#22),#14)"
    assert e[22] == "MANIFOLD_SOLID_BREP('',#23)"
    n = names(text)
    assert (n.count("ADVANCED_FACE"), n.count("EDGE_CURVE"), n.count("VERTEX_POINT")) == (6, 12, 8)


def test_bodies_are_written_in_the_order_given(model):
    box, _ = model.primitive_box((0, 0, 0), (1, 1, 1))
    cylinder, _ = model.primitive_cylinder((5, 0, 0), (0, 0, 1), 1, 2)
    e = entities(model.write_step([cylinder, box]))
    solids = [int(r) for r in re.findall(r"#(\d+)", e[20])[1:-1]]
    assert len(solids) == 2
    first_faces = re.findall(r"#(\d+)", e[int(re.findall(r"#(\d+)", e[solids[0]])[0])])
    assert len(first_faces) == 3  # the cylinder's side and two caps
    # A tuple serves as well as a list; a body twice is two solids sharing their geometry.
    twice = names(model.write_step((box, box)))
    assert (twice.count("MANIFOLD_SOLID_BREP"), twice.count("ADVANCED_FACE"), twice.count("PLANE")) == (2, 12, 6)


def test_a_cavity_is_written_as_a_void(model):
    half = Profile(Loop.path((0, -2), [norve.Segment.arc((0, 2), (2, 0)), norve.Segment.line((0, 1)),
                                       norve.Segment.arc((0, -1), (1, 0)), norve.Segment.line((0, -2))]))
    body, _ = model.revolve(half, (0, 0, 0), (0, 1, 0), 2 * math.pi)
    e = entities(model.write_step([body]))
    assert e[22].startswith("BREP_WITH_VOIDS('',#23,(#")
    assert [t for t in e.values() if t.startswith("ORIENTED_CLOSED_SHELL(")][0].endswith(",.F.)")


def test_writing_changes_nothing(model):
    box, _ = model.primitive_box((0, 0, 0), (1, 2, 3))
    before = model.to_native()
    first = model.write_step([box])
    assert model.to_native() == before
    assert model.write_step([box]) == first


SCRIPT = """
import math, sys
import norve
from norve import Loop, Profile
m = norve.Model()
box, _ = m.primitive_box((0, 0, 0), (1, 2, 3))
cylinder, _ = m.primitive_cylinder((1, 2, 3), (1, 1, 0), 0.5, 4)
plate, _ = m.extrude(Profile(Loop.circle((0, 0), 10), [Loop.circle((5, 5), 1.5)]), (0, 0, 1), 1)
ring, _ = m.revolve(Profile(Loop.polygon([(1, 0), (2, 0), (2, 1), (1, 1)])), (0, 0, 0), (0, 1, 0), 2 * math.pi)
moved, _ = m.transform(box, (1, 1, 1), axis=(0, 1, 1), angle=0.3)
sys.stdout.write(m.write_step([box, cylinder, plate, ring, moved, box]))
"""


def test_two_processes_write_the_same_bytes(tmp_path):
    outputs = []
    for seed in ("1", "2"):
        env = dict(os.environ, PYTHONPATH=str(ROOT / "python"), PYTHONHASHSEED=seed)
        run = subprocess.run([sys.executable, "-c", SCRIPT], env=env, capture_output=True, check=True)
        outputs.append(run.stdout)
    assert len(outputs[0]) > 10000
    assert outputs[0] == outputs[1]
    assert b"SEAM_CURVE" in outputs[0] and b"FACE_BOUND" in outputs[0]


def test_an_empty_list_raises_no_bodies(model):
    with pytest.raises(norve.StepNoBodiesError) as info:
        model.write_step([])
    assert str(info.value) == "no bodies to write"
    assert isinstance(info.value, norve.StepError)


def edited(boxes, edit):
    """A model of the boxes (corner pairs) read back after `edit` changed its native JSON."""
    model = norve.Model()
    for lo, hi in boxes:
        model.primitive_box(lo, hi)
    data = json.loads(model.to_native_json())
    edit(data["model"])
    return norve.Model.from_native_json(json.dumps(data, separators=(",", ":")))


def merged(data):
    """The first body takes every body's shells; the others stay as they were."""
    first, *others = data["bodies"]
    for other in others:
        first["value"]["shells"] += other["value"]["shells"]


def test_a_body_that_is_not_a_solid_is_unsupported():
    def as_sheet(data):
        data["bodies"][0]["value"]["kind"] = "Sheet"
    model = edited([((0, 0, 0), (1, 1, 1))], as_sheet)
    [sheet] = model.bodies()
    with pytest.raises(norve.StepUnsupportedError) as info:
        model.write_step([sheet])
    assert str(info.value) == "+b0: a sheet body has no STEP form yet"
    assert info.value.body == sheet and info.value.body.reversed is False
    assert info.value.what == "a sheet body has no STEP form yet"


def test_each_lump_of_a_body_is_a_solid():
    model = edited([((0, 0, 0), (1, 1, 1)), ((3, 0, 0), (4, 1, 1))], merged)
    both = model.bodies()[0]
    e = entities(model.write_step([both]))
    solids = [int(r) for r in re.findall(r"#(\d+)", e[20])[1:-1]]
    assert solids[0] == 22
    assert [e[s].split("(")[0] for s in solids] == ["MANIFOLD_SOLID_BREP", "MANIFOLD_SOLID_BREP"]
    assert names(model.write_step([both])).count("ADVANCED_FACE") == 12


def test_shells_that_are_no_lumps_are_refused():
    model = edited([((0, 0, 0), (2, 2, 2)), ((1, 1, 1), (3, 3, 3))], merged)
    body = model.bodies()[0]
    with pytest.raises(norve.StepLumpsError) as info:
        model.write_step([body])
    assert info.value.body == body and info.value.body.reversed is False
    assert info.value.detail
    assert str(info.value) == "+b0: " + info.value.detail


def test_a_freed_body_is_stale(model):
    kept, _ = model.primitive_box((0, 0, 0), (1, 1, 1))
    gone, _ = model.primitive_box((2, 0, 0), (3, 1, 1))
    model.retain([kept])
    with pytest.raises(norve.StaleHandleError) as info:
        model.write_step([kept, gone])
    assert info.value.entity == gone


def test_arguments_are_checked_before_the_kernel_runs(model):
    box, _ = model.primitive_box((0, 0, 0), (1, 1, 1))
    other = norve.Model()
    foreign, _ = other.primitive_box((0, 0, 0), (1, 1, 1))
    with pytest.raises(norve.ForeignHandleError):
        model.write_step([box, foreign])
    for bad in ["b0", box, [box, model.faces(box)[0]], None]:
        with pytest.raises(TypeError) as info:
            model.write_step(bad)
        assert str(info.value).startswith("argument 'bodies': ")


def test_the_method_carries_its_signature_and_contract():
    assert str(inspect.signature(norve.Model.write_step)) == "(self, /, bodies)"
    assert inspect.getdoc(norve.Model.write_step).startswith(
        "The STEP text of `bodies`, in the order given, as one product with a solid entity per lump of each body "
        "(AP214, lengths in millimetres).")
