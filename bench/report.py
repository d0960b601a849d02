"""The Markdown of bench/results.md: the machine, the figures against their goals, and every
pair of runs behind them."""

import os
import platform
import subprocess
import time

import clips

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def median(values):
    values = sorted(v for v in values if v is not None)
    if not values:
        return None
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


def percentile(values, share):
    """Nearest rank: the smallest value that at least that share of the values do not exceed."""
    values = sorted(values)
    if not values:
        return None
    return values[min(len(values) - 1, max(0, int(share * len(values) + 0.999999) - 1))]


def command(*args):
    try:
        return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              timeout=30).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return ""


def package(name):
    return command("dpkg-query", "-W", "-f=${Version}", name) or "?"


def machine():
    info = {}
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                info["cpu"] = line.split(":", 1)[1].strip()
                break
    lscpu = dict(line.split(":", 1) for line in command("lscpu").splitlines() if ":" in line)
    hypervisor = lscpu.get("Hypervisor vendor", "").strip()
    info["cores"] = f"{os.cpu_count()} logical CPUs, {lscpu.get('Thread(s) per core', '?').strip()} thread(s) per core" \
        + (f", virtual machine ({hypervisor})" if hypervisor else "")
    with open("/proc/meminfo") as f:
        kib = int(next(line for line in f if line.startswith("MemTotal")).split()[1])
    info["ram"] = f"{kib / 1024 / 1024:.1f} GiB"
    pretty = ""
    if os.path.exists("/etc/os-release"):
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    pretty = line.split("=", 1)[1].strip().strip('"')
    with open("/etc/debian_version") as f:
        info["debian"] = f"{pretty} ({f.read().strip()}), kernel {platform.release()}"
    info["mpv"] = (command("mpv", "--no-config", "--version").splitlines() or ["?"])[0]
    info["libmpv"] = package("libmpv2")
    info["qt"] = package("libqt6core6")
    info["ffmpeg"] = package("ffmpeg")
    commit = command("git", "-C", ROOT, "rev-parse", "--short", "HEAD")
    dirty = command("git", "-C", ROOT, "status", "--porcelain", "--", "src", "bench", "CMakeLists.txt")
    info["commit"] = commit + (" with local changes" if dirty else "")
    return info


def fmt(value, digits=0, unit=""):
    if value is None:
        return "–"
    return f"{value:,.{digits}f}{unit}"


def verdict(ok):
    return "yes" if ok else "**no**"


