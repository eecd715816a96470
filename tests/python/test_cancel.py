import inspect
import threading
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
