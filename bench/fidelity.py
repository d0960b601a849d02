"""bench/fidelity: which decoder and scaler settings the set can take without a visible loss.
Plays each fidelity clip (bench/clips.py) in the real program of a benchmark build, which
appends every new picture it renders to a file (KADRIX_BENCH_FRAMES), once with the settings
as shipped and once with each candidate (KADRIX_BENCH_MPV_OPTIONS), and compares the two
frame by frame at 309x229 with ffmpeg's ssim filter; then measures each candidate's CPU on the
bench/run 720p clip, pair by pair against mpv. Prints a markdown table; bench/README.md keeps it.
Usage: python3 bench/fidelity.py [--pairs N] [--only NAME...] [--extra NAME:OPTIONS] [--real]
[--clips NAME...] [--against full]"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
sys.path.insert(0, HERE)

import clips  # noqa: E402
import harness  # noqa: E402
import runs  # noqa: E402
from procs import Run  # noqa: E402

WIDTH, HEIGHT = 309, 229
MAIN_CLIP = "720p H.264 (bench/run)"
FRAME_BYTES = WIDTH * HEIGHT * 4
FRAMES = 25 * clips.FIDELITY_SECONDS
# Every decoding of the fidelity runs keeps each frame: a frame dropped would shift the
# sequence against the reference.
DUMP_OPTIONS = ["framedrop=no"]

# name, mpv options, and the reference: "same" is the set as shipped before these settings
# (full decoding, zimg's bilinear filter); "full" is full decoding with the player's scaler.
CANDIDATES = [
    ("as shipped, again", [], "same"),
    ("skiploopfilter=nonref", ["vd-lavc-skiploopfilter=nonref"], "same"),
    ("skiploopfilter=bidir", ["vd-lavc-skiploopfilter=bidir"], "same"),
    ("skiploopfilter=nonkey", ["vd-lavc-skiploopfilter=nonkey"], "same"),
    ("skiploopfilter=all", ["vd-lavc-skiploopfilter=all"], "same"),
    ("skipidct=nonref", ["vd-lavc-skipidct=nonref"], "same"),
    ("vd-lavc-fast", ["vd-lavc-fast=yes"], "same"),
    ("vd-lavc-threads=2", ["vd-lavc-threads=2"], "same"),
    ("vd-lavc-threads=4", ["vd-lavc-threads=4"], "same"),
    ("slice threads only", ["vd-lavc-o=thread_type=slice"], "same"),
    ("zimg lanczos (mpv's default)", ["zimg-scaler=lanczos"], "same"),
    ("zimg-dither=no", ["zimg-dither=no"], "same"),
    ("zimg-threads=1", ["zimg-threads=1"], "same"),
    ("swscale bilinear", ["sws-allow-zimg=no", "sws-scaler=bilinear"], "same"),
    ("swscale fast-bilinear", ["sws-allow-zimg=no", "sws-scaler=fast-bilinear"], "same"),
    ("swscale area", ["sws-allow-zimg=no", "sws-scaler=area"], "same"),
    ("together",
     ["vd-lavc-o=thread_type=slice", "zimg-threads=1", "vd-lavc-skiploopfilter=nonref", "vd-lavc-fast=yes",
      "zimg-dither=no"], "same"),
]
# What the player's options leave out of decoding, put back: the reference for the pictures as
# shipped.
FULL_DECODING = ["vd-lavc-skiploopfilter=default", "vd-lavc-fast=no"]
REFERENCES = {"same": [], "full": FULL_DECODING}


def progress(text):
    print(f"[{time.strftime('%H:%M:%S')}] {text}", file=sys.stderr, flush=True)


def dump(s, clip, options, out):
    """The first FRAMES new pictures the program renders of clip, raw bgr0, into out."""
    runs.reset_store(s, AutoPlay=1)
    s.write_playlist([clip])
    env = dict(s.env, KADRIX_BENCH_FRAMES=out, KADRIX_BENCH_MPV_OPTIONS=" ".join(DUMP_OPTIONS + options))
    run = Run([s.exe], env, s.tmp, os.path.join(s.tmp, "time.txt"), keep_lines=False)
    try:
        deadline = time.monotonic() + 90
        while not os.path.exists(out) or os.path.getsize(out) < FRAMES * FRAME_BYTES:
            if time.monotonic() > deadline or run.wait(0) is not None:
                raise RuntimeError(f"{clip} with {options}: only "
                                   f"{os.path.getsize(out) // FRAME_BYTES if os.path.exists(out) else 0} frames")
            time.sleep(0.2)
        runs.quit_program(s, run)
    finally:
        run.finish()
    os.truncate(out, FRAMES * FRAME_BYTES)


def picture_rows(path):
    """The rows that hold the video, without mpv's black bars above and below it."""
    rows = set()
    with open(path, "rb") as f:
        for n in (0, FRAMES // 2, FRAMES - 1):
            f.seek(n * FRAME_BYTES)
            data = f.read(FRAME_BYTES)
            for y in range(HEIGHT):
                row = data[y * WIDTH * 4:(y + 1) * WIDTH * 4]
                if max(row[0::4] + row[1::4] + row[2::4]) > 8:
                    rows.add(y)
    top, bottom = min(rows), max(rows)
    return top, bottom - top + 1


def ssim(reference, candidate, crop, work):
    """Per-frame SSIM (all planes) of candidate against reference, over the picture's rows."""
    stats = os.path.join(work, f"ssim-{os.getpid()}-{time.monotonic_ns()}.txt")
    raw = ["-f", "rawvideo", "-pix_fmt", "bgr0", "-s", f"{WIDTH}x{HEIGHT}", "-r", "25"]
    top, height = crop
    cut = f"crop={WIDTH}:{height}:0:{top},format=gbrp"
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", *raw, "-i", reference, *raw, "-i", candidate,
                    "-lavfi", f"[0]{cut}[a];[1]{cut}[b];[a][b]ssim=stats_file={stats}", "-f", "null", "-"],
                   check=True, timeout=120)
    values = []
    with open(stats) as f:
        for line in f:
            m = re.search(r"All:([0-9.]+|inf)", line)
            if m:
                values.append(1.0 if m.group(1) == "inf" else float(m.group(1)))
    os.remove(stats)
    return values


