"""A file on a share that stops answering and comes back, again and again: a clip served from
the FUSE tree of tests/reliability/hangfs.py, whose reads answer while its gate is open and wait
while it is shut. The set plays it in a loop with a clip of its own, so that each shut gate holds
an engine in a read and each open one lets it go. Shared by the reliability test and the memory
benchmark."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

from . import procfs

HANGFS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "reliability", "hangfs.py")


class Share:
    """The mount; None from mount() where FUSE cannot be mounted here."""

    def __init__(self, content):
        self.folder = tempfile.mkdtemp(prefix="kadrix-share-")
        self.mount = os.path.join(self.folder, "mnt")
        self.gate = os.path.join(self.folder, "shut")
        os.mkdir(self.mount)
        self.server = subprocess.Popen(["/usr/bin/python3", HANGFS, self.mount, "flaky.mp4", content, self.gate],
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.ready = self.server.stdout.readline().strip() == "ready"
        self.path = os.path.join(self.mount, "flaky.mp4")

    def shut(self):
        open(self.gate, "w").close()

    def open(self):
        if os.path.exists(self.gate):
            os.remove(self.gate)

    def close(self, program=None):
        """Opens the gate, so that no read is left waiting, and unmounts. A program still in a
        read the server has taken cannot end before the server is gone: it is killed first."""
        self.open()
        if program is not None and program.poll() is None:
            os.kill(program.pid, signal.SIGKILL)
            program.wait(timeout=10)
        if self.server.poll() is None:
            self.server.kill()
            self.server.wait(timeout=10)
        subprocess.run(["umount", "-l", self.mount], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.folder, ignore_errors=True)


def holds_share(pid, share):
    """Descriptors of the process that still name the shared file."""
    held = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}").startswith(share.mount):
                held += 1
        except OSError:
            pass
    return held


def episodes(pid, share, seconds, answering=8.0, shut=12.0, flaky=True, tick=None):
    """For `seconds`, the gate open `answering` s and then shut `shut` s (always open unless
    flaky), then open for good; calls tick() about every half second. Returns samples of
    (seconds since the start, gate shut, RSS KiB, threads, descriptors)."""
    samples = []
    start = time.monotonic()
    while True:
        now = time.monotonic() - start
        if now >= seconds:
            break
        is_shut = flaky and now % (answering + shut) >= answering
        if is_shut:
            share.shut()
        else:
            share.open()
        samples.append((now, is_shut, procfs.rss_kib(pid), procfs.threads(pid), procfs.open_files(pid)))
        if tick:
            tick()
        time.sleep(0.5)
    share.open()
    return samples
