import builtins
import ctypes
import importlib
import sys

import pytest

import norve
from norve import _norve

# (name, base, docstring) in class-index order.
CLASSES = [
    ("NorveError", "Exception", "Every error the kernel or the binding returns is an instance of this class."),
    ("ForeignHandleError", "NorveError", "A handle from one `Model` was given to another."),
    ("StaleHandleError", "NorveError", "An id no longer resolves in its model: its entity was freed by `Model.retain`, or the kernel was handed an id that never named one."),
    ("ModelPoisonedError", "NorveError", "A call panicked inside this model's lock, so its contents cannot be trusted."),
    ("Interrupted", "NorveError", "The caller stopped the call, by its poll or its budget of steps; the model is as it was. Also an `InterruptedError`."),
    ("OpError", "NorveError", "Why an operation (`ops`) failed."),
    ("OpInvalidInputError", "OpError", "An input body fails the checker."),
    ("OpUnsupportedError", "OpError", "No closed form for this pair of surfaces or curves yet."),
    ("OpDegenerateError", "OpError", "The requested result has no valid representation."),
    ("OpProfileError", "OpError", "The profile of a sweep is not a valid sketch."),
    ("OpToleranceError", "OpError", "The result would need an entity tolerance above the model's maximum."),
    ("OpInternalError", "OpError", "A kernel bug, caught by the operation's own checks."),
    ("OpUnkeyedError", "OpError", "A consumer-built slot has no key."),
    ("OpRejectedError", "OpError", "The consumer's topology was refused as a solid."),
    ("GeomError", "NorveError", "Why a geometric query has no answer."),
    ("GeomUnsupportedError", "GeomError", "No closed form for this pair of kinds yet."),
    ("GeomDegenerateError", "GeomError", "An operand has no valid representation for the query."),
    ("GeomInvalidToleranceError", "GeomError", "The tolerance given is not finite and positive."),
    ("GeomAmbiguousError", "GeomError", "The point has no unique nearest point."),
    ("GeomAmbiguousUvError", "GeomError", "The (u, v) point has no unique nearest point on the pcurve."),
    ("GeomNotOnSurfaceError", "GeomError", "The curve does not lie on the surface within the tolerance."),
    ("GeomThroughSingularityError", "GeomError", "The curve runs through a singular point of the surface."),
    ("GeomDegenerateSectionError", "GeomError", "The section of two quadrics is degenerate."),
    ("FitError", "NorveError", "Why a NURBS fit did not produce a curve."),
    ("FitDegenerateError", "FitError", "The fit request cannot be fitted."),
    ("FitInvalidToleranceError", "FitError", "The fit tolerance is not finite and positive."),
    ("FitNonFiniteError", "FitError", "The curve or its deviation is not finite."),
    ("FitDivergedError", "FitError", "The fit still deviates beyond the tolerance with the most spans it may use."),
    ("TopoError", "NorveError", "Why a topological call on a model failed."),
    ("TopoPrecisionError", "TopoError", "The model's precision is not consistent, or a tolerance is outside it."),
    ("StepError", "NorveError", "Why a STEP file could not be written or read."),
    ("StepParseError", "StepError", "The text is not a Part 21 exchange structure; `line`, `column` and `instance` say where."),
    ("StepUnsupportedError", "StepError", "The body has a structure the STEP writer has no form for."),
    ("StepLumpsError", "StepError", "The body's shells could not be read as lumps."),
    ("StepNonFiniteError", "StepError", "A number is not finite, and STEP has no spelling for it."),
    ("StepNoBodiesError", "StepError", "Nothing to write."),
    ("StepTreeError", "StepError", "The product tree cannot be written."),
    ("BodyError", "NorveError", "Why a body's bytes could not be written or read."),
    ("BodyMagicError", "BodyError", "The data does not begin with the body magic."),
    ("BodyVersionError", "BodyError", "The data is of a newer version than this build reads."),
    ("BodyEncodeError", "BodyError", "The body could not be encoded."),
    ("BodyDecodeError", "BodyError", "The data is not a body of its version."),
    ("BodyPrecisionError", "BodyError", "An entity's tolerance is outside the reading model's."),
    ("BodyRejectedError", "BodyError", "The body decoded but fails the checker in the reading model."),
    ("NativeError", "NorveError", "Why a model could not be written to or read from the native format."),
    ("NativeVersionError", "NativeError", "The data is of a native-format version this build does not read."),
    ("NativeEncodeError", "NativeError", "The model could not be encoded."),
    ("NativeDecodeError", "NativeError", "The data is not a model of this version."),
    ("MeshError", "NorveError", "Why a mesh could not be built or a body tessellated."),
    ("MeshTooManyTrianglesError", "MeshError", "Binary STL's triangle count is a u32 and the meshes hold more triangles than that."),
    ("MeshIndexOutOfRangeError", "MeshError", "A triangle or edge index names no position."),
    ("MeshRangeOutOfBoundsError", "MeshError", "A range does not fit the list it indexes."),
    ("MeshNonFinitePositionError", "MeshError", "A position has a non-finite coordinate."),
    ("MeshNotInBodyError", "MeshError", "A face to mesh is not a face of the body."),
    ("MeshWeldMismatchError", "MeshError", "Two meshes to weld discretise a shared edge differently."),
    ("MeshInvalidInputError", "MeshError", "The body fails the checker before tessellation."),
    ("MeshChordError", "MeshError", "The chord tolerance is not finite and positive.\n\nAlso raised, with `edge` "
     "naming the edge, for a chord so fine that an edge would need more than 65536 segments."),
    ("MeshFaceError", "MeshError", "A face's domain could not be triangulated."),
    ("MeshGridTooLargeError", "MeshError", "A face's interior lattice would need too many points."),
    ("MeshCornersError", "MeshError", "A corner block does not fit together."),
    ("MeshInternalError", "MeshError", "Tessellation's own bookkeeping broke on validated input."),
]

