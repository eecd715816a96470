"""Booleans whose sections are spline curves, called from Python: milliseconds per call of the
common of two crossing cylinders, the fuse of a half-turn elbow (a revolved disc, two torus faces)
with the two pipes at its ends, and the cut of a cylinder through a ring (a revolved square, a
torus's worth of walls). Each call's result is let go with `retain` before the next, untimed, and
the volume of the first call is printed, so two builds are seen to give the same results.

Run after a build, from the checkout's root:

    PYTHONPATH=python /usr/bin/python3 bench/booleans/curved_boolean_python_bench.py [calls] [rounds]

Prints, for each operation, the median and the least processor milliseconds a call over `rounds`
rounds of `calls` calls (the median of each round's calls, then across rounds).
`build/bench/reference/occt_curved_boolean_reference` times Open CASCADE on the same solids the
same way and prints its volumes beside these."""
import math
import statistics
import sys
import time

import norve


def cylinder(model, base, axis, radius, height):
    return model.primitive_cylinder(base, axis, radius, height)[0]


def crossing_cylinders():
    model = norve.Model()
    a = cylinder(model, (0, 0, -3), (0, 0, 1), 1.0, 6)
    b = cylinder(model, (-3, 0, 0), (1, 0, 0), 0.8, 6)
    return model, [a, b], lambda: model.common(a, b)


def elbow_and_pipes():
    model = norve.Model()
    # A disc of radius 0.5 centred 2 from the z axis in the xz plane, turned half a turn about z:
    # its ends are discs facing -y at x = 2 and x = -2, where the pipes start.
    disc = norve.Profile(norve.Loop.circle((2, 0), 0.5), origin=(0, 0, 0), normal=(0, -1, 0), x_axis=(1, 0, 0))
    elbow = model.revolve(disc, (0, 0, 0), (0, 0, 1), math.pi)[0]
    pipes = [cylinder(model, (x, 0, 0), (0, -1, 0), 0.5, 3) for x in (2, -2)]

    def op():
        joined = model.fuse(elbow, pipes[0])[0]
        return model.fuse(joined, pipes[1])

    return model, [elbow] + pipes, op


def ring_cut():
    model = norve.Model()
    square = norve.Profile(norve.Loop.polygon([(1, -0.5), (2, -0.5), (2, 0.5), (1, 0.5)]), origin=(0, 0, 0),
                           normal=(0, -1, 0), x_axis=(1, 0, 0))
    ring = model.revolve(square, (0, 0, 0), (0, 0, 1), 2 * math.pi)[0]
    bolt = cylinder(model, (1.5, -3, 0), (0, 1, 0), 0.3, 6)
    return model, [ring, bolt], lambda: model.cut(ring, bolt)


def volume(model, result):
    bodies = result[0] if isinstance(result[0], list) else [result[0]]
    return sum(model.mass_properties(b).volume for b in bodies)


def round_of(make, calls):
    model, keep, op = make()
    cpu = []
    first = None
    for _ in range(calls):
        c0 = time.process_time()
        result = op()
        cpu.append(time.process_time() - c0)
        if first is None:
            first = volume(model, result)
        model.retain(keep)
    return statistics.median(cpu), first


CASES = (("crossing cylinders, common", crossing_cylinders), ("half-turn elbow fused to two pipes", elbow_and_pipes),
         ("cylinder cut through a ring", ring_cut))


def main():
    calls = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    for name, make in CASES:
        figures = [round_of(make, calls) for _ in range(rounds)]
        cpu = [1e3 * c for c, _ in figures]
        print(f"{name}: cpu ms median {statistics.median(cpu):.3f} min {min(cpu):.3f}; volume {figures[0][1]!r}")


if __name__ == "__main__":
    main()
