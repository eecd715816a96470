import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_quickstart_prints_provenance_and_counts(tmp_path):
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    out = subprocess.run([sys.executable, str(ROOT / "examples" / "quickstart.py"), str(tmp_path / "out")],
                         env=env, capture_output=True, text=True, timeout=60, check=True).stdout
    assert ": 1 shell, 6 faces, 12 edges, 8 vertices\n" in out
    assert ": 1 shell, 3 faces, 3 edges, 2 vertices\n" in out
    assert "box:Face(Z, Max) generated +f" in out and "cylinder:Wall generated +f" in out
    assert "from [('generated', Role(box:Face(Z, Max)))]" in out
    # Binary STL of the box: 84 + 50 bytes per triangle.
    box = tmp_path / "out" / "box.stl"
    assert box.stat().st_size == 84 + 50 * 12
    assert f"wrote {box}: 684 bytes\n" in out
    assert "box mesh: 12 triangles, closed True, volume 6.000000\n" in out
    cylinder = (tmp_path / "out" / "cylinder.obj").read_text()
    assert f"wrote {tmp_path / 'out' / 'cylinder.obj'}: {len(cylinder)} bytes\n" in out
    assert cylinder.startswith("v ") and "\nf " in cylinder


def test_quickstart_writes_into_the_current_directory_by_default(tmp_path):
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    subprocess.run([sys.executable, str(ROOT / "examples" / "quickstart.py")], env=env, cwd=tmp_path,
                   capture_output=True, text=True, timeout=60, check=True)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["box.stl", "cylinder.obj"]