def fidelity(kadrix, media, candidates, work, workers):
    """{candidate: {clip: (min, frame of the min, mean of the GOP's last second)}}"""
    jobs = [(clip, ref) for clip in media for ref in sorted({c[2] for c in candidates})]
    first = len(jobs)
    jobs += [(clip, name) for clip in media for name, _, _ in candidates]
    sessions = [harness.Session(kadrix) for _ in range(workers)]
    free = list(sessions)
    paths = {}

    def run_job(job):
        clip, name = job
        s = free.pop()
        try:
            options = REFERENCES[name] if name in REFERENCES else next(o for n, o, _ in candidates if n == name)
            out = os.path.join(work, f"{abs(hash(job))}.raw")
            dump(s, media[clip], options, out)
            paths[job] = out
        finally:
            free.append(s)

    results = {}
    try:
        with ThreadPoolExecutor(workers) as ex:
            # References first: each candidate's comparison needs its own.
            list(ex.map(run_job, jobs[:first]))
            crops = {clip: picture_rows(next(paths[j] for j in jobs[:first] if j[0] == clip)) for clip in media}
            progress("references dumped: " + ", ".join(f"{c} rows {crops[c]}" for c in media))

            def compare(job):
                run_job(job)
                clip, name = job
                ref = next(r for n, _, r in candidates if n == name)
                values = ssim(paths[(clip, ref)], paths[job], crops[clip], work)
                os.remove(paths[job])
                if len(values) != FRAMES:
                    raise RuntimeError(f"{name} on {clip}: {len(values)} frames compared")
                low = min(values)
                results.setdefault(name, {})[clip] = (low, values.index(low), statistics.mean(values[-25:]))
                progress(f"{name} on {clip}: min {low:.4f} at frame {values.index(low)}")

            list(ex.map(compare, jobs[first:]))
    finally:
        for s in sessions:
            s.close()
    return results


def shipped(kadrix, media, work, workers=4):
    """{clip: (min, frame of the min, mean of the last second)}: the pictures as shipped against
    full decoding with the same scaler."""
    return fidelity(kadrix, media, [("as shipped", [], "full")], work, workers)["as shipped"]


