"""STEP files read back by Open CASCADE, a kernel no one here wrote: the solids, faces and
volume it finds in each written file must be norve's own; and the other way round, the files
Open CASCADE writes read by norve as the solids Open CASCADE made. The peer is the small program
tests/oracle/occt_read.cpp, built when CMake finds Open CASCADE (scripts/setup.sh installs it);
one process reads every file, and one writes its own files at test time."""
import math
import os
import pathlib
import subprocess

import pytest

import norve
from norve import Loop, Profile, Segment

ROOT = pathlib.Path(__file__).resolve().parents[3]
BUILD = pathlib.Path(os.environ.get("NORVE_BUILD_DIR", ROOT / "build"))
ORACLE = BUILD / "tests" / "oracle" / "occt_read"


def bodies(model):
    """The bodies to write, by name: (list of bodies, their volume, their face count)."""
    box, _ = model.primitive_box((0, 0, 0), (1, 2, 3))
    cylinder, _ = model.primitive_cylinder((1, -2, 0.5), (1, 1, 2), 1.5, 4)
    mirrored, _ = model.mirror(box, (5, 0, 0), (1, 1, 0))
    moved, _ = model.transform(cylinder, (10, 0, -3), axis=(1, 0, 0), angle=0.7)
    plate, _ = model.extrude(Profile(Loop.circle((0, 0), 10), [Loop.circle((5, 5), 1.5), Loop.circle((-5, -5), 1.5)]),
                             (0, 0, 1), 2)
    slotted, _ = model.extrude(Profile(Loop.polygon([(0, 0), (8, 0), (8, 6), (0, 6)]),
                                       [Loop.polygon([(2, 2), (3, 2), (3, 4), (2, 4)]), Loop.circle((6, 3), 1)],
                                       origin=(0, 0, 5), normal=(0, 1, 0)), (0, -1, 0), 3)
    ring, _ = model.revolve(Profile(Loop.polygon([(1, 0), (2, 0), (2, 1), (1, 1)])), (0, 0, 0), (0, 1, 0), 2 * math.pi)
    half_ring, _ = model.revolve(Profile(Loop.polygon([(1, 0), (2, 0), (2, 1), (1, 1)])), (0, 0, 0), (0, 1, 0), math.pi)
    hollow, _ = model.revolve(Profile(Loop.path((0, -2), [Segment.arc((0, 2), (2, 0)), Segment.line((0, 1)),
                                                          Segment.arc((0, -1), (1, 0)), Segment.line((0, -2))])),
                              (0, 0, 0), (0, 1, 0), 2 * math.pi)
    post, _ = model.primitive_cylinder((0.5, 1, 2), (0, 0, 1), 0.4, 3)
    fused, _ = model.fuse(box, post)
    drill, _ = model.primitive_cylinder((0.5, 1, 1), (0, 0, 1), 0.3, 5)
    drilled, _ = model.cut(box, drill)
    bar, _ = model.primitive_box((0, 0, 0), (10, 4, 1))
    holes = [model.primitive_cylinder((x, 2, -1), (0, 0, 1), 0.5, 3)[0] for x in (2, 5, 8)]
    perforated, _ = model.cut_many(bar, holes)
    gap, _ = model.primitive_box((4, -1, -1), (6, 5, 2))
    halves, _ = model.cut(bar, gap)
    # With the lumps each case holds, by how it was made.
    return {
        "box": ([box], 1), "cylinder": ([cylinder], 1), "mirrored": ([mirrored], 1), "transformed": ([moved], 1),
        "extrusion with holes": ([plate], 1), "extrusion with a slot and a hole": ([slotted], 1),
        "revolution": ([ring], 1), "half revolution": ([half_ring], 1), "revolution with a cavity": ([hollow], 1),
        "box and cylinder": ([box, cylinder], 2), "fuse": ([fused], 1), "cut": ([drilled], 1),
        "plate with holes": ([perforated], 1), "cut in two": ([halves], 2),
    }


def own(model, listed):
    """norve's own face count and volume of the bodies."""
    faces = sum(len(model.faces(b)) for b in listed)
    volume = sum(model.mass_properties(b).volume for b in listed)
    return faces, volume


def test_open_cascade_reads_what_norve_writes(tmp_path):
    if not ORACLE.exists():
        if os.environ.get("CI"):
            pytest.fail(f"{ORACLE} was not built: Open CASCADE is missing (scripts/setup.sh installs it)")
        pytest.skip("Open CASCADE is not installed")
    model = norve.Model()
    cases = bodies(model)
    paths, texts = {}, {}
    for i, (name, (listed, _)) in enumerate(cases.items()):
        paths[name] = tmp_path / f"{i}.step"
        texts[name] = model.write_step(listed)
        paths[name].write_text(texts[name])
    run = subprocess.run([str(ORACLE), *map(str, paths.values())], capture_output=True, text=True, check=True,
                         timeout=120)
    found = {}
    for line in run.stdout.splitlines():
        path, *fields = line.split(" ")
        found[path] = dict(f.split("=") for f in fields) if fields != ["unreadable"] else None
    for name, (listed, lumps) in cases.items():
        read = found[str(paths[name])]
        assert read is not None, f"{name}: Open CASCADE cannot read the file"
        faces, volume = own(model, listed)
        assert int(read["solids"]) == lumps, name
        assert int(read["faces"]) == faces, name
        assert float(read["volume"]) == pytest.approx(volume, rel=1e-6), name
        assert read["valid"] == "1", f"{name}: Open CASCADE finds the shape invalid"


def test_norve_reads_what_open_cascade_writes(tmp_path):
    """Open CASCADE writes solids of its own (the program's `--write` mode prints what it wrote);
    read_step must read each as the same solids, faces and volume."""
    if not ORACLE.exists():
        if os.environ.get("CI"):
            pytest.fail(f"{ORACLE} was not built: Open CASCADE is missing (scripts/setup.sh installs it)")
        pytest.skip("Open CASCADE is not installed")
    run = subprocess.run([str(ORACLE), "--write", str(tmp_path)], capture_output=True, text=True, check=True,
                         timeout=120)
    written = {}
    for line in run.stdout.splitlines():
        path, *fields = line.split(" ")
        assert fields != ["unwritable"], f"Open CASCADE cannot write {path}"
        written[pathlib.Path(path).stem] = (path, dict(f.split("=") for f in fields))
    assert sorted(written) == ["box", "cut", "cylinder", "filleted", "fused", "revolved"]
    for name, (path, peer) in written.items():
        model = norve.Model()
        read = model.read_step(pathlib.Path(path).read_text())
        refused = [s.refusal.message for s in read.solids if not s.ok]
        assert refused == [], name
        bodies = [s.body for s in read.solids]
        assert len(bodies) == int(peer["solids"]), name
        assert sum(len(model.faces(b)) for b in bodies) == int(peer["faces"]), name
        volume = sum(model.mass_properties(b).volume for b in bodies)
        assert volume == pytest.approx(float(peer["volume"]), rel=1e-6), name