MODULE_CLASSES = [
    "Model", "Body", "Shell", "Face", "Edge", "Vertex", "Cancel", "Role", "Segment", "Loop",
    "Profile", "Provenance", "Mesh", "Frame", "RayHit", "Distance", "Section", "Interference",
    "Clash", "Foot", "MassProperties", "EulerLine", "Violation", "UncheckedRow", "Report",
    "Refusal", "StepSolid", "Occurrence", "StepRead", "Imported",
]
FUNCTIONS = ["weld", "stl_binary", "stl_ascii", "obj"]


def plain(name):
    cls = getattr(_norve, name)
    return cls.__bases__[0] if name == "Interrupted" else cls


def test_there_are_61_classes():
    assert len(CLASSES) == 61


@pytest.mark.parametrize("name, base, doc", CLASSES)
def test_class_has_its_name_base_and_docstring(name, base, doc):
    cls = plain(name)
    assert cls.__name__ == name
    assert cls.__qualname__ == name
    assert cls.__module__ == "norve"
    expected_base = builtins.Exception if base == "Exception" else getattr(_norve, base)
    assert cls.__bases__ == (expected_base,)
    assert cls.__doc__ == doc
    # Nothing of its own beyond the factory's entries.
    assert set(vars(cls)) <= {"__module__", "__doc__", "__weakref__"}


def test_all_lists_version_exceptions_then_classes_then_functions():
    names = _norve.__all__
    assert isinstance(names, list)
    assert names[0] == "__version__"
    assert names[1:62] == [c[0] for c in CLASSES]
    # The composite that replaces `Interrupted` is not listed a second time.
    assert names.count("Interrupted") == 1
    # Classes and functions appear in table order as they are added; 96 names once all exist.
    present = [n for n in MODULE_CLASSES + FUNCTIONS if hasattr(_norve, n)]
    assert names[62:] == present
    if len(present) == len(MODULE_CLASSES + FUNCTIONS):
        assert len(names) == 96 and names[-1] == "obj"
    for n in names:
        assert hasattr(_norve, n)


def test_package_reexports_every_name():
    for n in _norve.__all__:
        assert getattr(norve, n) is getattr(_norve, n)


def test_interrupted_is_the_composite():
    composite = _norve.Interrupted
    base = composite.__bases__[0]
    assert composite.__bases__ == (base, InterruptedError)
    assert composite.__mro__ == (composite, base, norve.NorveError, InterruptedError, OSError,
                                 Exception, BaseException, object)
    assert composite.__name__ == "Interrupted" and composite.__module__ == "norve"
    assert base.__name__ == "Interrupted" and base.__bases__ == (norve.NorveError,)
    assert not issubclass(base, InterruptedError)
    assert composite.__doc__ == base.__doc__
    assert issubclass(composite, OSError)


def test_group_bases():
    assert issubclass(norve.OpDegenerateError, norve.OpError)
    assert issubclass(norve.OpError, norve.NorveError)
    assert norve.NorveError.__bases__ == (Exception,)
    assert norve.MeshError.__doc__ == "Why a mesh could not be built or a body tessellated."


def test_instances_carry_only_their_message():
    e = norve.OpDegenerateError("degenerate result: the result has no thickness")
    assert e.args == ("degenerate result: the result has no thickness",)
    assert str(e) == "degenerate result: the result has no thickness"


def test_repeated_initialisation_returns_the_first_module():
    first = sys.modules["norve._norve"]
    count = len(first.__all__)
    init = ctypes.PyDLL(first.__file__).PyInit__norve
    init.restype = ctypes.py_object
    assert init() is first
    del sys.modules["norve._norve"]
    try:
        again = importlib.import_module("norve._norve")
    finally:
        sys.modules["norve._norve"] = first
    assert again is first
    assert len(first.__all__) == count


def test_second_interpreter_is_refused():
    interpreters = pytest.importorskip("_xxsubinterpreters")
    sub = interpreters.create()
    try:
        path = str(__import__("pathlib").Path(norve.__file__).parents[1])
        with pytest.raises(interpreters.RunFailedError, match="ImportError"):
            interpreters.run_string(sub, f"import sys; sys.path.insert(0, {path!r}); import norve")
    finally:
        interpreters.destroy(sub)


def test_module_docstring():
    assert _norve.__doc__ == ("The extension module, `norve._norve`; the package's `__init__` "
                              "re-exports it.")
