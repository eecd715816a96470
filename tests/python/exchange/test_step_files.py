"""STEP files written by real CAD systems (../shared/step-files/, described in its SOURCES.md), each
read and held to what two other readers find in it (expected.json): the number of placed solids,
their total volume, every body passing the full check, and the files without a B-rep solid refused
naming the entity. A read that runs past a generous guard is cancelled, so a slow path fails the
case instead of hanging the run."""
import json
import pathlib
import threading

import pytest

import norve

FILES = pathlib.Path(__file__).resolve().parents[4] / "shared" / "step-files"
EXPECTED = json.loads((FILES / "expected.json").read_text())["files"] if FILES.exists() else {}
GUARD_SECONDS = 30

# Files this reader cannot read, with the reason; each is still read, and each of its placed solids
# must be refused naming the entities below, so that a change in what it gives shows.
UNREADABLE = {
    "screw.step": ([482], "a TOROIDAL_SURFACE whose minor radius exceeds its major one: a torus crossing its axis, "
                          "which the kernel has no surface for"),
}


def read_guarded(model, text):
    cancel = norve.Cancel()
    timer = threading.Timer(GUARD_SECONDS, cancel.set)
    timer.start()
    try:
        return model.read_step(text, cancel=cancel)
    except norve.Interrupted:
        pytest.fail(f"the read ran past {GUARD_SECONDS} s")
    finally:
        timer.cancel()


def test_the_file_table_is_there():
    if not FILES.exists():
        pytest.skip(f"{FILES} is not in this checkout")
    assert sorted(EXPECTED) == sorted(p.name for p in FILES.iterdir() if p.suffix in (".stp", ".step"))
    assert set(UNREADABLE) <= set(EXPECTED)


@pytest.mark.parametrize("name", sorted(EXPECTED))
def test_a_file_reads_as_other_readers_read_it(name):
    expected = EXPECTED[name]
    model = norve.Model()
    # Some files hold Latin-1 bytes in their names; the reader takes text.
    read = read_guarded(model, (FILES / name).read_bytes().decode("utf-8", errors="replace"))
    bodies = [s.body for s in read.solids if s.ok]
    refused = [s.refusal for s in read.solids if not s.ok]
    if name in UNREADABLE:
        entities, reason = UNREADABLE[name]
        assert bodies == [] and [r.entity for r in refused] == entities, reason
        return
    if expected["solids"] == 0:
        assert bodies == [] and refused, "a file without a B-rep solid is refused"
        for refusal in refused:
            assert f"#{refusal.entity}" in str(refusal)
        return
    assert refused == []
    assert len(bodies) == expected["solids"]
    assert sum(model.mass_properties(b).volume for b in bodies) == pytest.approx(expected["volume"], rel=1e-6)
    for body in bodies:
        report = model.check(body, "full")
        assert report.ok, str(report)


# Single parts whose PRODUCT has a blank name (' ', as CATIA V5 writes it) and an id: the file
# names the part by its id, and the tree shows that one product.
SINGLE_PARTS = {
    "bug3883_xr2-ct-214_nut.stp": "nut",
    "bug3883_xr2-ct-214_l-bracket.stp": "l-bracket",
}


@pytest.mark.parametrize("name", sorted(SINGLE_PARTS))
def test_a_single_part_shows_the_one_product_the_file_names(name):
    if not FILES.exists():
        pytest.skip(f"{FILES} is not in this checkout")
    read = read_guarded(norve.Model(), (FILES / name).read_bytes().decode("utf-8", errors="replace"))
    assert [(root.name, len(root.children), root.solids) for root in read.products] == [(SINGLE_PARTS[name], 0, [0])]
