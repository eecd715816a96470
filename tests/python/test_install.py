"""`pip install --no-build-isolation .` into a fresh virtual environment, offline: the installed
package imports from the environment's site-packages, carries its stubs, and makes a box."""
import os
import pathlib
import subprocess
import sys

import norve

ROOT = pathlib.Path(__file__).resolve().parents[2]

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


def test_the_package_installs_into_a_fresh_environment_and_makes_a_box(tmp_path):
    # The build the suite runs against (`make test` names it), so pip compiles nothing new.
    build = pathlib.Path(os.environ.get("NORVE_BUILD_DIR", ROOT / "build"))
    assert (build / "CMakeCache.txt").exists(), f"no CMake build in {build}: set NORVE_BUILD_DIR"
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", "--without-pip", str(venv)],
                   check=True)
    python = venv / "bin" / "python"
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH" and not k.startswith("PIP_")}
    env.update(NORVE_BUILD_DIR=str(build.resolve()), PIP_DISABLE_PIP_VERSION_CHECK="1")
    install = subprocess.run([str(python), "-m", "pip", "install", "--no-build-isolation", "--no-index",
                              "--no-cache-dir", str(ROOT)], env=env, capture_output=True, text=True, timeout=600)
    assert install.returncode == 0, install.stdout + install.stderr
    site = subprocess.run([str(python), "-c", "import sysconfig; print(sysconfig.get_paths()['platlib'])"],
                          env=env, capture_output=True, text=True, check=True).stdout.strip()
    run = subprocess.run([str(python), "-c", CHECK, site], cwd=tmp_path, env=env, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == [norve.__version__, "6", "6.0"]
