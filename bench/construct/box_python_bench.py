"""Boxes made from Python: microseconds per `primitive_box` call, and the model memory each box
held costs (malloc's bytes in use before and after, read through glibc's `mallinfo2`).

Run after a build, from the checkout's root:

    PYTHONPATH=python /usr/bin/python3 bench/construct/box_python_bench.py [boxes] [rounds]

Two timings, each as wall-clock and processor microseconds (the second is less disturbed by a
loaded machine): results dropped at once, and results kept in a list (where Python's own
objects and its garbage collector take their share). The memory figure is taken with the results
dropped, so it counts what the model keeps per box, plus Python's small-object arenas if they
grow.

Figures (processor microseconds per box, results dropped, best of 5 rounds of 20,000; four pairs
run in turn against the previous module at load 16): 15.2 before the record, the builder and the
binding were cut, 12.4 after (10.3-11.3 before on a quiet machine). Instructions per box (callgrind
on this loop, 3,000 boxes less 1,000): 119,200 before, 99,900 after; malloc calls per box 92.6
before, 38.6 after. Written straight into the model instead of through the Euler operators and the
builder, its record's map copied whole and its frames placed (two pairs in turn at load 16):
12.5-12.6 before, 6.4 after; instructions 100,400 before, 63,100 with the records written straight
in, 53,900 with the map and the frames."""
import ctypes
import gc
import sys
import time

import norve


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
                 "fordblks", "keepcost")]


_libc = ctypes.CDLL("libc.so.6")
_libc.mallinfo2.restype = _MallInfo2


def heap_in_use():
    info = _libc.mallinfo2()
    return info.uordblks + info.hblkhd


def make_boxes(model, count, keep):
    kept = []
    box = model.primitive_box
    for i in range(count):
        x, y = 2.0 * (i % 1000), 2.0 * (i // 1000)
        made = box((x, y, 0.0), (x + 1.0, y + 1.0, 1.0))
        if keep:
            kept.append(made)
    return kept


def timed(count, keep):
    model = norve.Model()
    start, cpu_start = time.perf_counter(), time.process_time()
    kept = make_boxes(model, count, keep)
    seconds, cpu = time.perf_counter() - start, time.process_time() - cpu_start
    del kept
    return seconds * 1e6 / count, cpu * 1e6 / count


def held_per_box(count):
    gc.collect()
    before = heap_in_use()
    model = norve.Model()
    make_boxes(model, count, keep=False)
    gc.collect()
    held = heap_in_use() - before
    del model
    return held / count


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 20_000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    for keep, label in ((False, "results dropped"), (True, "results kept   ")):
        runs = [timed(count, keep) for _ in range(rounds)]
        wall = min(r[0] for r in runs)
        cpu = min(r[1] for r in runs)
        print(f"{label}: {wall:.2f} us per box (processor {cpu:.2f} us), best of {rounds} rounds of {count}")
    print(f"model memory held: {held_per_box(count):.0f} bytes per box")


if __name__ == "__main__":
    main()