def markdown(results, binary):
    pairs = results["pairs"]
    m = machine()
    k = lambda key: [p["kadrix"][key] for p in pairs]  # noqa: E731
    mn = lambda key: [p["mpv_null"][key] for p in pairs]  # noqa: E731
    md = lambda key: [p["mpv_default"][key] for p in pairs]  # noqa: E731
    ratio = lambda a, b: [x / y if y else None for x, y in zip(a, b)]  # noqa: E731
    floor = [p["floor"]["cpu_per_s"] for p in pairs]
    gaps_k = [g["gap_ms"] for p in pairs for g in p["gaps_kadrix"]]
    gaps_m = [g["gap_ms"] for p in pairs for g in p["gaps_mpv"]]

    cpu_ratio = median(ratio(k("cpu_per_s"), mn("cpu_per_s")))
    cpu_ratio_default = median(ratio(k("cpu_per_s"), md("cpu_per_s")))
    floor_ratio = median(ratio(k("cpu_per_s"), floor))
    mpv_floor_ratio = median(ratio(mn("cpu_per_s"), floor))
    rss_diff = median([a - b for a, b in zip(k("maxrss_mib"), mn("maxrss_mib"))])
    first_ratio = median(ratio(k("first_ms"), mn("first_ms")))
    window = k("window_ms")
    gap_p95_k, gap_p95_m = percentile(gaps_k, 0.95), percentile(gaps_m, 0.95)
    idle = results["idle"]
    store = results["store"]
    lists = results["lists"]
    n = len(pairs)

    out = ["# Velmora against mpv: results", ""]
    out += [f"Made by `bench/run{'' if results['pairs_asked'] == 5 else ' --pairs ' + str(results['pairs_asked'])}"
            f"{' --soak' if 'soak' in results or 'soak_failed' in results else ''}` on {time.strftime('%Y-%m-%d')}, "
            f"tree {m['commit']}, {n} pairs, {results['minutes']:.1f} minutes. How to read it: `bench/README.md`.", ""]
    out += ["| machine | |", "| --- | --- |",
            f"| CPU | {m['cpu']} |", f"| cores | {m['cores']} |", f"| RAM | {m['ram']} |",
            f"| system | {m['debian']} |", f"| mpv | {m['mpv']} (libmpv {m['libmpv']}) |",
            f"| Qt | {m['qt']} |", f"| ffmpeg | {m['ffmpeg']} |",
            "| load average (1, 5, 15 min) at the start / the end | "
            + " / ".join(", ".join(f"{v:.1f}" for v in results.get(k, ())) for k in ("load_start", "load_end"))
            + " (others' builds and tests share the machine) |",
            "| sound | no sound device: the program falls back to a silent output that still decodes the sound; "
            "mpv runs with `--ao=null` (the same work) and with its default, which finds no device and "
            "drops the sound track |", ""]

    out += ["## Figures", "",
            "Medians over the pairs; a ratio is taken pair by pair, then its median. "
            "mpv is `mpv --no-config --vo=x11 --geometry=309x229`.", "",
            "| figure | kadrix | mpv `--ao=null` | mpv, default sound | ratio | goal | met |",
            "| --- | --- | --- | --- | --- | --- | --- |"]
    out.append(f"| playback CPU, user+sys s per media s (720p25 H.264+AAC, 20 s) | {fmt(median(k('cpu_per_s')), 3)} "
               f"| {fmt(median(mn('cpu_per_s')), 3)} | {fmt(median(md('cpu_per_s')), 3)} "
               f"| {fmt(cpu_ratio, 2)}× (vs default {fmt(cpu_ratio_default, 2)}×) | ≤ 0.85× mpv "
               f"| {verdict(cpu_ratio is not None and cpu_ratio <= 0.85)} |")
    out.append(f"| … against the decode floor `ffmpeg -i clip -f null -` ({fmt(median(floor), 3)}) "
               f"| {fmt(floor_ratio, 2)}× | {fmt(mpv_floor_ratio, 2)}× | | | stated | |")
    out.append(f"| frames dropped in the 20 s, all {n} runs | {sum(k('dropped'))} | {sum(mn('dropped'))} "
               f"| {sum(md('dropped'))} | | 0 | {verdict(sum(k('dropped')) == 0)} |")
    out.append(f"| peak RSS, MiB | {fmt(median(k('maxrss_mib')), 1)} | {fmt(median(mn('maxrss_mib')), 1)} "
               f"| {fmt(median(md('maxrss_mib')), 1)} | {fmt(rss_diff, 1, ' MiB')} more | ≤ mpv + 15 MiB "
               f"| {verdict(rss_diff is not None and rss_diff <= 15)} |")
    out.append(f"| start: exec → main window shown, ms | {fmt(median(window))} (max {fmt(max(window))}) | | | "
               f"| ≤ 400 ms | {verdict(max(window) <= 400)} |")
    out.append(f"| start: exec → first frame, ms (kadrix less its 2000 ms warm-up) | {fmt(median(k('first_ms')))} "
               f"| {fmt(median(mn('first_ms')))} | {fmt(median(md('first_ms')))} | {fmt(first_ratio, 2)}× "
               f"| ≤ 1.1× mpv | {verdict(first_ratio is not None and first_ratio <= 1.1)} |")
    out.append(f"| gap between items, ms, p50 / p95 / max of {len(gaps_k)} and {len(gaps_m)} changes of 1 s clips "
               f"| {fmt(percentile(gaps_k, .5))} / {fmt(gap_p95_k)} / {fmt(max(gaps_k, default=None))} "
               f"| {fmt(percentile(gaps_m, .5))} / {fmt(gap_p95_m)} / {fmt(max(gaps_m, default=None))} | "
               f"| {fmt(gap_p95_k / gap_p95_m if gap_p95_k and gap_p95_m else None, 2)}× at p95 | p95 ≤ 150 ms "
               f"| {verdict(gap_p95_k is not None and gap_p95_k <= 150)} |")
    out.append(f"| set off, idle: CPU over {idle['seconds']:.0f} s, % of a core | {fmt(idle['cpu_percent'], 2)} | | | "
               f"| ≤ 0.5 % | {verdict(idle['cpu_percent'] <= 0.5)} |")
    out.append(f"| the two store writes of one tick, µs, p50 / p99 ({store['store.tick.n']:.0f} ticks) "
               f"| {fmt(store['store.tick.p50'])} / {fmt(store['store.tick.p99'])} | | | "
               f"| p50 ≤ 200, p99 ≤ 2,000 "
               f"| {verdict(store['store.tick.p50'] <= 200 and store['store.tick.p99'] <= 2000)} |")
    for key, name in (("LoadList", "`LoadList`"), ("dialogLoad", "the dialog's `Load`")):
        p50, p99 = lists[f"lists.{key}.p50"] / 1000, lists[f"lists.{key}.p99"] / 1000
        out.append(f"| {name}, 32,767 entries, ms, p50 / p99 | {fmt(p50, 1)} / {fmt(p99, 1)} | | | | ≤ 50 ms "
                   f"| {verdict(p99 <= 50)} |")
    out.append(f"| … the dialog then shown with its list, ms, p50 | {fmt(lists['lists.dialogShown.p50'] / 1000, 1)} "
               "| | | | – | |")
    out += fidelity_row(results.get("fidelity"))
    out += soak_row(results.get("soak"), results.get("soak_failed")) + [""]
    out += two_cores(pairs, results.get("two_cores", "0,1"))
    out += clip_by_clip(pairs, results.get("two_cores", "0,1"))

    out += ["## Pair by pair", "",
            "| pair | CPU kadrix | CPU mpv null | ratio | CPU mpv default | floor | RSS kadrix | RSS mpv null "
            "| window | first kadrix | first mpv null | dropped k / m | gaps kadrix p50 / max | gaps mpv p50 / max "
            "| kadrix ended by |",
            "| --- " * 15 + "|"]
    for i, p in enumerate(pairs, 1):
        a, b, c = p["kadrix"], p["mpv_null"], p["mpv_default"]
        gk = [g["gap_ms"] for g in p["gaps_kadrix"]]
        gm = [g["gap_ms"] for g in p["gaps_mpv"]]
        out.append(f"| {i} | {a['cpu_per_s']:.3f} | {b['cpu_per_s']:.3f} | {a['cpu_per_s'] / b['cpu_per_s']:.2f} "
                   f"| {c['cpu_per_s']:.3f} | {p['floor']['cpu_per_s']:.3f} | {a['maxrss_mib']:.1f} "
                   f"| {b['maxrss_mib']:.1f} | {a['window_ms']:.0f} | {a['first_ms']:.0f} | {b['first_ms']:.0f} "
                   f"| {a['dropped']} / {b['dropped']} | {fmt(percentile(gk, .5))} / {fmt(max(gk, default=None))} "
                   f"| {fmt(percentile(gm, .5))} / {fmt(max(gm, default=None))} | {a['ended']} |")
    parts = [g for p in pairs for g in p["gaps_kadrix"] if "watch_ms" in g]
    out += ["", "Where the program's gap goes, medians over its changes: last frame → mpv reports the end "
            f"{fmt(median([g['to_end_ms'] for g in parts]))} ms, → the position watch loads the next file "
            f"{fmt(median([g['watch_ms'] for g in parts]))} ms (max {fmt(max((g['watch_ms'] for g in parts), default=None))}), "
            f"→ its first frame painted {fmt(median([g['load_ms'] for g in parts]))} ms; mpv from loading the next "
            f"file to its first frame {fmt(median([g['load_ms'] for p in pairs for g in p['gaps_mpv']]))} ms.",
            "", f"New frames painted by the program in each 20 s: {', '.join(str(v) for v in k('painted'))} "
            "(25 frames a second). Idle program: "
            f"{idle['threads']} threads.", ""]
    return "\n".join(out)


