"""The plumbing of a benchmark run: a process started under /usr/bin/time -v whose output is
read line by line as it comes, each line stamped with its arrival on the monotonic clock; its
CPU time and memory read from /proc while it runs; the program's own timestamped log lines;
and mpv's JSON IPC for its dropped-frame counters."""

import json
import os
import re
import signal
import socket
import subprocess
import threading
import time

from kadrixtest import procfs

# The program's log lines as QT_MESSAGE_PATTERN below writes them: seconds on the monotonic
# clock (CLOCK_MONOTONIC, the clock of time.monotonic()), the category, the message. A
# library writing to stderr without a line end of its own (ALSA's "ALSA lib ...: Unknown PCM"
# where there is no sound device) can stand before it on the same line, so the line is
# searched rather than read from its start.
MESSAGE_PATTERN = "%{time boot} %{category} %{message}"
LOG_LINE = re.compile(r"(?:^|\s)(\d+\.\d+) (kadrix\.\S+) (.*)$")


def program_env(env, rules="kadrix.*=true"):
    return dict(env, QT_LOGGING_RULES=rules, QT_MESSAGE_PATTERN=MESSAGE_PATTERN)


class Run:
    """One process under /usr/bin/time -v, its output collected as (arrival, text)."""

    def __init__(self, cmd, env, cwd, time_file, keep_lines=True):
        self.time_file = time_file
        self.keep_lines = keep_lines
        self.lines = []
        self.count = 0
        self.cond = threading.Condition()
        self.matchers = []  # (regex, callback) run on each line as it arrives
        self.t_exec = time.monotonic()
        self.popen = subprocess.Popen(["/usr/bin/time", "-v", "-o", time_file] + list(cmd), env=env, cwd=cwd,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True, errors="replace")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self._pid = None

    def _read(self):
        for text in self.popen.stdout:
            now = time.monotonic()
            text = text.rstrip("\n")
            with self.cond:
                self.count += 1
                for regex, callback in self.matchers:
                    m = regex.search(text)
                    if m:
                        callback(now, m)
                if self.keep_lines:
                    self.lines.append((now, text))
                self.cond.notify_all()

    def on(self, pattern, callback):
        with self.cond:
            self.matchers.append((re.compile(pattern), callback))

    def wait_line(self, pattern, timeout, start=0):
        """The first (arrival, text, index) from line start on that matches, waiting for it."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        index = start
        with self.cond:
            while True:
                while index < len(self.lines):
                    arrival, text = self.lines[index]
                    if regex.search(text):
                        return arrival, text, index
                    index += 1
                left = deadline - time.monotonic()
                if left <= 0 or (self.popen.poll() is not None and not self.reader.is_alive()):
                    raise TimeoutError(f"no line matching {pattern!r} within {timeout} s")
                self.cond.wait(min(left, 0.2))

    @property
    def pid(self):
        """The measured process: the child of /usr/bin/time."""
        if self._pid is None:
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                children = procfs.direct_children(self.popen.pid)
                if children:
                    self._pid = int(children[0])
                    break
                time.sleep(0.005)
            else:
                raise RuntimeError("the measured process did not start")
        return self._pid

    def cpu(self):
        """User plus system CPU seconds of the whole process so far, all its threads."""
        return procfs.cpu_seconds(self.pid)

    def gui_cpu(self):
        """User plus system CPU seconds of the GUI thread (the process's first) so far."""
        return procfs.cpu_seconds(f"{self.pid}/task/{self.pid}")

    def status(self, key):
        """A kB figure of /proc/<pid>/status (VmRSS, VmHWM)."""
        return procfs.status_kib(self.pid, key)

    def signal(self, sig=signal.SIGTERM):
        try:
            os.kill(self.pid, sig)
        except (ProcessLookupError, RuntimeError):
            pass

    def wait(self, timeout):
        try:
            self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        self.reader.join(timeout=5)
        return self.popen.returncode

    def finish(self, timeout=10):
        """Ends the process if it still runs (SIGTERM, then SIGKILL) and returns its rusage."""
        if self.wait(0) is None:
            self.signal(signal.SIGTERM)
            if self.wait(timeout) is None:
                self.signal(signal.SIGKILL)
                self.wait(timeout)
        return rusage(self.time_file)


def rusage(time_file):
    """The figures of /usr/bin/time -v that the benchmarks use."""
    out = {}
    try:
        with open(time_file) as f:
            text = f.read()
    except FileNotFoundError:
        return out
    for line in text.splitlines():
        key, _, value = line.strip().rpartition(": ")
        if key == "User time (seconds)":
            out["user"] = float(value)
        elif key == "System time (seconds)":
            out["sys"] = float(value)
        elif key == "Maximum resident set size (kbytes)":
            out["maxrss_kib"] = int(value)
        elif key == "Exit status":
            out["exit"] = int(value)
        elif key.startswith("Command terminated by signal"):
            out["signal"] = int(line.strip().rsplit(" ", 1)[1])
    return out


def stamp(text):
    """The monotonic time stamp of one of the program's log lines, wherever on the line it stands."""
    m = LOG_LINE.search(text)
    if not m:
        raise ValueError(f"not a log line of the program: {text!r}")
    return float(m.group(1))


def log_lines(run, since=0.0):
    """The program's own log lines: (stamp, category, message), stamp on the monotonic clock."""
    out = []
    with run.cond:
        lines = list(run.lines)
    for _, text in lines:
        m = LOG_LINE.search(text)
        if m and float(m.group(1)) >= since:
            out.append((float(m.group(1)), m.group(2), m.group(3)))
    return out


class MpvIpc:
    """Reads properties of a running mpv through its --input-ipc-server socket."""

    def __init__(self, path, timeout=10):
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise TimeoutError("mpv's IPC socket did not appear")
            time.sleep(0.01)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(5)
        self.sock.connect(path)
        self.buffer = b""
        self.next_id = 1

    def get(self, *names):
        ids = {}
        for name in names:
            ids[self.next_id] = name
            self.sock.sendall(json.dumps({"command": ["get_property", name], "request_id": self.next_id}).encode() + b"\n")
            self.next_id += 1
        values = {}
        while len(values) < len(ids):
            while b"\n" not in self.buffer:
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise ConnectionError("mpv closed its IPC socket")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\n", 1)
            reply = json.loads(line)
            if reply.get("request_id") in ids:
                values[ids[reply["request_id"]]] = reply.get("data")
        return values

    def close(self):
        self.sock.close()
