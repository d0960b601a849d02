"""The kill -9 tests with fifty kills instead of ten, and twenty during the dialog's OK."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import test_kill9  # noqa: E402
from reltools import harness  # noqa: E402


class KillNineFifty(test_kill9.KillNine):
    rounds = 50
    rounds_during_ok = 20


if __name__ == "__main__":
    harness.main()
