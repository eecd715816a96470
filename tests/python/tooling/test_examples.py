import math
import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[3]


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


@pytest.mark.parametrize("example, files", [
    ("quickstart.py", ["box.stl", "cylinder.obj"]),
    ("part.py", ["part.obj", "part.step", "part.stl"]),
])
def test_an_example_writes_into_the_current_directory_by_default(tmp_path, example, files):
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    subprocess.run([sys.executable, str(ROOT / "examples" / example)], env=env, cwd=tmp_path,
                   capture_output=True, text=True, timeout=60, check=True)
    assert sorted(p.name for p in tmp_path.iterdir()) == files


NUMBER = r"(-?[0-9.]+)"
SUMMARY = re.compile(rf"(\w+): (\d+) faces, volume {NUMBER} mm3, area {NUMBER} mm2, "
                     rf"centroid \({NUMBER}, {NUMBER}, {NUMBER}\), check (\w+)")
READ_BACK = re.compile(rf"STEP read back (\w+) StepSolid\(#\d+, read\): volume {NUMBER} mm3, written {NUMBER} mm3")

# The example's solids from their dimensions (millimetres). The plate: 120 x 80 x 10, less six holes
# of radius 4 through it, with a boss of radius 15 and height 12, less a 16 x 56 x 5 pocket, and the
# part of the rib above the plate: its sketch is 18.4 wide at the plate's top (z = 10), 12 wide at
# z = 30, extruded 8. The plate's faces: its own 6, 6 hole walls, the boss's wall and top, 5 faces
# of the pocket, and 5 of the rib (its foot lies inside the plate). The bushing: a flange of radii
# 5 to 14, 3 high, under a sleeve of radii 5 to 8 up to 15. The boss's foot is filleted with
# radius 2 (one face more), whose fillet adds the ring swept by the area (1 - pi/4) r^2 about the
# axis at its centroid's radius (Pappus); the flange's rim is chamfered by 1 (one face more), which
# takes off the ring of a right triangle with legs 1, its centroid 1/3 in from the rim and the top.
FILLET_R, CHAMFER_D = 2, 1
FILLET = 2 * math.pi * (15 + FILLET_R * (1 - 2 / (3 * (4 - math.pi)))) * (1 - math.pi / 4) * FILLET_R**2
CHAMFER = 2 * math.pi * (14 - CHAMFER_D / 3) * CHAMFER_D**2 / 2
PLATE = (120 * 80 * 10 - 6 * math.pi * 4**2 * 10 + math.pi * 15**2 * 12 - 16 * 56 * 5 + 8 * (18.4 + 12) / 2 * 20
         + FILLET)
FLANGE, SLEEVE = math.pi * (14**2 - 5**2) * 3, math.pi * (8**2 - 5**2) * 12
BUSHING = FLANGE + SLEEVE - CHAMFER
BUSHING_Z = (FLANGE * 1.5 + SLEEVE * 9 - CHAMFER * (3 - CHAMFER_D / 3)) / BUSHING
EXPECTED = {"plate": (25, PLATE, None), "bushing": (7, BUSHING, (160, 40, BUSHING_Z))}


def test_the_part_example_models_a_plate_and_a_bushing_and_reads_its_step_back(tmp_path):
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    out = subprocess.run([sys.executable, str(ROOT / "examples" / "part.py"), str(tmp_path)], env=env,
                         capture_output=True, text=True, timeout=60, check=True).stdout
    summaries = {m[1]: m for m in SUMMARY.finditer(out)}
    assert sorted(summaries) == sorted(EXPECTED)
    for name, (faces, volume, centroid) in EXPECTED.items():
        m = summaries[name]
        assert int(m[2]) == faces and m[8] == "passed", m[0]
        assert float(m[3]) == pytest.approx(volume, abs=1e-3), m[0]
        if centroid:
            assert [float(c) for c in m.groups()[4:7]] == pytest.approx(centroid, abs=1e-3), m[0]
    read_back = {m[1]: (m[2], m[3]) for m in READ_BACK.finditer(out)}
    assert sorted(read_back) == sorted(EXPECTED)
    for name, (back, written) in read_back.items():
        assert back == written and float(back) == pytest.approx(EXPECTED[name][1], abs=1e-3)
    # The top face, cut by the holes and the pocket and joined by the boss and the rib, still comes
    # from the box's top.
    assert "[('generated', Role(box:Face(Z, Max)))], normal (0.0, 0.0, 1.0)\n" in out
    for name in ["part.stl", "part.obj", "part.step"]:
        assert f"wrote {tmp_path / name}: {(tmp_path / name).stat().st_size} bytes\n" in out
    stl = (tmp_path / "part.stl").read_bytes()
    assert len(stl) == 84 + 50 * int.from_bytes(stl[80:84], "little")
    assert (tmp_path / "part.obj").read_text().startswith("v ")
    step = (tmp_path / "part.step").read_text()
    assert step.startswith("ISO-10303-21;") and step.count("MANIFOLD_SOLID_BREP(") == 2
