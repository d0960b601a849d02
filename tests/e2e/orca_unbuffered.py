"""Runs Debian's Orca with its debug log written line by line: Orca writes the log through a
buffered file, so what it has just said reaches the file only once some kilobytes more follow.
Arguments: the log's path, then Orca's own arguments."""

import builtins
import runpy
import sys

log = sys.argv[1]
_open = builtins.open


def open_line_buffered(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return _open(file, mode, buffering=1, encoding="utf-8", errors="replace")
    return _open(file, mode, *args, **kwargs)


builtins.open = open_line_buffered
sys.argv = ["orca", f"--debug-file={log}", *sys.argv[2:]]
runpy.run_path("/usr/bin/orca", run_name="__main__")
