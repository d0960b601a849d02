"""One run of each kind: the program or its peer started on the benchmark's display, measured,
ended and turned into a dict of figures. bench.py strings them together and report.py sums up."""

import os
import re
import signal
import sqlite3
import subprocess
import time

from kadrixtest import menu, procfs
from procs import MpvIpc, Run, log_lines, program_env, stamp

WARM_UP = 2.0  # seconds of dark screen after the set is switched on
PAINTED = r" kadrix\.player (frame|redraw) painted$"
MPV_BASE = ["mpv", "--no-config", "--vo=x11", "--geometry=309x229"]
# mpv's own time base: its log stamps are seconds since its clock's start, its --dump-stats
# stamps microseconds on the same clock counted from 10 s.
MPV_STATS_ORIGIN_US = 10_000_000


def pinned(cores, cmd):
    """cmd run on the given CPUs only ("0,1"), as on a machine with that many cores."""
    return (["taskset", "-c", cores] if cores else []) + list(cmd)


def reset_store(s, **values):
    for suffix in ("", "-wal", "-shm"):
        try:
            os.remove(s.store_path + suffix)
        except FileNotFoundError:
            pass
    for key, value in values.items():
        s.store_set(key, value)


def quit_program(s, run):
    """Ends the program by its menu (Program, Exit), as a user would; SIGTERM if that fails."""
    wid = s.find_window("Velmora")
    if wid:
        menu.exit_program(s, wid)
        if run.wait(10) is not None:
            return "menu Exit"
    run.signal(signal.SIGTERM)
    return "SIGTERM"


def increments(samples, start, end):
    """The sum of rises of a counter sampled as (time, value), between start and end; mpv sets
    its counters back to 0 at each new file."""
    total, last = 0, None
    for t, value in samples:
        if t <= start:
            last = value
            continue
        if t > end:
            break
        if last is not None and value > last:
            total += value - last
        last = value
    return total


def program_playback(s, clip, seconds, time_file, extra_env=None, pin=None):
    reset_store(s, AutoPlay=1)
    s.write_playlist([clip])
    run = Run(pinned(pin, [s.exe]), dict(program_env(s.env), **(extra_env or {})), s.tmp, time_file)
    try:
        _, window_line, _ = run.wait_line(r" kadrix\.startup main window shown$", 30)
        _, first_line, _ = run.wait_line(PAINTED, 30)
        c0, g0, w0 = run.cpu(), run.gui_cpu(), time.monotonic()
        time.sleep(max(0.0, w0 + seconds - time.monotonic()))
        c1, g1, w1 = run.cpu(), run.gui_cpu(), time.monotonic()
        ended = quit_program(s, run)
    finally:
        usage = run.finish()
    first = stamp(first_line)
    end = first + (w1 - w0)
    lines = log_lines(run)
    drops = {name: [] for name in ("frame-drop-count", "decoder-frame-drop-count")}
    painted = replaced = 0
    threads = None
    for t, _, message in lines:
        name, _, value = message.partition(" ")
        if message.startswith("decoder threads "):
            threads = int(message.rsplit(" ", 1)[1])
        elif name in drops and value.isdigit():
            drops[name].append((t, int(value)))
        elif first <= t <= end and message == "frame painted":
            painted += 1
        elif first <= t <= end and message.endswith("replaced before it was painted"):
            replaced += 1
    mpv_dropped = sum(increments(v, first, end) for v in drops.values())
    return {
        "cpu_per_s": (c1 - c0) / (w1 - w0),
        "gui_per_s": (g1 - g0) / (w1 - w0),
        "window_ms": (stamp(window_line) - run.t_exec) * 1000,
        "first_ms": (first - run.t_exec - WARM_UP) * 1000,
        "dropped": mpv_dropped + replaced,
        "replaced": replaced,
        "painted": painted,
        "threads": threads,
        "maxrss_mib": usage.get("maxrss_kib", 0) / 1024,
        "ended": ended,
        "exit": usage.get("exit"),
    }