def soak_row(samples, failed=None):
    if not samples:
        what = f"failed: {failed}" if failed else "not run (`bench/run --soak`)"
        return [f"| memory after 10,000 item changes of tiny clips | {what} | | | "
                f"| flat within 10 % after the first 1,000 | {'**no**' if failed else ''} |"]
    base = samples[0][1]
    worst = max(abs(rss - base) / base for _, rss, _ in samples)
    last = samples[-1]
    trail = ", ".join(f"{rss / 1024:.1f}" for _, rss, _ in samples)
    return [f"| RSS over {last[0]:,} item changes of tiny clips, MiB at each 1,000 | {trail} | | | "
            f"| flat within 10 % after the first 1,000 ({100 * worst:.1f} %, {last[2] / 60:.0f} min) "
            f"| {verdict(worst <= 0.10)} |"]


def fidelity_row(clips):
    if not clips:
        return []
    low = min(v[0] for v in clips.values())
    each = ", ".join(f"{name} {v[0]:.4f}" for name, v in clips.items())
    return [f"| SSIM at 309×229, the pictures as shipped against full decoding, min over 250 frames (one GOP) "
            f"| {low:.4f} ({each}) | | | | ≥ 0.99 on every clip | {verdict(low >= 0.99)} |"]


def two_cores(pairs, cores):
    """The 1080p60 and portrait clips with the program and mpv pinned to two CPUs."""
    out = ["## On two cores", "",
           f"The program and mpv `--ao=null` each pinned to CPUs {cores} (`taskset -c {cores}`), 20 s from the first "
           "frame; the display server is not pinned. Medians over the pairs; dropped frames added up over all runs.",
           "", "| clip | CPU kadrix | CPU mpv | ratio | dropped kadrix | dropped mpv | new frames painted, kadrix "
           "| peak RSS kadrix / mpv, MiB | goal | met |", "| --- " * 10 + "|"]
    for key, what in clips.TWO_CORE_CLIPS:
        k = [p[f"{key}_kadrix"] for p in pairs if f"{key}_kadrix" in p]
        m = [p[f"{key}_mpv"] for p in pairs if f"{key}_mpv" in p]
        if not k:
            continue
        dropped = sum(r["dropped"] for r in k)
        ratios = [a["cpu_per_s"] / b["cpu_per_s"] for a, b in zip(k, m) if b["cpu_per_s"]]
        out.append(f"| {what} | {fmt(median([r['cpu_per_s'] for r in k]), 3)} "
                   f"| {fmt(median([r['cpu_per_s'] for r in m]), 3)} | {fmt(median(ratios), 2)}× | {dropped} "
                   f"| {sum(r['dropped'] for r in m)} | {', '.join(str(r['painted']) for r in k)} "
                   f"| {fmt(median([r['maxrss_mib'] for r in k]), 1)} / {fmt(median([r['maxrss_mib'] for r in m]), 1)} "
                   f"| 0 dropped "
                   f"| {verdict(dropped == 0)} |")
    return out + [""]


