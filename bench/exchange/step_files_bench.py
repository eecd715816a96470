"""Reads of the STEP files that CAD systems wrote (../shared/step-files/): processor milliseconds per
read of each file (the parse, every solid at every placement with its full check, the product
tree), the best of a few rounds, and the median over the files.

Run after a build, from the checkout's root:

    PYTHONPATH=python /usr/bin/python3 bench/exchange/step_files_bench.py [rounds] [file ...]

Figures are in the commit messages of the changes that made them."""
import pathlib
import statistics
import sys
import time

import norve

FILES = pathlib.Path(__file__).resolve().parents[3] / "shared" / "step-files"


def best_read(text, rounds):
    best = None
    for _ in range(rounds):
        model = norve.Model()
        start = time.process_time()
        read = model.read_step(text)
        spent = time.process_time() - start
        best = spent if best is None else min(best, spent)
    return best, read


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    names = sys.argv[2:] or sorted(p.name for p in FILES.iterdir() if p.suffix in (".stp", ".step"))
    times = []
    for name in names:
        text = (FILES / name).read_bytes().decode("utf-8", errors="replace")
        spent, read = best_read(text, rounds)
        times.append(spent)
        ok = sum(1 for s in read.solids if s.ok)
        print(f"{name:36} {1000 * spent:10.1f} ms  {ok} read, {len(read.solids) - ok} refused")
    print(f"{'median':36} {1000 * statistics.median(times):10.1f} ms")


if __name__ == "__main__":
    main()
