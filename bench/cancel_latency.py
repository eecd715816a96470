"""The timing loop the cancel-latency benchmarks share (bench/booleans/cancel_latency_python_bench.py,
bench/model/cancel_latency_calls_python_bench.py): one call, its cancel token set by a timer."""
import threading
import time

import norve


def cancelled_at(model, call, delay):
    """Milliseconds from setting the token `delay` s into `call(token)` to its return, or None when
    the call ended first. The call must leave `model` as it was: a cancelled call rolls back."""
    native = model.to_native()
    token = norve.Cancel()
    set_at = []

    def cancel():
        set_at.append(time.perf_counter())
        token.set()

    timer = threading.Timer(delay, cancel)
    timer.start()
    try:
        call(token)
    except norve.Interrupted:
        pass
    ended = time.perf_counter()
    timer.cancel()
    timer.join()
    if not set_at or set_at[0] > ended:
        return None
    assert model.to_native() == native
    return 1e3 * (ended - set_at[0])
