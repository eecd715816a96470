"""What the tests of the checking scripts share: a script of scripts/ run on a small tree that the
test seeds."""
import pathlib
import subprocess
import sys

import pytest

SCRIPTS = pathlib.Path(__file__).resolve().parents[3] / "scripts"


@pytest.fixture
def seeded_run(tmp_path):
    """Writes each file (name: text) under a fresh folder and runs scripts/`script` on it; returns
    the finished process, its output as text."""

    def run(script, files):
        for name, text in files.items():
            path = tmp_path / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return subprocess.run([sys.executable, str(SCRIPTS / script), str(tmp_path)], capture_output=True, text=True)

    return run