def clip_ratios(pairs, cores):
    """(clip, how it ran, [(kadrix run, mpv run, floor run or None) per pair]) for every clip whose CPU is set
    against mpv --ao=null: the 720p clip, the clips that look like a camera's, and the two-core clips."""
    rows = [("720p25 H.264 (testsrc2)", "unpinned", [(p["kadrix"], p["mpv_null"], p.get("floor")) for p in pairs])]
    for key in pairs[0] if pairs else ():
        if key.startswith("real "):
            rows.append((key[5:], "unpinned",
                         [(p[key]["kadrix"], p[key]["mpv"], p[key].get("floor")) for p in pairs if key in p]))
    for key, what in clips.TWO_CORE_CLIPS:
        runs = [(p[f"{key}_kadrix"], p[f"{key}_mpv"], p.get(f"{key}_floor")) for p in pairs if f"{key}_kadrix" in p]
        if runs:
            rows.append((what, f"on CPUs {cores}", runs))
    return rows


def over_floor(runs):
    """Pair by pair: the program's CPU over the decode floor, mpv's, and the program's own CPU beyond decoding
    (program − floor) over mpv's (mpv − floor); medians."""
    have = [(k["cpu_per_s"], m["cpu_per_s"], f["cpu_per_s"]) for k, m, f in runs if f and f["cpu_per_s"]]
    own = [(k - f) / (m - f) for k, m, f in have if m > f]
    return (median([k / f for k, _, f in have]), median([m / f for _, m, f in have]), median(own),
            median([f / k for k, _, f in have]), median([f / m for _, m, f in have]))


