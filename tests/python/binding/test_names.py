"""The names the package gives: its `__all__`, each once, and the internal-fault class."""
import norve


def test_the_package_gives_the_module_s_names_each_once():
    names = norve.__all__
    assert names == norve._norve.__all__ and names is not norve._norve.__all__
    assert len(names) == len(set(names))
    assert names[0] == "__version__" and names[-1] == "obj"
    assert names.index("Interrupted") == names.index("ForeignHandleError") + 3
    scope = {}
    exec("from norve import *", scope)
    assert sorted(n for n in scope if n != "__builtins__") == sorted(names)


def test_interrupted_is_the_class_that_is_also_an_interrupted_error():
    assert issubclass(norve.Interrupted, InterruptedError) and issubclass(norve.Interrupted, norve.NorveError)
    assert norve.Interrupted is norve._norve.Interrupted


def test_internal_fault_is_reachable_but_not_one_of_the_names():
    fault = norve.InternalFault
    assert fault is norve._norve.InternalFault
    assert issubclass(fault, BaseException) and not issubclass(fault, Exception)
    assert fault.__module__ == "norve" and fault.__name__ == "InternalFault"
    assert "InternalFault" not in norve.__all__ and "InternalFault" not in norve._norve.__all__
    scope = {}
    exec("from norve import *", scope)
    assert "InternalFault" not in scope
