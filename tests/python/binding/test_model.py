import inspect
import weakref

import pytest

import norve

HANDLES = ["Body", "Shell", "Face", "Edge", "Vertex"]


def test_model_repr_eq_and_hash_follow_the_serial():
    a, b = norve.Model(), norve.Model()
    sa = int(repr(a)[6:-1])
    assert repr(b) == f"Model({sa + 1})"
    assert a == a and a != b and not (a == norve.Model())
    assert (a == 3) is False
    with pytest.raises(TypeError):
        a < b
    assert hash(a) != hash(b)


@pytest.mark.parametrize("args, kwargs", [((1,), {}), ((), {"precision": 1})])
def test_model_takes_no_arguments(args, kwargs):
    with pytest.raises(TypeError):
        norve.Model(*args, **kwargs)


@pytest.mark.parametrize("name", ["Model"] + HANDLES)
def test_classes_are_closed_and_named_in_norve(name):
    cls = getattr(norve, name)
    assert cls.__module__ == "norve" and cls.__name__ == name and cls.__qualname__ == name
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


@pytest.mark.parametrize("name", HANDLES)
def test_handles_have_no_constructor(name):
    with pytest.raises(TypeError):
        getattr(norve, name)()


def test_model_instances_have_no_dict_or_weakref():
    m = norve.Model()
    with pytest.raises(TypeError):
        weakref.ref(m)
    with pytest.raises(AttributeError):
        m.anything = 1


def test_model_docstring_and_signature():
    assert str(inspect.signature(norve.Model)) == "()"
    assert norve.Model.__doc__.startswith(
        "An arena of geometry and topology, and the operations that append to it.")


@pytest.mark.parametrize("name, first", [
    ("Body", "A body of a model."), ("Shell", "A shell of a model."), ("Face", "A face of a model."),
    ("Edge", "An edge of a model."), ("Vertex", "A vertex of a model."),
])
def test_handle_docstrings_and_getters(name, first):
    cls = getattr(norve, name)
    assert cls.__doc__.startswith(first + "\n")
    assert cls.index.__doc__ == "The slot of the entity in its model's arena."
    assert cls.generation.__doc__ == "The slot's generation when this handle was minted."
    assert cls.reversed.__doc__ == "Whether the entity was reached against its own orientation."
    assert cls.model.__doc__ == "The model this handle belongs to."


# Every class without a constructor; `X.__new__(X)` used to hand back an object holding no value.
NO_CONSTRUCTOR = HANDLES + ["Provenance", "Mesh", "EulerLine", "Violation", "UncheckedRow", "Report"]


@pytest.mark.parametrize("name", NO_CONSTRUCTOR)
def test_a_class_without_a_constructor_makes_no_instance(name):
    cls = getattr(norve, name)
    for make in (cls, lambda: cls.__new__(cls), lambda: object.__new__(cls)):
        with pytest.raises(TypeError):
            make()


def _record():
    return norve.Model().primitive_box((0, 0, 0), (1, 1, 1))[1]


# A class with a constructor still lets `X.__new__(X)` make an object, as Python does; every
# member refuses it with a TypeError instead of reading a value that was never made.
@pytest.mark.parametrize("name, use, param", [
    ("Model", repr, None),
    ("Model", hash, None),
    ("Model", lambda x: x == norve.Model(), None),
    ("Model", lambda x: x.primitive_box((0, 0, 0), (1, 1, 1)), None),
    ("Model", lambda x: x.retain([]), None),
    ("Model", lambda x: x.to_native(), None),
    ("Cancel", repr, None),
    ("Cancel", lambda x: x.set(), None),
    ("Cancel", lambda x: x.is_set(), None),
    ("Cancel", lambda x: norve.Model().primitive_box((0, 0, 0), (1, 1, 1), cancel=x), "cancel"),
    ("Role", str, None),
    ("Role", hash, None),
    ("Role", lambda x: x.fields, None),
    ("Role", lambda x: norve.Role("box", "Body") == x, None),
    ("Role", lambda x: _record().generated_from(x), None),
])
def test_an_object_made_by_new_alone_is_refused(name, use, param):
    cls = getattr(norve, name)
    bare = cls.__new__(cls)
    with pytest.raises(TypeError) as info:
        use(bare)
    prefix = f"argument '{param}': " if param else ""
    assert str(info.value) == f"{prefix}norve.{name} object is not initialised"
    made = cls("box", "Body") if name == "Role" else cls()
    assert repr(made)  # the class itself is unharmed


# The methods of `Model` in the order of its method table: the 47 of the design and `bodies`,
# which lists what a loaded model holds.
METHOD_TABLE = [
    "contains", "retain", "primitive_box", "primitive_cylinder", "transform", "mirror",
    "cut", "fuse", "cut_many", "fuse_many", "common", "split", "section", "extrude", "revolve",
    "fillet", "chamfer", "offset_faces", "shell",
    "mass_properties", "face_frame", "frame_at", "ray_fire", "distance", "interference",
    "interference_many", "check", "tessellate", "tessellate_faces",
    "bodies", "shells", "faces", "edges", "vertices", "edges_of", "vertices_of", "faces_of", "edges_at",
    "write_step", "read_step", "write_body", "write_body_json", "read_body", "read_body_json",
    "to_native", "to_native_json", "from_native", "from_native_json",
]


def test_model_methods_follow_the_method_table():
    assert len(METHOD_TABLE) == 48
    methods = [n for n in vars(norve.Model) if not n.startswith("__")]
    assert methods == [n for n in METHOD_TABLE if n in methods]
    assert set(methods) <= set(METHOD_TABLE)
