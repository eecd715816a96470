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