def clip_by_clip(pairs, cores):
    """The CPU ratio against mpv --ao=null per clip, with the median over the clips."""
    rows = clip_ratios(pairs, cores)
    out = ["## Clip by clip", "",
           "Playback CPU against `mpv --ao=null` on every clip of the run, each ratio the median of its "
           "pairs' ratios (the pairs' own in brackets); dropped frames added up over all runs (the program's: "
           "mpv's counters, and in brackets frames replaced before they were painted). The decoder's threads "
           "are the program's choice for the file (0: the engine's own count, one per CPU and one more). "
           "Against the floor: each player's CPU over `ffmpeg -i clip -f null -` (the same CPUs) per media "
           "second; own ÷ mpv's is what the program adds to decoding (program − floor) over what mpv adds "
           "(mpv − floor); decoding is the floor's share of each player's CPU; GUI is the share of the "
           "program's CPU spent on its GUI thread (painting, the tick, the store, the windows).", "",
           "| clip | run | CPU kadrix | CPU mpv | ratio (pairs) | kadrix ÷ floor | mpv ÷ floor | own ÷ mpv's "
           "| decoding, kadrix / mpv | GUI thread | dropped kadrix | dropped mpv "
           "| new frames painted, kadrix | decoder threads | peak RSS kadrix / mpv, MiB | goal | met "
           "| own ≤ ½ mpv's | no more dropped than mpv |",
           "| --- " * 19 + "|"]
    medians = []
    for what, how, runs in rows:
        ratios = [k["cpu_per_s"] / m["cpu_per_s"] for k, m, _ in runs if m["cpu_per_s"]]
        ratio = median(ratios)
        medians.append(ratio)
        k_floor, m_floor, own, k_dec, m_dec = over_floor(runs)
        gui = median([k["gui_per_s"] / k["cpu_per_s"] for k, _, _ in runs if k.get("gui_per_s") is not None
                      and k["cpu_per_s"]])
        dk = sum(k["dropped"] for k, _, _ in runs)
        dm = sum(m["dropped"] for _, m, _ in runs)
        replaced = sum(k.get("replaced", 0) for k, _, _ in runs)
        threads = sorted({str(k.get("threads")) for k, _, _ in runs})
        # Where decoding is most of both players' cost, nothing but cheaper decoding can reach 0.85×.
        heavy = k_dec is not None and m_dec is not None and k_dec >= 0.85 and m_dec >= 0.85
        goal = "≤ 1.0× floor" if heavy else "≤ 0.85× mpv"
        met = (k_floor is not None and k_floor <= 1.0) if heavy else (ratio is not None and ratio <= 0.85)
        pct = lambda v: "–" if v is None else f"{100 * v:.0f} %"  # noqa: E731
        out.append(f"| {what} | {how} | {fmt(median([k['cpu_per_s'] for k, _, _ in runs]), 3)} "
                   f"| {fmt(median([m['cpu_per_s'] for _, m, _ in runs]), 3)} "
                   f"| {fmt(ratio, 2)}× ({', '.join(f'{r:.2f}' for r in ratios)}) "
                   f"| {fmt(k_floor, 2)}× | {fmt(m_floor, 2)}× | {fmt(own, 2)} | {pct(k_dec)} / {pct(m_dec)} "
                   f"| {pct(gui)} | {dk} ({replaced}) | {dm} "
                   f"| {', '.join(str(k['painted']) for k, _, _ in runs)} | {', '.join(threads)} "
                   f"| {fmt(median([k['maxrss_mib'] for k, _, _ in runs]), 1)} / "
                   f"{fmt(median([m['maxrss_mib'] for _, m, _ in runs]), 1)} "
                   f"| {goal} | {verdict(met)} | {verdict(own is not None and own <= 0.5)} "
                   f"| {verdict(dk <= dm)} |")
    out += ["", f"Median over the {len(medians)} clips of their ratios: {fmt(median(medians), 2)}×; "
            f"the highest {fmt(max((r for r in medians if r is not None), default=None), 2)}×.", ""]
    return out
