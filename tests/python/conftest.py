import functools
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "python"))

import norve  # noqa: E402

BOOLEANS = ("fuse", "cut", "common", "fuse_many", "cut_many", "split")


def _checked(method):
    """The boolean `method`, asserting that every body it returns passes the full check."""

    @functools.wraps(method)
    def call(self, *args, **kwargs):
        out = method(self, *args, **kwargs)
        for body in out if isinstance(out, tuple) else ():
            if isinstance(body, norve.Body):
                report = self.check(body, "full")
                assert report.ok, f"{method.__name__} returned {body}, which the full check refuses:\n{report}"
        return out

    return call


@pytest.fixture(autouse=True)
def checked_booleans(request, monkeypatch):
    """Every boolean a test makes runs its result through the full check, so a body the check
    refuses fails the test instead of passing as a success. The stubs' tests read the module's own
    methods, so they run without it."""
    if request.module.__name__.endswith("test_stubs"):
        return
    for name in BOOLEANS:
        monkeypatch.setattr(norve.Model, name, _checked(getattr(norve.Model, name)))