def mpv_playback(s, clip, seconds, time_file, ao_null, pin=None):
    sock = os.path.join(s.tmp, "mpv.sock")
    if os.path.exists(sock):
        os.remove(sock)
    cmd = MPV_BASE + (["--ao=null"] if ao_null else []) + [
        "--loop-playlist=inf", f"--input-ipc-server={sock}", "--msg-level=all=warn,cplayer=v", clip]
    run = Run(pinned(pin, cmd), s.env, s.tmp, time_file)
    counters = ("frame-drop-count", "decoder-frame-drop-count")
    try:
        ipc = MpvIpc(sock)
        first, _, _ = run.wait_line(r"first video frame after restart shown", 30)
        c0, w0 = run.cpu(), time.monotonic()
        d0 = ipc.get(*counters)
        time.sleep(max(0.0, w0 + seconds - time.monotonic()))
        c1, w1 = run.cpu(), time.monotonic()
        d1 = ipc.get(*counters)
        ipc.close()
    finally:
        usage = run.finish()
    return {
        "cpu_per_s": (c1 - c0) / (w1 - w0),
        "first_ms": (first - run.t_exec) * 1000,
        "dropped": sum((d1[c] or 0) - (d0[c] or 0) for c in counters),
        "maxrss_mib": usage.get("maxrss_kib", 0) / 1024,
        "ended": "SIGTERM",
        "exit": usage.get("exit"),
    }


def floor(clip, media_seconds, time_file, cwd, pin=None):
    run = Run(pinned(pin, ["ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-i", clip, "-f", "null",
                           "-"]), None, cwd, time_file)
    run.wait(120)
    usage = run.finish()
    return {"cpu_per_s": (usage["user"] + usage["sys"]) / media_seconds,
            "maxrss_mib": usage.get("maxrss_kib", 0) / 1024}


def program_gaps(s, clips, transitions, time_file):
    """Gaps at the program's item ends: the last new frame painted of item N to the first of N+1."""
    reset_store(s, AutoPlay=1)
    s.write_playlist(clips)
    run = Run([s.exe], program_env(s.env), s.tmp, time_file)
    try:
        _, _, index = run.wait_line(PAINTED, 30)
        for _ in range(transitions):
            _, _, index = run.wait_line(r" kadrix\.player loading ", 30, index + 1)
        run.wait_line(r" kadrix\.player frame painted$", 30, index + 1)
        quit_program(s, run)
    finally:
        run.finish()
    lines = log_lines(run)
    first = min(t for t, _, m in lines if m in ("frame painted", "redraw painted"))
    painted = [t for t, _, m in lines if m == "frame painted"]
    ends = [t for t, _, m in lines if m.startswith("end of item")]
    loads = [t for t, _, m in lines if m.startswith("loading ") and t > first][:transitions]
    return [split_gap(painted, load, ends) for load in loads]


def split_gap(painted, load, ends):
    """The gap at one item change, and its parts: to the end mpv reports, to the position
    watch's load of the next file, to that file's first frame."""
    last = max((t for t in painted if t < load), default=None)
    nxt = min((t for t in painted if t > load), default=None)
    if last is None or nxt is None:
        return None
    end = max((t for t in ends if last <= t <= load), default=None)
    gap = {"gap_ms": (nxt - last) * 1000, "load_ms": (nxt - load) * 1000}
    if end is not None:
        gap["to_end_ms"] = (end - last) * 1000
        gap["watch_ms"] = (load - end) * 1000
    return gap


