import inspect
import math
import threading
import time
import weakref

import pytest

import norve


def test_cancel_sets_and_resets():
    c = norve.Cancel()
    assert repr(c) == "Cancel(set=false)" and c.is_set() is False
    assert c.set() is None
    assert repr(c) == "Cancel(set=true)" and c.is_set() is True
    c.set()
    assert c.is_set() is True
    assert c.reset() is None
    assert repr(c) == "Cancel(set=false)"


def test_cancel_compares_by_identity():
    a = norve.Cancel()
    assert a == a
    assert a != norve.Cancel()
    assert hash(a) == object.__hash__(a)


@pytest.mark.parametrize("args, kwargs", [((1,), {}), ((), {"set": True}), ((None,), {})])
def test_cancel_takes_no_arguments(args, kwargs):
    with pytest.raises(TypeError):
        norve.Cancel(*args, **kwargs)


@pytest.mark.parametrize("method", ["set", "reset", "is_set"])
def test_cancel_methods_take_only_self(method):
    with pytest.raises(TypeError):
        getattr(norve.Cancel(), method)(1)


def test_cancel_is_a_closed_class():
    c = norve.Cancel()
    assert type(c).__module__ == "norve" and type(c).__name__ == "Cancel"
    with pytest.raises(TypeError):
        weakref.ref(c)
    with pytest.raises(AttributeError):
        c.anything = 1
    assert not hasattr(c, "__dict__")
    with pytest.raises(TypeError):
        type("Sub", (norve.Cancel,), {})


def test_cancel_signatures_and_docstrings():
    assert str(inspect.signature(norve.Cancel)) == "()"
    assert str(inspect.signature(norve.Cancel().set)) == "()"
    assert norve.Cancel.__doc__.startswith(
        "A flag one thread sets to stop an operation another thread is running.")
    assert norve.Cancel.__text_signature__ == "()"
    docs = {"set": "Asks every operation holding this token to stop.",
            "reset": "Clears the token, so it can be used again.",
            "is_set": "Whether the token is set."}
    for name, doc in docs.items():
        assert getattr(norve.Cancel, name).__doc__.startswith(doc + "\n\n")


def test_cancel_is_seen_across_threads():
    c = norve.Cancel()
    t = threading.Thread(target=c.set)
    t.start()
    t.join(5)
    assert c.is_set()


def _plate(model, n):
    """A plate with an n x n grid of holes."""
    plate, _ = model.primitive_box((0, 0, 0), (2 * n + 2, 2 * n + 2, 2))
    tools = [model.primitive_cylinder((2 + 2 * i, 2 + 2 * j, -1), (0, 0, 1), 0.5, 4)[0]
             for i in range(n) for j in range(n)]
    return model.cut_many(plate, tools)[0]


def _read_body(model):
    # A stream written by another model, so that reading it adds to this one.
    other = norve.Model()
    data = other.write_body(_plate(other, 24))
    return lambda cancel: model.read_body(data, cancel=cancel)


def _extrude(model):
    # Each hole drawn as two half circles, whose chords the sketch's validation cuts and tests (a
    # sketch of full circles is judged from their centres in a few milliseconds).
    def hole(x, y, r=0.5):
        return norve.Loop.path((x + r, y), [norve.Segment.arc((x - r, y), (x, y + r)),
                                            norve.Segment.arc((x + r, y), (x, y - r))])
    holes = [hole(2 + 2 * i, 2 + 2 * j) for i in range(40) for j in range(40)]
    profile = norve.Profile(norve.Loop.polygon([(0, 0), (82, 0), (82, 82), (0, 82)]), holes)
    return lambda cancel: model.extrude(profile, (0, 0, 1), 1, cancel=cancel)


_STEP_HEAD = ("ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'2;1');FILE_NAME('','',(''),(''),'','','');"
              "FILE_SCHEMA(('X'));ENDSEC;DATA;\n")


def _read_step_long_text(model):
    # A million points and nothing else: the whole read is the parse and the passes over it.
    text = (_STEP_HEAD + "".join(map("#{0}=CARTESIAN_POINT('',({0}.,0.5,-2.));\n".format, range(1, 1_000_001)))
            + "ENDSEC;END-ISO-10303-21;\n")
    return lambda cancel: model.read_step(text, cancel=cancel)


