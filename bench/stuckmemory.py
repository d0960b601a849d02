"""The set's memory on a share that stops answering and comes back, again and again: the set plays
a clip from such a share (kadrixtest.flakyshare) and a clip of its own in a loop for some minutes,
its reads held every few seconds, so that one engine after another is given up while held in a
read and let go when the share answers again; then the same for as long with the share always
answering. RSS is sampled all along and 30 s after the share answers for good; the figure is the
difference between the two runs' ends. A measurement, never a test; see bench/README.md.

    python3 bench/stuckmemory.py [--minutes 20] [--binary build/kadrix] [--only flaky|steady]
"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "tests", "pylib"))

import harness  # noqa: E402
from kadrixtest import flakyshare, menu, procfs  # noqa: E402

SETTLE = 30.0


def content(s):
    """30 s that take their bytes: noise keeps the encoder from squeezing them, so the engine
    reads on while it plays."""
    path = os.path.join(s.media, "content.mp4")
    harness.ffmpeg("-f", "lavfi", "-i", "testsrc=s=320x240:r=25:d=30,noise=alls=40:allf=t", "-c:v", "libx264",
                   "-preset", "ultrafast", "-b:v", "3M", "-pix_fmt", "yuv420p", "-movflags", "+faststart", path)
    return path


def run(binary, seconds, flaky):
    s = harness.Session(binary, store={"AutoPlay": "1"})
    # The player's debug lines, for the engines let go and released.
    s.env["QT_LOGGING_RULES"] = "kadrix.player.debug=true"
    share = flakyshare.Share(content(s))
    try:
        if not share.ready:
            sys.exit("FUSE cannot be mounted here")
        s.write_playlist([share.path, s.clip("blue.mp4", seconds=3, colour="blue", sound=False)])
        s.start()
        pid = s.proc.pid
        samples = flakyshare.episodes(pid, share, seconds, flaky=flaky)
        time.sleep(SETTLE)
        end = (procfs.rss_kib(pid), procfs.threads(pid), procfs.open_files(pid), flakyshare.holds_share(pid, share),
               s.output().count("engine let go"), s.output().count("engine released"))
        menu.exit_program(s)
        s.wait_exit(5)
        return samples, end
    finally:
        share.close(s.proc)
        s.close()


def summary(name, samples, end):
    rss = [kib for _, _, kib, _, _ in samples]
    minute = [kib for t, _, kib, _, _ in samples if t >= 60][:1] or rss[:1]
    print(f"{name}: RSS after 1 min {minute[0] / 1024:.0f} MiB, peak {max(rss) / 1024:.0f} MiB, "
          f"{SETTLE:.0f} s after the share answers for good {end[0] / 1024:.0f} MiB; threads "
          f"{min(t for *_, t, _ in samples)}-{max(t for *_, t, _ in samples)} then {end[1]}, descriptors "
          f"{min(f for *_, f in samples)}-{max(f for *_, f in samples)} then {end[2]}, "
          f"{end[3]} of them on the share; {end[4]} engines given up, {end[5]} released")
    for t, shut, kib, threads, files in samples[::120]:
        print(f"  {t / 60:5.1f} min  {'shut' if shut else 'open'}  {kib / 1024:6.1f} MiB  {threads} threads  {files} fds")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=float, default=20.0)
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "kadrix"))
    parser.add_argument("--only", choices=("flaky", "steady"))
    args = parser.parse_args()
    ends = {}
    for name, flaky in (("flaky", True), ("steady", False)):
        if args.only and args.only != name:
            continue
        samples, end = run(args.binary, args.minutes * 60, flaky)
        summary(f"{name} share, {args.minutes:g} min", samples, end)
        ends[name] = end[0]
    if len(ends) == 2:
        print(f"flaky minus steady at the end: {(ends['flaky'] - ends['steady']) / 1024:+.1f} MiB")


if __name__ == "__main__":
    main()