def cpu(kadrix, media, candidates, pairs, seconds, every_clip=()):
    """{(candidate, clip): [program's CPU / mpv's CPU, pair by pair]}, alternating as bench/run
    does; on the 720p clip, and on every clip for the candidates named in every_clip."""
    out = {}
    with harness.Session(kadrix) as s:
        timing = os.path.join(s.tmp, "time.txt")
        for n in range(pairs):
            for name, options, _ in candidates:
                for clip in media if name in every_clip else [c for c in [MAIN_CLIP] if c in media]:
                    env = {"KADRIX_BENCH_MPV_OPTIONS": " ".join(options)}
                    k = runs.program_playback(s, media[clip], seconds, timing, env)
                    m = runs.mpv_playback(s, media[clip], seconds, timing, True)
                    out.setdefault((name, clip), []).append(k["cpu_per_s"] / m["cpu_per_s"])
                    progress(f"pair {n + 1}: {name} on {clip}: {k['cpu_per_s']:.3f} / {m['cpu_per_s']:.3f} "
                             f"= {out[(name, clip)][-1]:.2f}, dropped {k['dropped']}")
    return out


def main():
    parser = argparse.ArgumentParser(prog="bench/fidelity.py", description=__doc__.split("\n")[0])
    parser.add_argument("--pairs", type=int, default=2)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--only", nargs="*", help="candidate names to run")
    parser.add_argument("--extra", action="append", default=[], help="NAME:opt=v,opt=v: one more candidate")
    parser.add_argument("--against", choices=sorted(REFERENCES), default="same",
                        help="the reference of the --extra candidates: the settings as shipped (same) or full "
                             "decoding with the player's scaler (full)")
    parser.add_argument("--real", action="store_true",
                        help="also the camera-like clips of bench/run (H.264, HEVC 10-bit, 4K60 HEVC)")
    parser.add_argument("--clips", nargs="*", help="only these clips")
    parser.add_argument("--no-cpu", action="store_true")
    parser.add_argument("--cpu-every-clip", nargs="*", default=[], help="candidates to measure on every clip")
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build-bench"))
    args = parser.parse_args()
    candidates = [c for c in CANDIDATES if not args.only or c[0] in args.only]
    for extra in args.extra:
        name, _, opts = extra.partition(":")
        candidates.append((name, opts.split(","), args.against))
    from bench import build  # bench/run uses this file too
    kadrix, _ = build(os.path.abspath(args.build))
    work = tempfile.mkdtemp(prefix="kadrix-fidelity-")
    try:
        progress("making the clips")
        wanted = lambda name: not args.clips or name in args.clips  # noqa: E731
        media = {name: clips.fidelity_clip(work, name) for name in clips.FIDELITY if wanted(name)}
        if wanted(MAIN_CLIP):
            media[MAIN_CLIP] = clips.encode(os.path.join(work, "clip720.mp4"), 20, "1280x720", 440)
        if args.real:
            media.update({name: clips.real_clip(work, name) for name in clips.REAL if wanted(name)})
        results = fidelity(kadrix, media, candidates, work, args.workers)
        ratios = {} if args.no_cpu else cpu(kadrix, media, candidates, args.pairs, args.seconds, args.cpu_every_clip)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    names = list(media)
    cell = lambda r: f"{statistics.median(r):.2f} ({', '.join(f'{x:.2f}' for x in r)})" if r else "–"  # noqa: E731
    print("| setting | CPU × mpv, 720p (pairs) | " + " | ".join(f"min SSIM {n}" for n in names) + " |")
    print("| --- " * (2 + len(names)) + "|")
    for name, _, _ in candidates:
        row = [f"{results[name][n][0]:.4f} (last s {results[name][n][2]:.4f})" for n in names]
        print(f"| {name} | {cell(ratios.get((name, MAIN_CLIP)))} | " + " | ".join(row) + " |")
    for name in args.cpu_every_clip:
        print(f"\nCPU × mpv of {name}, clip by clip: " + "; ".join(f"{n} {cell(ratios.get((name, n)))}"
                                                                 for n in names))


if __name__ == "__main__":
    main()
