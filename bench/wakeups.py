"""Wake-ups and X requests per shown frame: the program plays a clip, and over a fixed stretch
of its playing `perf stat` counts, thread by thread, the context switches (each one a thread
going to sleep, so as many as its wake-ups), futex calls, and writes on the X socket (xcb's
writev; the log goes out by write and is not counted), which are divided by the new frames
painted meanwhile. See bench/README.md, "Wake-ups per frame".

    python3 bench/wakeups.py [--seconds 10] [--runs 2] [--binary build-bench/kadrix] [--pin 0,1]
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tests", "pylib"))
sys.path.insert(0, HERE)

import clips  # noqa: E402
import harness  # noqa: E402
import runs  # noqa: E402
from procs import Run, log_lines, program_env  # noqa: E402

EVENTS = ["sched:sched_switch", "syscalls:sys_enter_futex", "syscalls:sys_enter_writev",
          "syscalls:sys_enter_sendmsg", "syscalls:sys_enter_poll", "syscalls:sys_enter_ppoll"]
SHORT = {"sched:sched_switch": "switches", "syscalls:sys_enter_futex": "futex",
         "syscalls:sys_enter_writev": "writev", "syscalls:sys_enter_sendmsg": "sendmsg",
         "syscalls:sys_enter_poll": "poll", "syscalls:sys_enter_ppoll": "ppoll"}
# perf --per-thread names a thread "comm-tid".
PER_THREAD = re.compile(r"^\s*(\S.*?)-(\d+)\s+([\d,]+)\s+(\S+)")


def text_page(folder):
    """A page of text that stands still for seconds, in MPEG-4 Part 2: the lightest decoding, so
    that what the player adds shows."""
    path = os.path.join(folder, "textpage.avi")
    if not os.path.exists(path):
        page = ("color=c=white:s=1280x720:r=25:d=20,"
                "drawgrid=w=8:h=18:t=1:c=black@0.6,"
                "drawbox=x=0:y='720-mod(t*40,720)':w=1280:h=18:c=white:t=fill")
        harness.ffmpeg("-f", "lavfi", "-i", page, *clips.sine(20, 440), "-c:v", "mpeg4", "-q:v", "4",
                       "-c:a", "aac", "-shortest", path)
    return path


def thread_kind(name, tid, pid):
    if tid == pid:
        return "GUI"
    if name.startswith("QXcbEventQueue"):
        return "Qt XCB"
    if name.startswith("kadrix") or name.startswith("QThread"):
        return "render/other Qt"
    return "mpv: " + re.sub(r"\d+$", "", name)


def measure(s, clip, seconds, time_file, pin):
    runs.reset_store(s, AutoPlay=1)
    s.write_playlist([clip])
    run = Run(runs.pinned(pin, [s.exe]), program_env(s.env), s.tmp, time_file)
    try:
        run.wait_line(runs.PAINTED, 30)
        time.sleep(1.0)
        out = os.path.join(s.tmp, "perf.txt")
        t0 = time.monotonic()
        subprocess.run(["perf", "stat", "--per-thread", "-x", ",", "-o", out, "-e", ",".join(EVENTS),
                        "-p", str(run.pid), "--", "sleep", str(seconds)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t1 = time.monotonic()
        runs.quit_program(s, run)
    finally:
        run.finish()
    painted = sum(1 for t, _, m in log_lines(run) if t0 <= t <= t1 and m == "frame painted")
    counts = collections.defaultdict(lambda: collections.Counter())
    with open(out) as f:
        for line in f:
            parts = line.strip().split(",")
            if len(parts) < 4 or parts[0].startswith("#"):
                continue
            thread, value, event = parts[0], parts[1], parts[3]
            name, _, tid = thread.rpartition("-")
            if not value.isdigit() or not tid.isdigit():
                continue
            counts[thread_kind(name, int(tid), run.pid)][SHORT.get(event, event)] += int(value)
    return painted, counts


def table(results):
    kinds = sorted({k for _, c in results for k in c}, key=lambda k: (k != "GUI", k))
    lines = ["| thread | switches | futex | writev (X) | poll |", "| --- | --- | --- | --- | --- |"]
    frames = sum(p for p, _ in results)
    total = collections.Counter()
    for kind in kinds:
        c = collections.Counter()
        for _, counts in results:
            c.update(counts.get(kind, {}))
        total.update(c)
        lines.append(f"| {kind} | {c['switches'] / frames:.2f} | {c['futex'] / frames:.2f} | "
                     f"{(c['writev'] + c['sendmsg']) / frames:.2f} | {(c['poll'] + c['ppoll']) / frames:.2f} |")
    lines.append(f"| all | {total['switches'] / frames:.2f} | {total['futex'] / frames:.2f} | "
                 f"{(total['writev'] + total['sendmsg']) / frames:.2f} | "
                 f"{(total['poll'] + total['ppoll']) / frames:.2f} |")
    return f"{frames} frames painted\n\n" + "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build-bench", "kadrix"))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=2)
    parser.add_argument("--pin", default=None, help="CPUs to pin the program to, as taskset -c takes them")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kadrix-wakeups-")
    media = {"720p H.264": clips.encode(os.path.join(work, "clip720.mp4"), 20, "1280x720", 440),
             "text page, MPEG-4 Part 2": text_page(work)}
    with harness.Session(os.path.abspath(args.binary)) as s:
        for name, clip in media.items():
            results = [measure(s, clip, args.seconds, os.path.join(work, "time.txt"), args.pin)
                       for _ in range(args.runs)]
            print(f"\n### {name}, per frame painted ({args.runs} runs of {args.seconds:.0f} s)\n")
            print(table(results))


if __name__ == "__main__":
    main()
