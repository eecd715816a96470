"""Builds `norve._norve` and its type stubs with the project's CMake; pyproject.toml holds the rest.

The CMake build folder is the one `NORVE_BUILD_DIR` names; else `build/` when `make` has
configured it (only the module and its stubs are brought up to date there), else `build-python/`,
configured without tests and benchmarks."""
import importlib
import os
import pathlib
import re
import shutil
import subprocess
import sys


def missing_modules():
    # pip builds the wheel with this interpreter's own wheel package (--no-build-isolation), and the
    # package needs NumPy at run time; an interpreter without them fails later with a puzzling error.
    missing = []
    for module, name in [("wheel", "wheel"), ("numpy", "NumPy")]:
        try:
            importlib.import_module(module)
        except ImportError:
            missing.append(name)
    return missing


if missing := missing_modules():
    sys.exit(f"norve: the interpreter {sys.executable} has no {' and no '.join(missing)}. Install into one that "
             "has them: Debian's, or a virtual environment made with "
             "`/usr/bin/python3 -m venv --system-site-packages`.")

from setuptools import Extension, setup  # noqa: E402
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
PACKAGE = ROOT / "python" / "norve"


def project_version():
    return re.search(r"project\(norve VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


def build_folder():
    if "NORVE_BUILD_DIR" in os.environ:
        return pathlib.Path(os.environ["NORVE_BUILD_DIR"]).resolve(), []
    if (ROOT / "build" / "CMakeCache.txt").exists():
        return ROOT / "build", []
    return ROOT / "build-python", ["-DNORVE_TESTS=OFF", "-DNORVE_BENCH=OFF"]


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build, options = build_folder()
        if not (build / "CMakeCache.txt").exists():
            # The interpreter itself, not a virtual environment's link to it.
            python = getattr(sys, "_base_executable", sys.executable)
            subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                            f"-DPython3_EXECUTABLE={python}", *options], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(build), "--target", "norve_stubs"], check=True)
        # The module and its stubs land in the package folder (src/py/CMakeLists.txt).
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(PACKAGE / target.name, target)
        for stub in PACKAGE.glob("*.pyi"):
            shutil.copyfile(stub, target.parent / stub.name)


# setuptools' own folders go inside the CMake build folder.
setup(version=project_version(), ext_modules=[Extension("norve._norve", sources=[])],
      cmdclass={"build_ext": CMakeBuild}, options={"build": {"build_base": str(build_folder()[0] / "setuptools")}})
