"""The type stubs: every name typed, written from the module as built, and in agreement with it
by mypy's stubtest (which fails on a stub that disagrees)."""
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import norve

ROOT = pathlib.Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "scripts"))
import make_stubs  # noqa: E402

PACKAGE = pathlib.Path(norve.__file__).parent
REGENERATE = "cmake --build build --target norve_stubs"


def test_every_parameter_property_and_result_has_a_type():
    _, untyped = make_stubs.render(norve._norve)
    assert untyped == [], "scripts/make_stubs.py cannot type:\n" + "\n".join(untyped)


def test_the_stubs_are_those_of_the_module_as_built():
    expected = {"_norve.pyi": make_stubs.render(norve._norve)[0],
                "__init__.pyi": make_stubs.render_package(norve, norve._norve)}
    for name, text in expected.items():
        stub = PACKAGE / name
        assert stub.exists() and stub.read_text() == text, f"{stub} is stale: run `{REGENERATE}`"
    assert (PACKAGE / "py.typed").exists()


@pytest.mark.parametrize("phrase, expected", [
    ("Returns `(body, record)`: the new `Body` and the operation's `Provenance`.", "tuple[Body, Provenance]"),
    ("Returns a `Mesh`.", "Mesh"),
    ("Returns a new `Model`.", "Model"),
    ("Returns `bytes`.", "bytes"),
    ("Returns an `int`: how many entities were freed.", "int"),
    ("Returns a `float`, or `None` when the mesh is not closed.", "float | None"),
    ("Returns a list of `Face` handles.", "list[Face]"),
    ("Returns a tuple of two `Vertex` handles.", "tuple[Vertex, Vertex]"),
    ("Returns a list of handles.", "list[_Handle]"),
    ("Returns `None`.", "None"),
    # Not read: the name is no class of the module, the pair names one class, no "Returns".
    ("Returns a `Widget`.", "Any"),
    ("Returns `(body, record)`: the new `Body`.", "Any"),
    ("The total area.", "Any"),
])
def test_a_result_type_is_read_from_the_returns_paragraph(phrase, expected):
    writer = make_stubs.Writer(norve._norve)
    assert writer.result_type("f", "What f does.\n\n" + phrase) == expected
    assert (writer.untyped == []) == (expected != "Any")


def test_a_name_no_table_knows_is_typed_any_and_named():
    writer = make_stubs.Writer(norve._norve)
    assert writer.parameter_type("Model.primitive_box", "min") == "_Point3"
    assert writer.parameter_type("Provenance.generated_from", "origin") == "_Handle | Role"
    assert writer.parameter_type("Model.widen", "widget") == "Any"
    assert writer.property_type("Mesh", "faces") == "list[tuple[Face, int, int]]"
    assert writer.property_type("EulerLine", "faces") == "int"
    assert writer.untyped == ["parameter `widget` of Model.widen: add it to PARAMETERS"]


def stubtest(package_parent, cwd):
    env = dict(os.environ, PYTHONPATH=str(package_parent))
    return subprocess.run([sys.executable, "-m", "mypy.stubtest", "--concise", "norve"], cwd=cwd, env=env,
                          capture_output=True, text=True, timeout=300)


def test_stubtest_passes_the_stubs_and_fails_a_stub_that_disagrees(tmp_path):
    run = stubtest(PACKAGE.parent, tmp_path)
    assert run.returncode == 0, run.stdout + run.stderr
    # A copy of the package whose stub renames a parameter and drops a method.
    copy = tmp_path / "copy"
    shutil.copytree(PACKAGE, copy / "norve", ignore=shutil.ignore_patterns("__pycache__"))
    stub = copy / "norve" / "_norve.pyi"
    text = stub.read_text()
    assert "def primitive_box(self, /, min:" in text and "    def bodies(self, /)" in text
    text = text.replace("def primitive_box(self, /, min:", "def primitive_box(self, /, low:")
    stub.write_text(text.replace("    def bodies(self, /)", "    def _bodies(self, /)"))
    run = stubtest(copy, tmp_path)
    assert run.returncode == 1
    assert "norve._norve.Model.primitive_box is inconsistent" in run.stdout
    assert "norve._norve.Model.bodies is not present in stub" in run.stdout
