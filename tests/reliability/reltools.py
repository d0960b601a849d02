"""What the reliability tests share on top of the end-to-end harness: watching the settings
store from outside while the program runs and a small disk of the test's own; the /proc
readers, waiting, the playlist bytes and the dialog's places come from tests/pylib/kadrixtest
and are named here too."""

import contextlib
import os
import sqlite3
import subprocess
import sys
import threading
import time
import unittest
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402,F401  (it makes tests/pylib importable)
from kadrixtest import menu  # noqa: E402
from kadrixtest.menu import open_settings  # noqa: E402,F401
from kadrixtest.playlist import playlist_bytes as playlist_bytes_of  # noqa: E402,F401
from kadrixtest.procfs import (CLOCK_TICKS, children, cpu_seconds, open_files, rss_kib,  # noqa: E402,F401
                               sockets, threads)
from kadrixtest.store import APP, SECTION  # noqa: E402
from kadrixtest.twips import DIALOG_KILL, DIALOG_LIST, DIALOG_OK, DIALOG_TITLE  # noqa: E402,F401
from kadrixtest.waiting import wait_for  # noqa: E402,F401
# The harness keeps each run's log open until the session ends; restarting within a session is
# what these tests do, and the warnings about it say nothing.
warnings.simplefilter("ignore", ResourceWarning)
sys.warnoptions.append("ignore::ResourceWarning")  # so that unittest keeps this filter


class StoreWatch:
    """Reads LastIndex and LastPos from the store every few milliseconds on a thread of its own,
    keeping every change with the time it was seen, and notices each commit another connection
    makes (PRAGMA data_version), even one that writes what was there already. Only for sessions
    run as root: its connection may make the store's journal files."""

    def __init__(self, store_path, interval=0.01):
        self.path = store_path
        self.interval = interval
        self.samples = []   # (time, index text, position text), one per change
        self.commits = []   # times at which a commit by another connection was first seen
        self._stop = threading.Event()
        self._thread = None
        self._db = None

    def _connect(self):
        if self._db is None and os.path.exists(self.path):
            self._db = sqlite3.connect(self.path, timeout=1, isolation_level=None,
                                       check_same_thread=False)
        return self._db

    def read(self):
        db = self._connect()
        if db is None:
            return None, None
        rows = dict(db.execute(
            "SELECT key, value FROM settings WHERE application=? AND section=? AND key IN "
            "('LastIndex', 'LastPos')", (APP, SECTION)).fetchall())
        return rows.get("LastIndex"), rows.get("LastPos")

    def _run(self):
        version = None
        while not self._stop.is_set():
            try:
                db = self._connect()
                if db is not None:
                    now = time.monotonic()
                    v = db.execute("PRAGMA data_version").fetchone()[0]
                    if version is not None and v != version:
                        self.commits.append(now)
                    version = v
                    index, pos = self.read()
                    if not self.samples or self.samples[-1][1:] != (index, pos):
                        self.samples.append((now, index, pos))
            except sqlite3.Error:
                pass
            time.sleep(self.interval)

    def start(self):
        self.samples, self.commits = [], []
        self._stop.clear()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def stop(self):
        self._stop.set()
        if self._thread:
            self._thread.join(5)

    def close(self):
        self.stop()
        if self._db is not None:
            self._db.close()
            self._db = None

    def integrity(self):
        return self._connect().execute("PRAGMA integrity_check").fetchone()[0]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


@contextlib.contextmanager
def tmpfs(path, size):
    """A tmpfs of the given size mounted on path for the length of the block; the test is
    skipped, saying why, where mounting is impossible (only root may mount)."""
    os.makedirs(path, exist_ok=True)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", path],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise unittest.SkipTest(f"cannot mount a tmpfs here ({result.stdout.strip()}); "
                                "CI runs as root, where this test runs")
    try:
        yield path
    finally:
        subprocess.run(["umount", "-l", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def fill(folder):
    """Takes every free block of the disk under folder; returns the filler's path."""
    filler = os.path.join(folder, "filler")
    # What is still buffered when the disk is full fails again as the file closes.
    try:
        with open(filler, "wb") as f:
            try:
                while True:
                    f.write(b"\0" * 65536)
                    f.flush()
            except OSError:
                pass
    except OSError:
        pass
    try:
        fd = os.open(filler, os.O_WRONLY | os.O_APPEND)
        try:
            while os.write(fd, b"\0" * 512):
                pass
        finally:
            os.close(fd)
    except OSError:
        pass
    return filler


def delete_first_entry(s, dialog):
    s.click_twips(dialog, DIALOG_LIST[0] + 300, DIALOG_LIST[1] + 100)
    s.click_centre_twips(dialog, *DIALOG_KILL)


def exit_time(s):
    """Seconds from choosing Exit to the program's end. A thread held in the kernel by a FUSE
    file whose server does not answer keeps the process until the server answers; the program
    counts as ended once all else of it is gone, its main thread and its windows."""
    s.activate(s.menu)
    s.key(menu.PROGRAM)
    time.sleep(0.3)
    chosen = time.monotonic()
    s.key(menu.EXIT)

    def ended():
        if s.proc.poll() is not None:
            return True
        with open(f"/proc/{s.proc.pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        return state == "Z" and s.find_window("Velmora") is None
    s.wait_for(ended, 10, f"the program to end after Exit\n{s.output()}", interval=0.01)
    return time.monotonic() - chosen
