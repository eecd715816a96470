"""How long a cut_many of a plate with a large grid of holes runs on after its cancel token is set:
for each grid (40 x 40 and 60 x 60 holes by default) the whole call is timed once uncancelled, then
the token is set at 0.1, 0.2, ... 1.0 s into a fresh call (in a fresh model holding the same
operands), then at 0.2, 0.3, ... 0.9 of the whole call's time, and the milliseconds from the set to
the call's return are printed. A call that ends before its cancel is shown as done.

Run after a build, from the checkout's root:

    PYTHONPATH=python /usr/bin/python3 bench/booleans/cancel_latency_python_bench.py [sides...]

Before the boolean's phases, a face's arrangement and its interior-point search asked the poll
inside their loops, the longest waits (ms, at a load of about 20 of 8 cores; the 40 x 40 call took
about 4 s, the 60 x 60 one 12 s) were 1,035 after 0.1 to 1.0 s and 1,730 later for 40 x 40, and 772
and 6,811 for 60 x 60: the region of a plate's top face around its holes was one stretch, its holes'
polygons chorded again and its interior point found without a poll. After, the same rows:

    40 x 40  0.1-1.0 s: 68 7 10 11 14 17 23 15 11 21; later: 19 8 15 14 (done from 0.6 of the call)
    60 x 60  0.1-1.0 s: 6 6 122 21 62 25 19 41 39 27; later: 23 25 45 24 24 32 34 36"""
import pathlib
import sys
import time

import norve

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from cancel_latency import cancelled_at  # noqa: E402


def plate(side):
    """The native form of a model holding a plate and the cylinders of a side x side grid of holes
    through it, in that order."""
    model = norve.Model()
    model.primitive_box((0, 0, 0), (2 * side + 2, 2 * side + 2, 2))
    for i in range(side):
        for j in range(side):
            model.primitive_cylinder((2 + 2 * i, 2 + 2 * j, -1), (0, 0, 1), 0.5, 4)
    return model.to_native()


def cancelled_at_from(native, delay):
    """`cancelled_at` of the cut_many of a fresh model read from `native`."""
    model = norve.Model.from_native(native)
    target, *tools = model.bodies()
    return cancelled_at(model, lambda token: model.cut_many(target, tools, cancel=token), delay)


def main(sides):
    delays = [0.1 * k for k in range(1, 11)]
    for side in sides:
        native = plate(side)
        model = norve.Model.from_native(native)
        target, *tools = model.bodies()
        began = time.perf_counter()
        model.cut_many(target, tools)
        whole = time.perf_counter() - began
        # Then at every tenth of the whole call, to reach its later phases.
        later = [whole * k / 10 for k in range(2, 10)]
        print(f"{side} x {side} holes, whole call {whole:.2f} s; ms from the cancel to the return:")
        for row in (delays, later):
            latencies = [cancelled_at_from(native, d) for d in row]
            print("  " + "  ".join(f"{d:.1f}s:{'done' if ms is None else f'{ms:.0f}'}" for d, ms in zip(row, latencies)))


if __name__ == "__main__":
    main([int(a) for a in sys.argv[1:]] or [40, 60])
