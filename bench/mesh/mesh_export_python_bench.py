"""The mesh exports from Python: `norve.obj`, `norve.stl_ascii` and `norve.stl_binary` of a torus's
mesh listed several times (as an assembly placing one part many times lists it), their processor
milliseconds per call and the peak memory one call adds to the process.

Run after a build, from the checkout's root:

    PYTHONPATH=python /usr/bin/python3 bench/mesh/mesh_export_python_bench.py [chord] [rounds] [times]

The torus (tube radius 1 about a circle of radius 3) is tessellated at `chord` (1e-4 by default,
about 400,000 triangles) and listed `times` times (8 by default). Each export is timed as the
best of `rounds` calls (3 by default), and its peak is measured in a process of its own: the
peak resident size during one call less the resident size before it (the peak reset just
before), so it counts what the call held at once: the output, and whatever the call copied.

Figures (chord 1e-3: 39,800 triangles, 19,900 positions, listed 100 times; one round each at
load 16 of 8, so the times are rough): the exports copied every mesh they were given before
writing, and now read each in place. Peak added, before -> after: obj 526 -> 431 MB, stl_ascii
2,678 -> 2,583 MB, stl_binary 493 -> 398 MB, the 95 MB of the hundred copies; processor ms per
call 3,430 -> 2,456, 17,932 -> 14,001 and 2,463 -> 1,904."""
import math
import subprocess
import sys
import time

import norve

EXPORTS = {
    "obj": lambda meshes: norve.obj(meshes),
    "stl_ascii": lambda meshes: norve.stl_ascii(meshes, "torus"),
    "stl_binary": lambda meshes: norve.stl_binary(meshes, "torus"),
}


def torus_mesh(chord):
    model = norve.Model()
    body, _ = model.revolve(norve.Profile(norve.Loop.circle((3, 0), 1)), (0, 0, 0), (0, 1, 0), 2 * math.pi)
    return model, model.tessellate(body, chord)


def status_kib(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise LookupError(field)


def one_peak(name, chord, times):
    """The peak one export adds, in this process (run as a child, fresh)."""
    _model, mesh = torus_mesh(chord)
    meshes = [mesh] * times
    # Linux forgets the peak resident size when told to (5 into clear_refs): the peak then counts
    # from here, not from the tessellation.
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")
    before = status_kib("VmRSS")
    out = EXPORTS[name](meshes)
    print(status_kib("VmHWM") - before, len(out))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--peak":
        one_peak(sys.argv[2], float(sys.argv[3]), int(sys.argv[4]))
        return
    chord = float(sys.argv[1]) if len(sys.argv) > 1 else 1e-4
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    times = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    _model, mesh = torus_mesh(chord)
    print(f"torus at chord {chord}: {mesh.n_triangles} triangles, {mesh.n_positions} positions, listed {times} times")
    print(f"{'export':<12}{'ms per call':>14}{'output MB':>12}{'peak added MB':>16}")
    for name, export in EXPORTS.items():
        best = math.inf
        for _ in range(rounds):
            start = time.process_time()
            out = export([mesh] * times)
            best = min(best, time.process_time() - start)
            del out
        child = subprocess.run([sys.executable, __file__, "--peak", name, str(chord), str(times)], check=True,
                               capture_output=True, text=True)
        added_kib, size = (int(word) for word in child.stdout.split())
        print(f"{name:<12}{best * 1e3:>14.1f}{size / 1e6:>12.1f}{added_kib * 1024 / 1e6:>16.1f}")


if __name__ == "__main__":
    main()
