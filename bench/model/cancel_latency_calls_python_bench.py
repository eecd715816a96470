"""How long each of the calls whose stretches the poll reached last runs on after its cancel token is
set: the cut of a plate whose 30 x 30 holes were drawn in its sketch by one box, fuse_many of
3,000 boxes in a row, read_body of a plate with 10 x 10 holes (its full check), the tessellation
of the plate with 30 x 30 holes, and the extrusion of a sketch of 30 x 30 holes drawn as half
circles (its validation). Each call is timed once uncancelled, then the token is set at 0.1, 0.2,
0.5 and 1.0 s and at each fifth of the whole call into a fresh call (in a fresh model holding the
same operands), and the milliseconds from the set to the call's return are printed, with their
largest; a call that ends before its cancel is shown as done.

Run after a build, from the checkout's root:

    PYTHONPATH=python /usr/bin/python3 bench/model/cancel_latency_calls_python_bench.py [names...]

Measured one cancel at a time (ms from the set to the return, at a load of about 25 of 8 cores,
before / after the polls inside the face domains and side indexes, the face pair listing, the
full check's face domains, the triangulation's windings and mappings and the sketch's loops drawn
the other way):

    cut_drawn_holes at 0.1 s: 1,450 / 3; at 0.5 s: - / 90; at 2.0 s: - / 731 (the side index's
        bands, asked since)
    fuse_row at 2.0 s: 923 / 354; at 3.0 s: 325 / 353
"""
import pathlib
import sys
import time

import norve

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from cancel_latency import cancelled_at  # noqa: E402


def _plate_profile(n):
    side = 2 * n + 2
    holes = [norve.Loop.circle((2 + 2 * i, 2 + 2 * j), 0.5) for i in range(n) for j in range(n)]
    return norve.Profile(norve.Loop.polygon([(0, 0), (side, 0), (side, side), (0, side)]), holes), side


def cut_drawn_holes(model):
    profile, side = _plate_profile(30)
    plate = model.extrude(profile, (0, 0, 1), 2)[0]
    box = model.primitive_box((-1, -1, 1), (side / 2, side / 2, 3))[0]
    return lambda cancel: model.cut(plate, box, cancel=cancel)


def fuse_row(model):
    boxes = [model.primitive_box((0.5 * i, 0, 0), (0.5 * i + 1, 1, 1))[0] for i in range(3000)]
    return lambda cancel: model.fuse_many(boxes, cancel=cancel)


def read_plate(model):
    other = norve.Model()
    data = other.write_body(other.extrude(_plate_profile(10)[0], (0, 0, 1), 2)[0])
    return lambda cancel: model.read_body(data, cancel=cancel)


def tessellate_plate(model):
    plate = model.extrude(_plate_profile(30)[0], (0, 0, 1), 2)[0]
    return lambda cancel: model.tessellate(plate, 1e-3, cancel=cancel)


def extrude_half_circles(model):
    def hole(x, y, r=0.5):
        return norve.Loop.path((x + r, y), [norve.Segment.arc((x - r, y), (x, y + r)),
                                            norve.Segment.arc((x + r, y), (x, y - r))])
    holes = [hole(2 + 2 * i, 2 + 2 * j) for i in range(30) for j in range(30)]
    profile = norve.Profile(norve.Loop.polygon([(0, 0), (62, 0), (62, 62), (0, 62)]), holes)
    return lambda cancel: model.extrude(profile, (0, 0, 1), 1, cancel=cancel)


CALLS = {"cut_drawn_holes": cut_drawn_holes, "fuse_row": fuse_row, "read_plate": read_plate,
         "tessellate_plate": tessellate_plate, "extrude_half_circles": extrude_half_circles}


def cancelled_at_made(make, delay):
    """`cancelled_at` of the call `make` sets up in a fresh model."""
    model = norve.Model()
    return cancelled_at(model, make(model), delay)


def main(names):
    for name in names:
        make = CALLS[name]
        model = norve.Model()
        call = make(model)
        began = time.perf_counter()
        call(None)
        whole = time.perf_counter() - began
        delays = [0.1, 0.2, 0.5, 1.0] + [whole * k / 5 for k in range(1, 5)]
        latencies = [cancelled_at_made(make, d) for d in delays]
        shown = "  ".join(f"{d:.1f}s:{'done' if ms is None else f'{ms:.0f}'}" for d, ms in zip(delays, latencies))
        longest = max((ms for ms in latencies if ms is not None), default=0.0)
        print(f"{name}: whole {whole:.2f} s, longest {longest:.0f} ms; {shown}", flush=True)


if __name__ == "__main__":
    main(sys.argv[1:] or list(CALLS))
