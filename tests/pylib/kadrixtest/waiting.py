"""Waiting for what the program does, with a bound and a message saying what did not come."""

import time


def wait_for(predicate, timeout, what, interval=0.05):
    """The first true value of predicate() within timeout seconds; AssertionError naming what
    was awaited otherwise."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")
