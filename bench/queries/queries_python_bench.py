"""Everyday queries and checks from Python: milliseconds per call (processor time, the median of
the rounds) of

- `ray_fire` of 100 rays, every hit, through a plate with a 10 x 10 grid of holes;
- `check(plate, "full")` of that plate;
- `extrude` of a rectangle with two round holes;
- `distance` between the plate and a cylinder standing over it;
- the bolt circle: a disc with 50 holes on a circle, its `cut_many` and its full check;
- `interference` of two boxes sharing a unit cube, and of two boxes whose faces touch.

Run after a build, from the checkout's root, with the package to time on the path:

    PYTHONPATH=python /usr/bin/python3 bench/queries/queries_python_bench.py [rounds]

To compare two builds, copy one build's `python/norve` aside and run the two in turn on one core
(`taskset -c N`). Each row also prints what it found (hits, violations, the distance), which must
be equal between the builds.

Figures (processor ms, the median of the rounds, the two builds run side by side on two cores at
load 24 of 8), main before the work on these rows, then now: 100 rays 2231, 39.9; full check of
the plate 4787, 89.5; extrude with two holes 5.20, 1.25; plate to cylinder 193, 93.8 (min 70.4);
full check of the bolt circle 1391, 50.1, its `cut_many` 33.7, 35.7. The checker's and the
sketch's rows again, the builds in turn at load 14 of 8: full check of the plate 79.7, 34.3 (min
75.8, 31.4); extrude with two holes 0.944, 0.125; full check of the bolt circle 48.6, 23.9, its
`cut_many` 34.2, 45.9 (the face arrangement's touching-loops test, new in between). Where the
time still goes: the rays, the body's closure and the faces' boxes built per call (the outlines
only of the faces a ray reaches); the check, the shell volume of the nesting rows (Gauss
integrals along every hole's arcs), chording every face at the parametric tolerance and each
hole's convexity test; the extrusion, the pcurves of the built edges, each checked against its
surface at 257 samples (`geom::pcurve_on`), its sketch judged from the circles' centres; the
distance, the plate's classifier (every face's domain) and the circle pairs under the cylinder,
which lie at the least distance.

Then the rays and the distance again, main and this build in turn, three rounds of five: 100 rays
38.5, 39.1, 43.2 to 12.2, 12.5, 12.4; plate to cylinder 77.3, 65.5, 63.4 to 20.3, 20.1, 18.3;
interference of the overlapping boxes 0.73, 0.63, 0.55 to 0.59, 0.59, 0.55 and of the touching
ones 1.42, 1.67, 1.42 to 1.41, 1.47, 1.34 (instructions: a ray 2.9 to 1.2 million, the distance
493 to 125 million). What is left: of a ray, every face's enclosing box, built per call; of the
distance, the plate's classifier chording every face to place the cylinder's vertices, and the
circle pairs under the cylinder at the least distance, solved once each.

Then the rays and the distance once more, main and this build in turn on one core, three rounds
of five at load 16 of 8: 100 rays 17.2, 13.5, 18.0 (min 13.7, 13.4, 13.7) to 11.1, 11.2, 11.1
(min 11.1, 10.7, 11.0); plate to cylinder 12.2, 13.1, 12.4 to 8.2, 9.0, 8.2 (instructions: a
ray through a row of 10 holes 1.40 to 1.12 million, the distance 116.8 to 81.3 million). The
distance now builds a face's domain only where a point, a ray or the walk by box distance
reaches it. What is left: of a ray, still every face's enclosing box (each edge and pcurve now
read once, a whole cylinder bounded without its sinusoids); of the distance, the plate's top face
chorded with its 100 holes (it is the face at the least distance) and the circle pairs under the
cylinder.

Then every row, main and this build in turn, three rounds of seven at load 20-24 of 8 (the last
round of this build in a burst of load that slowed every row): 100 rays 12.9, 13.0, 11.6 to 4.5,
5.4, 8.0; full check of the plate 43.3, 38.5, 36.2 to 33.3, 34.4, 49.0; extrude with two holes
0.18, 0.15, 0.13 to 0.14, 0.12, 0.21; plate to cylinder 12.9, 11.9, 8.8 to 8.6, 10.7, 16.0; the
bolt circle's `cut_many` 23.4, 19.1, 17.1 to 17.1, 18.8, 30.5 and its full check 32.4, 27.8, 26.6
to 27.9, 25.0, 38.4; interference of the overlapping boxes 1.01, 0.80, 0.80 to 0.73, 0.73, 0.69
and of the touching ones 1.98, 2.09, 1.40 to 1.86, 1.94, 2.02. A ray fire now keeps what it reads
of the body whatever the ray (the face uses, the merge tolerance, every face's enclosing box and
the domains of the faces rays reach) in the model until the model is next written, so the 100
calls read the plate once. What is left of a ray: the slab test of every face's box, the line's
meetings with the walls it crosses and their boundary tests, and the hits made into Python
objects. The bolt circle's full check stays about 1.3 times its `cut_many`: the loop-pair sweeps
of the disc's faces, chording and the shell volume's integrals.

Then every row, main and this build in turn, three rounds of seven at load 24 of 8: the bolt
circle's full check 33.1, 29.6, 35.5 to 20.8, 18.3, 21.3 beside its `cut_many` 27.2, 20.2, 27.9 and
26.0, 29.1, 33.5; full check of the plate 43.0, 46.6, 45.3 to 31.0, 35.6, 37.0; the other rows
within the noise of the load (instructions: the bolt circle's check 283 to 157 million, its
`cut_many` 146 and 145; the distance and a ray fire unchanged). A hole well inside the disc's rim
no longer gathers its sides to be swept against the rim's (none of which reach it), and the shell
volume integrates the planes and cylinders through their surfaces' rows, skipping the nodes of
the rows that add nothing, with the same bits. What is left: the loops' convexity tests and side
runs (each loop's points read twice), chording the faces, and the nesting row's areas and
perimeters.
"""
import statistics
import sys
import time

