"""A new user's route, from a fresh copy of the sources (the files a clone has: no build folder, no
module, no stubs): `pip install --no-build-isolation .` into a virtual environment made from
`/usr/bin/python3 -m venv --system-site-packages`, offline, which builds the module alone in a
fresh build folder with tests off; then `make demo` on the same copy, and `mypy --strict` on a
typed script both ways, installed and on `PYTHONPATH=python`. The setup check refuses an
interpreter without wheel or NumPy."""
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import norve

ROOT = pathlib.Path(__file__).resolve().parents[3]

CHECK = """
import pathlib, sys
import norve
package = pathlib.Path(norve.__file__).parent
assert package.parent == pathlib.Path(sys.argv[1]), package
assert {"py.typed", "_norve.pyi", "__init__.pyi"} <= {p.name for p in package.iterdir()}
model = norve.Model()
body, record = model.primitive_box((0, 0, 0), (1, 2, 3))
print(norve.__version__, len(model.faces(body)), round(model.tessellate(body, 0.1).signed_volume(), 9))
"""

# Uses the package as a user would, through names the stubs must type.
TYPED = """
import norve

model: norve.Model = norve.Model()
box, record = model.primitive_box((0, 0, 0), (1, 2, 3))
hole, _ = model.primitive_cylinder((0.5, 1, -1), (0, 0, 1), 0.25, 5)
part, _ = model.cut(box, hole)
volume: float = model.mass_properties(part).volume
faces: list[norve.Face] = model.faces(part)
print(volume, len(faces), model.check(part).ok)
"""


def fresh_copy(destination):
    """The work tree's files that a clone would hold: tracked ones and new ones not ignored."""
    listed = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, check=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        source = ROOT / name
        if source.is_file():  # a file deleted in the work tree but not yet in the index is gone
            (destination / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, destination / name)


def user_environment(**extra):
    # Nothing of the suite's own set-up: no PYTHONPATH, no named build folder, no pip settings.
    # ccache is off: a copy in a new folder never hits its cache, and would only fill it.
    env = {k: v for k, v in os.environ.items()
           if k not in ("PYTHONPATH", "NORVE_BUILD_DIR") and not k.startswith("PIP_")}
    env.update(PIP_DISABLE_PIP_VERSION_CHECK="1", CCACHE_DISABLE="1", **extra)
    return env


def mypy(python, script, cache, env):
    return subprocess.run([str(python), "-m", "mypy", "--strict", "--cache-dir", str(cache), str(script)],
                          cwd=script.parent, env=env, capture_output=True, text=True, timeout=300)


@pytest.fixture
def clone(tmp_path):
    """A fresh copy of the sources; its builds (some 600 MB) go when the test ends."""
    folder = tmp_path / "clone"
    fresh_copy(folder)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def test_a_fresh_copy_installs_runs_the_demo_and_type_checks_both_ways(tmp_path, clone):
    assert not (clone / "build").exists() and not list((clone / "python" / "norve").glob("_norve*"))
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)], check=True,
                   capture_output=True, timeout=120)
    python = venv / "bin" / "python"
    env = user_environment()
    install = subprocess.run([str(python), "-m", "pip", "install", "--no-build-isolation", "--no-index",
                              "--no-cache-dir", "."], cwd=clone, env=env, capture_output=True, text=True,
                             timeout=1800)
    assert install.returncode == 0, install.stdout[-4000:] + install.stderr[-4000:]
    # setup.py configured a build folder of its own, without the test suites.
    cache = (clone / "build-python" / "CMakeCache.txt").read_text()
    assert "NORVE_TESTS:BOOL=OFF" in cache and not (clone / "build-python" / "norve_geom_tests").exists()

    site = subprocess.run([str(python), "-c", "import sysconfig; print(sysconfig.get_paths()['platlib'])"],
                          env=env, capture_output=True, text=True, check=True).stdout.strip()
    run = subprocess.run([str(python), "-c", CHECK, site], cwd=tmp_path, env=env, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == [norve.__version__, "6", "6.0"]
    script = tmp_path / "typed" / "use_norve.py"
    script.parent.mkdir()
    script.write_text(TYPED)
    installed = mypy(python, script, tmp_path / "mypy-installed", env)
    assert installed.returncode == 0, installed.stdout + installed.stderr

    # `make demo` in the copy, into the folder setup.py made, from no module and no stubs: it
    # links the module, writes the stubs and runs the example, which writes its files.
    package = clone / "python" / "norve"
    for made in {*package.glob("_norve*.so"), *package.glob("*.pyi")}:
        made.unlink()
    demo = subprocess.run(["make", "demo", "BUILD=build-python", "WERROR=OFF"], cwd=clone, env=env,
                          capture_output=True, text=True, timeout=1800)
    assert demo.returncode == 0, demo.stdout[-4000:] + demo.stderr[-4000:]
    assert "check passed" in demo.stdout
    assert sorted(p.name for p in clone.glob("part.*")) == ["part.obj", "part.step", "part.stl"]
    on_path = mypy(sys.executable, script, tmp_path / "mypy-path", dict(env, PYTHONPATH=str(clone / "python")))
    assert on_path.returncode == 0, on_path.stdout + on_path.stderr


def blocker(folder, module):
    """A module of that name on the path that cannot be imported, as if it were not installed."""
    (folder / module).mkdir(parents=True)
    (folder / module / "__init__.py").write_text(f"raise ImportError('no {module} here')\n")


@pytest.mark.parametrize("hidden, message", [
    (["wheel"], "has no wheel."),
    (["numpy"], "has no NumPy."),
    (["wheel", "numpy"], "has no wheel and no NumPy."),
])
def test_setup_names_what_the_interpreter_lacks(tmp_path, hidden, message):
    for module in hidden:
        blocker(tmp_path, module)
    env = dict(os.environ, PYTHONPATH=str(tmp_path))
    run = subprocess.run([sys.executable, str(ROOT / "setup.py"), "--version"], cwd=tmp_path, env=env,
                         capture_output=True, text=True, timeout=60)
    assert run.returncode != 0
    assert f"norve: the interpreter {sys.executable} {message}" in run.stderr
    assert "`/usr/bin/python3 -m venv --system-site-packages`" in run.stderr
    # With nothing hidden the same command answers.
    run = subprocess.run([sys.executable, str(ROOT / "setup.py"), "--version"], cwd=tmp_path,
                         env=dict(os.environ, PYTHONPATH=""), capture_output=True, text=True, timeout=60)
    assert run.returncode == 0 and run.stdout.split()[-1] == norve.__version__
