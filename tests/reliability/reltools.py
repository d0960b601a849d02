"""What the reliability tests share on top of the end-to-end harness: watching the settings
store from outside while the program runs, reading a process's CPU time, threads, open files
and children from /proc, and a small disk of the test's own."""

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
import harness  # noqa: E402

APP, SECTION = harness.APP, harness.SECTION
# The harness keeps each run's log open until the session ends; restarting within a session is
# what these tests do, and the warnings about it say nothing.
warnings.simplefilter("ignore", ResourceWarning)
sys.warnoptions.append("ignore::ResourceWarning")  # so that unittest keeps this filter
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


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


def cpu_seconds(pid):
    """User and system CPU time of the process so far, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def threads(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def open_files(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def children(pid):
    """Every process the given one has started and that is still there, its children's too."""
    found = []
    todo = [pid]
    while todo:
        p = todo.pop()
        try:
            tasks = os.listdir(f"/proc/{p}/task")
        except FileNotFoundError:
            continue
        for task in tasks:
            try:
                with open(f"/proc/{p}/task/{task}/children") as f:
                    kids = [int(k) for k in f.read().split()]
            except FileNotFoundError:
                continue
            found += kids
            todo += kids
    return found


def sockets(pid):
    """Inodes of the sockets the process holds open."""
    found = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            found.add(target)
    return found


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


def wait_for(predicate, timeout, what, interval=0.05):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


# The file settings dialog, in twips of its client area (its frame at 75, 75 holds the list).
DIALOG_TITLE = "檔案設定"
DIALOG_LIST = (75 + 150, 75 + 525, 4890, 2040)
DIALOG_KILL = (75 + 4275, 75 + 2625, 690, 315)
DIALOG_OK = (2925, 3750, 1140, 315)


def open_settings(s):
    """Opens the file settings dialog from the main window's menu; returns its window."""
    s.activate(s.menu)
    s.key("alt+p")
    time.sleep(0.3)
    s.key("f")
    dialog = s.window(DIALOG_TITLE)
    s.wait_for(lambda: s.is_viewable(dialog), 5, "the dialog to show")
    time.sleep(0.3)
    return dialog


def delete_first_entry(s, dialog):
    s.click_twips(dialog, DIALOG_LIST[0] + 300, DIALOG_LIST[1] + 100)
    s.click_centre_twips(dialog, *DIALOG_KILL)


def playlist_bytes_of(entries):
    return (harness.HEADER + "\r\n" + "".join(f"{e}#{e}\r\n" for e in entries)).encode("utf-8")