import norve


def plate_with_holes(model):
    plate, _ = model.primitive_box((0, 0, 0), (22, 22, 2))
    tools = [model.primitive_cylinder((2 + 2 * i, 2 + 2 * j, -1), (0, 0, 1), 0.5, 4)[0]
             for i in range(10) for j in range(10)]
    return model.cut_many(plate, tools)[0]


def bolt_circle(model):
    disc, _ = model.primitive_cylinder((0, 0, 0), (0, 0, 1), 20, 2)
    holes = []
    for k in range(50):
        import math
        a = 2 * math.pi * k / 50
        holes.append(model.primitive_cylinder((15 * math.cos(a), 15 * math.sin(a), -1), (0, 0, 1), 0.5, 4)[0])
    return disc, holes


def timed(rounds, work):
    times = []
    found = None
    for _ in range(rounds):
        start = time.process_time()
        found = work()
        times.append(1000 * (time.process_time() - start))
    return statistics.median(times), min(times), found


def rays(model, plate):
    hits = 0
    for k in range(100):
        y = 0.11 + 0.22 * k
        hits += len(model.ray_fire(plate, (-1, y, 1), (1, 0.001, 0.0001), all=True))
    return hits


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    model = norve.Model()
    plate = plate_with_holes(model)
    cylinder, _ = model.primitive_cylinder((5, 5, 3), (0, 0, 1), 3, 2)
    outer = norve.Loop.polygon([(0, 0), (10, 0), (10, 5), (0, 5)])
    holes = [norve.Loop.circle((2.5, 2.5), 1), norve.Loop.circle((7.5, 2.5), 1)]
    profile = norve.Profile(outer, holes)

    def extrude():
        scratch = norve.Model()
        return len(scratch.faces(scratch.extrude(profile, (0, 0, 1), 1)[0]))

    disc, bolts = bolt_circle(model)
    drilled = model.cut_many(disc, bolts)[0]
    box_a, _ = model.primitive_box((30, 0, 0), (32, 2, 2))
    box_b, _ = model.primitive_box((31, 1, 1), (33, 3, 3))
    box_c, _ = model.primitive_box((32, 0, 0), (34, 2, 2))

    rows = [
        ("ray_fire, 100 rays", lambda: rays(model, plate)),
        ("check full, plate", lambda: len(model.check(plate, "full").violations)),
        ("extrude, two holes", extrude),
        ("distance, plate/cylinder", lambda: model.distance(plate, cylinder).distance),
        ("cut_many, bolt circle", lambda: len(model.faces(model.cut_many(disc, bolts)[0]))),
        ("check full, bolt circle", lambda: len(model.check(drilled, "full").violations)),
        ("interference, overlapping", lambda: model.interference(box_a, box_b)),
        ("interference, touching", lambda: model.interference(box_a, box_c)),
    ]
    for name, work in rows:
        median, least, found = timed(rounds, work)
        print(f"{name:28} median {median:10.3f} ms  min {least:10.3f} ms  found {found}")


if __name__ == "__main__":
    main()
