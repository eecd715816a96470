"""What only a whole process shows: a signal handler's exception during a long call, and the
interpreter exiting while daemon threads are inside calls. Each case runs in its own interpreter.
"""
import os
import pathlib
import signal
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[3]
ENV = dict(os.environ, PYTHONPATH=str(ROOT / "python"))

# A tessellation of this cylinder at nearly the finest chord its edges' segment cap allows keeps
# a thread inside calls when the interpreter exits. A signal needs one call that lasts: the plate
# with eight such holes meshes for seconds even on a fast machine, where the cylinder alone takes
# a few tenths, so a signal 0.2 s in always lands inside the call.
SETUP = """
import os, signal, sys, threading, time
import norve
m = norve.Model()
big, _ = m.primitive_cylinder((0, 0, 0), (0, 0, 1), 1e4, 1e4)
FINE = 1.2e-5
"""

SIGNALLED = SETUP + """
holes = [norve.Loop.circle((2.5e4 * (i % 4) - 3.75e4, 2.5e4 * (i // 4) - 1.25e4), 1e4) for i in range(8)]
outer = norve.Loop.polygon([(-5e4, -3e4), (5e4, -3e4), (5e4, 3e4), (-5e4, 3e4)])
plate, _ = m.extrude(norve.Profile(outer, holes), (0, 0, 1), 1e4)
# A background job starts with SIGINT ignored, and Python then keeps it ignored.
signal.signal(signal.SIGINT, signal.default_int_handler)
{install}
before = m.to_native()
threading.Timer(0.2, os.kill, (os.getpid(), signal.{signal})).start()
start = time.monotonic()
try:
    m.tessellate(plate, FINE)
except BaseException as e:
    print(repr(e), m.to_native() == before, time.monotonic() - start < 5, flush=True)
    raise
print("the call ended before the signal", flush=True)
"""


def run(code, timeout=60):
    return subprocess.run([sys.executable, "-c", code], env=ENV, capture_output=True, text=True, timeout=timeout)


@pytest.mark.parametrize("sig, install, printed, code", [
    # SIGINT's own handler: Ctrl-C's exception, re-raised to the top as KeyboardInterrupt.
    ("SIGINT", "", "KeyboardInterrupt('interrupted by Ctrl-C') True True", -signal.SIGINT),
    ("SIGTERM", "signal.signal(signal.SIGTERM, lambda n, f: sys.exit(3))", "SystemExit(3) True True", 3),
    ("SIGINT", "def h(n, f):\n    raise LookupError('mine')\nsignal.signal(signal.SIGINT, h)",
     "LookupError('mine') True True", 1),
])
def test_a_signal_stops_a_long_call_with_its_handlers_exception(sig, install, printed, code):
    done = run(SIGNALLED.format(signal=sig, install=install))
    assert done.stdout.strip() == printed, done.stderr
    assert done.returncode == code, done.stderr


# A million points and no solid: the read is its parse and its passes over the file.
READ_SIGNALLED = """
import os, signal, threading, time
import norve
m = norve.Model()
text = ("ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'2;1');FILE_NAME('','',(''),(''),'','','');"
        "FILE_SCHEMA(('X'));ENDSEC;DATA;\\n"
        + "".join(map("#{0}=CARTESIAN_POINT('',({0}.,0.5,-2.));\\n".format, range(1, 1_000_001)))
        + "ENDSEC;END-ISO-10303-21;\\n")
signal.signal(signal.SIGINT, signal.default_int_handler)
before = m.to_native()
threading.Timer(0.1, os.kill, (os.getpid(), signal.SIGINT)).start()
start = time.monotonic()
try:
    m.read_step(text)
except BaseException as e:
    print(repr(e), m.to_native() == before, time.monotonic() - start < 1.1, flush=True)
    raise
print("the call ended before the signal", flush=True)
"""


def test_ctrl_c_stops_a_long_step_read_within_a_second():
    done = run(READ_SIGNALLED)
    assert done.stdout.strip() == "KeyboardInterrupt('interrupted by Ctrl-C') True True", done.stderr
    assert done.returncode == -signal.SIGINT, done.stderr


EXIT_DURING_CALLS = SETUP + """
{setup}
threads = [threading.Thread(target=lambda: {call}, daemon=True) for _ in range(2)]
for t in threads:
    t.start()
time.sleep(0.3)
print(sum(t.is_alive() for t in threads), flush=True)
"""

# Many boxes make each write or walk long enough to be under way when the interpreter exits.
CROWDED = "bodies = [m.primitive_box((3 * i, 0, 0), (3 * i + 1, 2, 3))[0] for i in range(300)]"


@pytest.mark.parametrize("setup, call", [
    ("", "[m.tessellate(big, FINE) for _ in iter(int, 1)]"),     # limited runs, polling
    (CROWDED, "[m.to_native() for _ in iter(int, 1)]"),          # released runs, one after another
    (CROWDED, "[m.retain(bodies) for _ in iter(int, 1)]"),
])
def test_the_interpreter_exits_cleanly_with_daemon_threads_inside_calls(setup, call):
    code = EXIT_DURING_CALLS.format(setup=setup, call=call)
    # One at a time: a crowd of processes slows every thread so much that the exit seldom meets
    # one of them taking the interpreter lock, and the fault would hide.
    outcomes = []
    for _ in range(12):
        done = run(code)
        outcomes.append((done.returncode, done.stdout, done.stderr))
    # Both threads are still inside their calls when the interpreter exits.
    assert outcomes == [(0, "2\n", "")] * 12
