"""Operations and reads on one model from several threads.

The operations that exist are short (a transform of a box ticks six times), so a test cannot just
wait for one to be "in the middle". It pins one there instead. A limited run's first poll takes
the interpreter lock to let Python check for signals, while it holds the model's mutex; with a
long switch interval, a main thread that spins keeps the interpreter lock, so an operation on
another thread stops inside its first poll, mutex held, until the main thread lets the lock go.
To have the main thread hold the interpreter lock before that operation gets that far, the
operation first waits for the model's mutex behind a long `retain` (a released run over a model of
a few thousand boxes) on a third thread. Whatever the main thread does while it spins happens
between the operation's first and second step.
"""
import faulthandler
import sys
import threading
import time

import pytest

import norve

BOX = ((0, 0, 0), (1, 2, 3))


@pytest.fixture(scope="module")
def crowded():
    """A model of 2000 boxes: a retain of all of them holds the mutex for tens of milliseconds."""
    model = norve.Model()
    bodies = [model.primitive_box((3 * i, 0, 0), (3 * i + 1, 2, 3))[0] for i in range(2000)]
    return model, bodies


@pytest.fixture
def switching():
    """A long switch interval; a hung test dumps its threads and exits instead of hanging CI."""
    interval = sys.getswitchinterval()
    sys.setswitchinterval(30.0)
    faulthandler.dump_traceback_later(30, exit=True)
    yield
    faulthandler.cancel_dump_traceback_later()
    sys.setswitchinterval(interval)


def spin(seconds):
    """Busy-waits without releasing the interpreter lock."""
    end = time.perf_counter() + seconds
    while time.perf_counter() < end:
        pass


class Worker(threading.Thread):
    """Runs `call` once; `calling` is set just before the call, `outcome` holds what it gave."""

    def __init__(self, call):
        super().__init__()
        self.call, self.calling, self.outcome = call, threading.Event(), {}

    def run(self):
        self.calling.set()
        try:
            self.outcome["result"] = self.call()
        except BaseException as e:  # noqa: B902 - the test inspects whatever was raised
            self.outcome["error"] = e

    def finish(self):
        self.join(10)
        assert not self.is_alive()
        return self.outcome


def pinned_operation(model, bodies, token, during):
    """Runs a transform of bodies[0] under `token` on a thread, holds it inside its first poll, and
    calls `during()` on this thread meanwhile. Returns the transform's outcome and what `during`
    gave, or None when the threads did not fall into that order (a loaded machine can deschedule
    a thread for longer than the hold lasts)."""
    began = time.perf_counter()
    model.retain(bodies)
    hold_time = time.perf_counter() - began
    hold = Worker(lambda: model.retain(bodies))
    hold.start()
    hold.calling.wait()  # we get the interpreter lock back as the retain goes for the mutex
    spin(0.002)  # it takes the mutex meanwhile
    op = Worker(lambda: model.transform(bodies[0], (1, 0, 0), cancel=token))
    op.start()
    op.calling.wait()
    # The transform waits for the mutex, then stops in its first poll: we keep the lock.
    spin(0.02 + 4 * hold_time)
    seen = during()
    outcome = op.finish()
    held_first = hold.finish() == {"result": 0}
    error = outcome.get("error")
    if not held_first or not isinstance(error, norve.Interrupted) or error.steps != 1:
        return None
    return outcome, seen


def pinned(model, bodies, token, during):
    for _ in range(4):
        result = pinned_operation(model, bodies, token, during)
        token.reset()
        if result:
            return result
    pytest.fail("the operation never stopped inside its first poll")


def test_a_token_set_by_another_thread_stops_the_running_operation(crowded, switching):
    model, bodies = crowded
    token = norve.Cancel()
    outcome, _ = pinned(model, bodies, token, token.set)
    # Set while the operation was under way: it stopped at its next step, the model as it was.
    error = outcome["error"]
    assert (error.by, error.steps) == ("poll", 1)
    assert str(error) == "interrupted by the caller's poll after 1 steps"
    assert model.retain(bodies) == 0
    copy, record = model.transform(bodies[0], (1, 0, 0), cancel=token)
    assert record.modified_from(bodies[0]) == [copy]
    assert model.retain(bodies) == 46  # the copy: 28 entities, 12 curves, 6 planes (pcurves shared)


def test_quick_reads_from_another_thread_wait_for_the_running_operation(crowded, switching):
    model, bodies = crowded
    body = bodies[0]
    faces = model.faces(body)
    token = norve.Cancel()

    def read():
        # The token stops the operation at its second step, so the reads are known to be made
        # while it ran; each waits for the mutex without the interpreter lock (the operation's
        # signal check needs it), then answers.
        token.set()
        return [model.faces(body), model.contains(body), model.edges_of(faces[0]), model.shells(body)]

    outcome, answers = pinned(model, bodies, token, read)
    assert outcome["error"].by == "poll"
    assert answers[0] == faces and answers[1] is True and len(answers[2]) == 4 and len(answers[3]) == 1
    assert model.retain(bodies) == 0


def test_operations_on_two_threads_are_serialised():
    model = norve.Model()
    body, _ = model.primitive_box(*BOX)
    results = []

    def work():
        for _ in range(50):
            results.append(model.transform(body, (1, 0, 0))[0])

    threads = [threading.Thread(target=work) for _ in range(2)]
    for t in threads:
        t.start()
    for _ in range(50):
        assert len(model.faces(body)) == 6
    for t in threads:
        t.join(10)
    assert len(set(results)) == 100
    assert all(len(model.faces(b)) == 6 for b in results)
