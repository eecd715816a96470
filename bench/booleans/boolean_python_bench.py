"""Booleans called from Python, in a plain process whose heap keeps glibc's default settings:
milliseconds per call of the cylinder cut through a box and of the 10 x 10 grid of cylinders cut
from a plate, the same operations `boolean_bench` times in C++ (where the heap's thresholds are
fixed). Each call's result is let go with `retain` before the next, untimed, so every call meets
the same model.

Run after a build, from the checkout's root:

    PYTHONPATH=python /usr/bin/python3 bench/booleans/boolean_python_bench.py [calls] [rounds]

Prints, for each operation, the median and the least processor and wall milliseconds a call over
`rounds` rounds of `calls` calls (the median of each round's calls, then across rounds).

With the heap's default settings glibc gave the pages of each call's chorded polygons back to the
system and faulted them in again on the next call (8,090 page faults a grid cut); with their
point storage kept by the thread for its next polygons, 537. Processor ms a call, the median of
three rounds, main then this, two interleaved pairs pinned to one core at a load of about 24 of 8:
cylinder cut 0.920 and 1.022, then 0.798 and 0.798; 10 x 10 grid cut 53.7 and 55.3, then 42.3 and
42.9. `boolean_bench` in the same run (C++, the heap's thresholds fixed, the copy of the model
included): 0.816 and 40.8 ms."""
import statistics
import sys
import time

import norve


def box(model, lo, hi):
    return model.primitive_box(lo, hi)[0]


def cylinder(model, base, radius, height):
    return model.primitive_cylinder(base, (0, 0, 1), radius, height)[0]


def cylinder_cut():
    model = norve.Model()
    target = box(model, (0, 0, 0), (4, 4, 2))
    tool = cylinder(model, (2, 2, -1), 1, 4)
    return model, [target, tool], lambda: model.cut(target, tool)


def grid_cut():
    model = norve.Model()
    plate = box(model, (0, 0, 0), (20, 20, 1))
    tools = [cylinder(model, (1.0 + 2 * i, 1.0 + 2 * j, -1), 0.5, 3) for i in range(10) for j in range(10)]
    return model, [plate] + tools, lambda: model.cut_many(plate, tools)


def round_of(make, calls):
    model, keep, op = make()
    cpu, wall = [], []
    for _ in range(calls):
        c0, w0 = time.process_time(), time.perf_counter()
        op()
        cpu.append(time.process_time() - c0)
        wall.append(time.perf_counter() - w0)
        model.retain(keep)
    return statistics.median(cpu), statistics.median(wall)


def main():
    calls = int(sys.argv[1]) if len(sys.argv) > 1 else 40
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    for name, make, n in (("cylinder cut", cylinder_cut, calls * 10), ("10 x 10 grid cut", grid_cut, calls)):
        figures = [round_of(make, n) for _ in range(rounds)]
        cpu = [1e3 * c for c, _ in figures]
        wall = [1e3 * w for _, w in figures]
        print(f"{name}: cpu ms median {statistics.median(cpu):.3f} min {min(cpu):.3f}; "
              f"wall ms median {statistics.median(wall):.3f} min {min(wall):.3f}")


if __name__ == "__main__":
    main()
