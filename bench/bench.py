"""bench/run: builds the program, makes its media with ffmpeg and measures the set against mpv
and the ffmpeg decode floor in one run under one Xvfb with openbox, the program and its peer in
turns, pair after pair; then the figures only the program has. Writes bench/results.md and
prints it. What each figure means: bench/README.md."""

import argparse
import math
import os
import shutil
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
import fidelity  # noqa: E402
import harness  # noqa: E402
import report  # noqa: E402
import runs  # noqa: E402

PLAYBACK_SECONDS = 20.0
# The clips that look like a camera's are played for less, to keep the run short; the 4K60 clip
# is 10 s long and is measured for 9 of them.
REAL_SECONDS = 12.0
GAP_TRANSITIONS = 50


def progress(text):
    print(f"[{time.strftime('%H:%M:%S')}] {text}", file=sys.stderr, flush=True)


def build(folder):
    progress(f"building in {folder}")
    # The preset bench (with the benchmark hooks), in the folder asked for.
    subprocess.run(["cmake", "--preset", "bench", "-B", folder], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", folder, "--target", "kadrix", "kadrix-microbench"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(folder, "kadrix"), os.path.join(folder, "bench", "kadrix-microbench")




def make_media(folder, soak):
    progress("making the media with ffmpeg")
    media = {"clip": clips.encode(os.path.join(folder, "clip720.mp4"), PLAYBACK_SECONDS, "1280x720", 440)}
    media["items"] = [clips.encode(os.path.join(folder, f"item{i}.mp4"), 1, "1280x720", 300 + 100 * i)
                      for i in range(1, 6)]
    if soak:
        media["tiny"] = [clips.encode(os.path.join(folder, f"tiny{i}.mp4"), 0.2, "160x120", 300 + 100 * i)
                         for i in range(1, 4)]
    media["p1080_60"] = clips.landscape_1080p60(os.path.join(folder, "clip1080p60.mp4"), PLAYBACK_SECONDS)
    media["portrait"] = clips.portrait_1080x1920(os.path.join(folder, "portrait.mp4"), PLAYBACK_SECONDS)
    media["fidelity"] = {name: clips.fidelity_clip(folder, name) for name in clips.FIDELITY}
    media["fidelity"]["720p H.264"] = media["clip"]
    media["real"] = {name: clips.real_clip(folder, name) for name in clips.REAL}
    media["fidelity"].update(media["real"])
    media["clip_seconds"] = clips.duration(media["clip"])
    # Each clip's length, over which its decode floor is spread.
    media["seconds"] = {path: clips.duration(path)
                        for path in [*media["real"].values(), *(media[key] for key, _ in clips.TWO_CORE_CLIPS)]}
    return media


def main():
    parser = argparse.ArgumentParser(prog="bench/run", description=__doc__.split("\n\n")[0])
    parser.add_argument("--pairs", type=int, default=5, help="turns of the program and its peer (default 5)")
    parser.add_argument("--soak", action="store_true", help="also the memory soak over 10,000 item changes")
    parser.add_argument("--soak-changes", type=int, default=10000, help=argparse.SUPPRESS)
    parser.add_argument("--idle-seconds", type=float, default=60.0, help=argparse.SUPPRESS)
    parser.add_argument("--two-cores", default="0,1", help="the CPUs of the two-core runs (default 0,1)")
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"),
                        help="build folder (default build-bench/ in the tree)")
    parser.add_argument("--out", default=os.path.join(HERE, "results.md"), help="where the table goes")
    args = parser.parse_args()
    if args.pairs < 1:
        parser.error("--pairs must be at least 1")

    started = time.monotonic()
    kadrix, microbench = build(os.path.abspath(args.build))
    work = tempfile.mkdtemp(prefix="kadrix-bench-")
    results = {"pairs": [], "pairs_asked": args.pairs, "two_cores": args.two_cores, "load_start": os.getloadavg()}
    try:
        media = make_media(work, args.soak)
        per_run = math.ceil(GAP_TRANSITIONS / args.pairs)
        with harness.Session(kadrix) as s:
            timing = os.path.join(work, "time.txt")
            for n in range(1, args.pairs + 1):
                pair = {}
                progress(f"pair {n}/{args.pairs}: kadrix playing the clip")
                pair["kadrix"] = runs.program_playback(s, media["clip"], PLAYBACK_SECONDS, timing)
                progress(f"pair {n}/{args.pairs}: mpv --ao=null playing the clip")
                pair["mpv_null"] = runs.mpv_playback(s, media["clip"], PLAYBACK_SECONDS, timing, True)
                progress(f"pair {n}/{args.pairs}: mpv with its default sound output")
                pair["mpv_default"] = runs.mpv_playback(s, media["clip"], PLAYBACK_SECONDS, timing, False)
                progress(f"pair {n}/{args.pairs}: the ffmpeg decode floor")
                pair["floor"] = runs.floor(media["clip"], media["clip_seconds"], timing, work)
                for name, clip in media["real"].items():
                    seconds = min(REAL_SECONDS, clips.real_seconds(name) - 1)
                    progress(f"pair {n}/{args.pairs}: kadrix, then mpv --ao=null, {name}, {seconds:.0f} s")
                    pair[f"real {name}"] = {
                        "kadrix": runs.program_playback(s, clip, seconds, timing),
                        "mpv": runs.mpv_playback(s, clip, seconds, timing, True),
                        "floor": runs.floor(clip, media["seconds"][clip], timing, work)}
                for key, what in clips.TWO_CORE_CLIPS:
                    progress(f"pair {n}/{args.pairs}: kadrix, then mpv --ao=null, {what} on cores {args.two_cores}")
                    pair[f"{key}_kadrix"] = runs.program_playback(s, media[key], PLAYBACK_SECONDS, timing,
                                                                  pin=args.two_cores)
                    pair[f"{key}_mpv"] = runs.mpv_playback(s, media[key], PLAYBACK_SECONDS, timing, True,
                                                           pin=args.two_cores)
                    pair[f"{key}_floor"] = runs.floor(media[key], media["seconds"][media[key]], timing, work,
                                                      pin=args.two_cores)
                progress(f"pair {n}/{args.pairs}: kadrix, {per_run} item changes")
                pair["gaps_kadrix"] = [g for g in runs.program_gaps(s, media["items"], per_run, timing) if g]
                progress(f"pair {n}/{args.pairs}: mpv, {per_run} item changes")
                pair["gaps_mpv"] = runs.mpv_gaps(s, media["items"], per_run, timing)
                results["pairs"].append(pair)
                progress(f"pair {n}: cpu {pair['kadrix']['cpu_per_s']:.3f} vs {pair['mpv_null']['cpu_per_s']:.3f}")

            progress("fidelity: the pictures as shipped against full decoding, at 309x229")
            results["fidelity"] = fidelity.shipped(kadrix, media["fidelity"], work)
            progress(f"kadrix switched off, idle for {args.idle_seconds:.0f} s")
            results["idle"] = runs.program_idle(s, media["clip"], 5.0, args.idle_seconds, timing)
            bench_env = dict(s.env, XDG_CONFIG_HOME=os.path.join(work, "config"))
            os.makedirs(bench_env["XDG_CONFIG_HOME"], exist_ok=True)
            progress("the store's writes of 600 ticks, at the watch's pace")
            store_dir = os.path.join(work, "store")
            os.makedirs(store_dir)
            results["store"] = runs.microbench(microbench, bench_env, "store", store_dir, 600, 100)
            progress("LoadList and the dialog's Load with 32,767 entries")
            lists_dir = os.path.join(work, "lists")
            os.makedirs(lists_dir)
            results["lists"] = runs.microbench(microbench, bench_env, "lists", lists_dir, 32767, 20)
            if args.soak:
                progress(f"soak: {args.soak_changes} item changes of tiny clips")
                try:
                    results["soak"] = runs.program_soak(s, media["tiny"], args.soak_changes, 1000, timing,
                                                        progress)
                except (RuntimeError, TimeoutError) as e:
                    results["soak_failed"] = str(e)
                    progress(f"soak failed: {e}")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    results["minutes"] = (time.monotonic() - started) / 60
    results["load_end"] = os.getloadavg()
    text = report.markdown(results, kadrix)
    with open(args.out, "w") as f:
        f.write(text)
    print(text)
    progress(f"written to {args.out}")


if __name__ == "__main__":
    main()
