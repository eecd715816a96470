import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_quickstart_prints_provenance_and_counts():
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    out = subprocess.run([sys.executable, str(ROOT / "examples" / "quickstart.py")], env=env,
                         capture_output=True, text=True, timeout=60, check=True).stdout
    assert ": 1 shell, 6 faces, 12 edges, 8 vertices\n" in out
    assert ": 1 shell, 3 faces, 3 edges, 2 vertices\n" in out
    assert "box:Face(Z, Max) generated +f" in out and "cylinder:Wall generated +f" in out
    assert "from [('generated', Role(box:Face(Z, Max)))]" in out
