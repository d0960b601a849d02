"""A running process as /proc shows it: CPU time, memory, threads, open files, sockets and the
processes it started."""

import os

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system CPU time of the process so far, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def status_kib(pid, field):
    """A kB figure of /proc/<pid>/status (VmRSS, VmHWM), None where it has none."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return None


def rss_kib(pid):
    return status_kib(pid, "VmRSS") or 0


def threads(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def open_files(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def direct_children(pid):
    """The processes the given one has started and that are still there."""
    found = []
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return found
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += [int(k) for k in f.read().split()]
        except FileNotFoundError:
            continue
    return found


def children(pid):
    """Every process the given one has started and that is still there, its children's too."""
    found = []
    todo = [pid]
    while todo:
        kids = direct_children(todo.pop())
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


def network_sockets(pid):
    """The process's TCP and UDP sockets, as (table, local address) pairs; its X and sound
    connections are Unix sockets and not among them."""
    held = {s[len("socket:["):-1] for s in sockets(pid)}
    found = []
    for table in ("tcp", "tcp6", "udp", "udp6"):
        try:
            with open(f"/proc/{pid}/net/{table}") as f:
                rows = f.read().splitlines()[1:]
        except FileNotFoundError:
            continue
        found += [(table, r.split()[1]) for r in rows if r.split()[9] in held]
    return found