def mpv_gaps(s, clips, transitions, time_file):
    """The same for mpv playing the clips as its own looping playlist, from its log and stats."""
    log = os.path.join(s.tmp, "mpv-gaps.log")
    stats = os.path.join(s.tmp, "mpv-gaps.stats")
    for path in (log, stats):
        if os.path.exists(path):
            os.remove(path)
    cmd = MPV_BASE + ["--ao=null", "--loop-playlist=inf", f"--log-file={log}", f"--dump-stats={stats}",
                      "--msg-level=all=warn,cplayer=v"] + list(clips)
    run = Run(cmd, s.env, s.tmp, time_file)
    try:
        shown = 0
        for _ in range(transitions + 1):
            _, _, shown = run.wait_line(r"first video frame after restart shown", 30, shown)
            shown += 1
        time.sleep(0.2)
    finally:
        run.finish()
    playing = []
    with open(log, errors="replace") as f:
        for line in f:
            m = re.match(r"\[\s*(\d+\.\d+)\]\[\w\]\[cplayer\] Playing: ", line)
            if m:
                playing.append(float(m.group(1)))
    flips = []
    with open(stats) as f:
        for line in f:
            parts = line.split(None, 1)
            if len(parts) == 2 and parts[1].strip() == "end video-flip":
                flips.append((int(parts[0]) - MPV_STATS_ORIGIN_US) / 1e6)
    gaps = []
    for load in playing[1:transitions + 1]:
        last = max((t for t in flips if t < load), default=None)
        nxt = min((t for t in flips if t > load), default=None)
        if last is not None and nxt is not None:
            gaps.append({"gap_ms": (nxt - last) * 1000, "load_ms": (nxt - load) * 1000})
    return gaps


def program_idle(s, clip, settle, seconds, time_file):
    """The set off (AutoPlay absent), its item loaded and stopped, logging off as users run it."""
    reset_store(s)
    s.write_playlist([clip])
    run = Run([s.exe], s.env, s.tmp, time_file)
    try:
        s.window("Velmora", timeout=30)
        time.sleep(settle)
        c0, w0 = run.cpu(), time.monotonic()
        threads = procfs.threads(run.pid)
        time.sleep(seconds)
        c1, w1 = run.cpu(), time.monotonic()
        quit_program(s, run)
    finally:
        run.finish()
    return {"cpu_percent": (c1 - c0) / (w1 - w0) * 100, "threads": threads, "seconds": w1 - w0}


def microbench(binary, env, *args):
    out = subprocess.run([binary, *map(str, args)], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True, timeout=900)
    figures = {}
    for line in out.stdout.splitlines():
        name, _, value = line.partition(" ")
        figures[name] = float(value)
    if out.returncode != 0:
        raise RuntimeError(f"{binary} {args[0]} failed: {out.stderr.strip()[-500:]}")
    return figures


def program_soak(s, clips, transitions, every, time_file, progress):
    """Memory over many item changes: a playlist of tiny clips longer than the changes wanted,
    played from the first; LastIndex in the store counts the changes, so the program runs with
    its logging off. The list goes on past the last sample, which would be missed if the list
    went back to its first entry there."""
    reset_store(s, AutoPlay=1)
    s.write_playlist([clips[i % len(clips)] for i in range(min(32767, transitions + every))])
    run = Run([s.exe], s.env, s.tmp, time_file, keep_lines=False)
    samples = []
    try:
        s.window("Velmora", timeout=30)
        db = None
        start = time.monotonic()
        target = every
        last_index, moved = -1, time.monotonic()
        while target <= transitions:
            if run.wait(0) is not None:
                raise RuntimeError("the program ended during the soak")
            if time.monotonic() - moved > 60:
                raise RuntimeError(f"the playlist stopped moving at entry {last_index}")
            if db is None and os.path.exists(s.store_path):
                db = sqlite3.connect(f"file:{s.store_path}?mode=ro", uri=True, timeout=2)
            index = 0
            if db is not None:
                try:
                    row = db.execute("SELECT value FROM settings WHERE key='LastIndex'").fetchone()
                    index = int(row[0]) if row else 0
                except (sqlite3.Error, ValueError):
                    pass
            if index != last_index:
                last_index, moved = index, time.monotonic()
            if index >= target:
                samples.append((index, run.status("VmRSS"), time.monotonic() - start))
                progress(f"soak: {index} item changes, RSS {samples[-1][1] / 1024:.1f} MiB")
                target += every
            else:
                time.sleep(0.25)
        quit_program(s, run)
    finally:
        run.finish()
    return samples