def _read_step_many_placements(model):
    # A box's representation #20 placed twice in a representation that is placed twice in the next,
    # 14 levels up: 16,384 placements of the box in a file of 12 KB.
    source = norve.Model()
    text = source.write_step([source.primitive_box((0, 0, 0), (1, 1, 1))[0]])
    data, below = "", 20
    for level in range(1, 15):
        rep = 9000 + 100 * level
        data += f"#{rep} = SHAPE_REPRESENTATION('',(#16),#14);"
        for copy, x in enumerate((0, 2 ** level)):
            n = rep + 10 * (copy + 1)
            data += (f"#{n + 1} = CARTESIAN_POINT('',({x}.,0.,0.));#{n + 2} = AXIS2_PLACEMENT_3D('',#{n + 1},#18,#19);"
                     f"#{n + 3} = ITEM_DEFINED_TRANSFORMATION('','',#16,#{n + 2});"
                     f"#{n} = (REPRESENTATION_RELATIONSHIP('','',#{below},#{rep})"
                     f"REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(#{n + 3})SHAPE_REPRESENTATION_RELATIONSHIP());")
        below = rep
    text = text.replace("ENDSEC;\nEND-ISO-10303-21;", data + "\nENDSEC;\nEND-ISO-10303-21;")
    return lambda cancel: model.read_step(text, cancel=cancel)


def _fuse_many(model):
    # Thousands of boxes in a row, each overlapping the next: gathering their records used to
    # run for seconds before the first step.
    boxes = [model.primitive_box((0.5 * i, 0, 0), (0.5 * i + 1, 1, 1))[0] for i in range(FUSED)]
    return lambda cancel: model.fuse_many(boxes, cancel=cancel)


def _cut_many(model):
    # A plate and a 30 x 30 grid of cylinders through it: the plate's top and bottom faces are each
    # split by 900 circles, their region around the holes chorded from the whole outline.
    plate = model.primitive_box((0, 0, 0), (62, 62, 2))[0]
    tools = [model.primitive_cylinder((2 + 2 * i, 2 + 2 * j, -1), (0, 0, 1), 0.5, 4)[0]
             for i in range(30) for j in range(30)]
    return lambda cancel: model.cut_many(plate, tools, cancel=cancel)


def _drawn_plate(model, n):
    """A plate extruded from a sketch with an n x n grid of round holes: its top and bottom faces
    hold every hole's loop from the start."""
    side = 2 * n + 2
    holes = [norve.Loop.circle((2 + 2 * i, 2 + 2 * j), 0.5) for i in range(n) for j in range(n)]
    outer = norve.Loop.polygon([(0, 0), (side, 0), (side, side), (0, side)])
    return model.extrude(norve.Profile(outer, holes), (0, 0, 1), 2)[0], side


def _cut_drawn_holes(model):
    # A box over a corner of a plate whose 900 holes were drawn: gathering the operands' records
    # chords the plate's two faces of 901 loops for seconds, loop by loop under the poll.
    plate, side = _drawn_plate(model, 30)
    box = model.primitive_box((-1, -1, 1), (side / 2, side / 2, 3))[0]
    return lambda cancel: model.cut(plate, box, cancel=cancel)


def _tessellate(model):
    # A torus at a fine chord: a lattice of some two hundred thousand points on its one face.
    body = model.revolve(norve.Profile(norve.Loop.circle((3, 0), 1)), (0, 0, 0), (0, 1, 0), 2 * math.pi)[0]
    return lambda cancel: model.tessellate(body, 1e-4, cancel=cancel)


FUSED = 3000


@pytest.mark.parametrize("make", [_read_body, _extrude, _read_step_long_text, _read_step_many_placements,
                                  _fuse_many, _cut_many, _tessellate, _cut_drawn_holes],
                         ids=["read_body", "extrude", "read_step_long_text", "read_step_many_placements",
                              "fuse_many", "cut_many", "tessellate", "cut_drawn_holes"])
def test_a_cancel_stops_a_long_call_within_a_second_leaving_the_model_as_it_was(make):
    model = norve.Model()
    call = make(model)
    before = model.to_native()
    cancel = norve.Cancel()
    timer = threading.Timer(0.1, cancel.set)
    start = time.monotonic()
    timer.start()
    try:
        with pytest.raises(norve.Interrupted) as info:
            call(cancel)
    finally:
        timer.cancel()
    assert time.monotonic() - start < 1.1
    assert info.value.by == "poll"
    assert model.to_native() == before
