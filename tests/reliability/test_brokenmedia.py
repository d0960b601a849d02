"""A set whose playlist holds nothing playable goes round it without spinning, and plays again
as soon as one of its files becomes playable: a listed file that was missing is made while the
set runs, and the loop picks it up at its next pass. Hostile media does not stop the set: an
item that makes the media engine abort or crash is passed over at the next start (while a
kill -9 or Exit resumes as before), an item that does not load in a few seconds is passed over,
and an entry swapped for a FIFO between the program's check and the engine's open plays what
was checked."""

import ctypes
import os
import random
import shutil
import signal
import threading
import time

import reltools
from reltools import harness

MEASURE_SECONDS = 10.0
# "Does not spin": the goal is under 2 % of a core; this bound only catches a busy loop.
CPU_BOUND = 0.20
# The player tries broken files one after another ever more slowly, up to one in two seconds,
# so a pass over a list of them takes about two seconds a file.


# Preloaded into the program, it makes the media engine abort, crash or stall on a file whose
# name holds engine-abort, engine-segv or engine-slow (tests/tools/enginefault.cpp).
ENGINE_FAULT = os.environ.get("KADRIX_ENGINEFAULT", "")
IN_OPEN = 0x20


class SwapOnOpen:
    """Renames `replacement` over `path` the moment anybody first opens `path`: an inotify watch
    on the file, read on a thread of its own, so the swap lands within microseconds of the open,
    long before the media engine, a thread hop later, would open the path itself."""

    def __init__(self, path, replacement):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, os.fsencode(path), IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.path, self.replacement = path, replacement
        self.swapped = None
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        try:
            os.read(self.fd, 4096)
        except OSError:
            return
        os.rename(self.replacement, self.path)
        self.swapped = time.monotonic()

    def close(self):
        os.close(self.fd)


class BrokenMedia(harness.E2ETest):

    def broken_files(self, s):
        rng = random.Random(7)

        def write(name, data):
            path = os.path.join(s.media, name)
            with open(path, "wb") as f:
                f.write(data)
            return path

        clip = s.clip("source.mp4", seconds=2, colour="red", sound=False)
        with open(clip, "rb") as f:
            whole = f.read()
        return [
            write("empty.mp4", b""),
            write("five.mp4", b"\0\0\0\x18f"),
            write("noise.mp4", bytes(rng.randrange(256) for _ in range(65536))),
            write("header.mp4", whole[:whole.index(b"mdat") + 4] if b"mdat" in whole else whole[:2000]),
            write("cut.mp4", whole[:len(whole) // 10]),
        ]

    def cpu_share(self, s, seconds):
        pid = s.proc.pid
        before, started = reltools.cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        return (reltools.cpu_seconds(pid) - before) / (time.monotonic() - started)

    def test_nothing_playable_costs_little_and_a_new_file_plays(self):
        figures = {}
        for kind in ("files the player rejects", "paths that name no file"):
            with self.subTest(kind):
                s = self.session(store={"AutoPlay": "1"})
                if kind == "files the player rejects":
                    entries = self.broken_files(s)
                else:
                    entries = [os.path.join(s.media, f"gone{i}.mp4") for i in range(5)]
                missing = os.path.join(s.media, "later.mp4")
                entries.append(missing)
                s.write_playlist(entries)
                watch = reltools.StoreWatch(s.store_path)
                self.addCleanup(watch.close)
                s.start()
                time.sleep(2.5)  # past the warm-up
                share = self.cpu_share(s, MEASURE_SECONDS)
                figures[kind] = share
                self.assertLess(share, CPU_BOUND, f"{kind}: {share:.1%} of a core")

                # The loop keeps going round meanwhile.
                watch.start()
                reltools.wait_for(lambda: {i for _, i, _ in watch.samples} >= {"0", str(len(entries) - 1)},
                                  25, "a full pass over the list")

                # A file appears at a listed path, whole at once as a copy lands.
                made = s.clip("made.mp4", seconds=3, colour="blue", sound=False)
                shutil.copy(made, missing + ".part")
                os.rename(missing + ".part", missing)
                appeared = time.monotonic()
                last = str(len(entries) - 1)
                reltools.wait_for(lambda: [i for t, i, _ in watch.samples if t > appeared][-1:] == [last]
                                  and watch.samples[-1][2] not in (None, "0"),
                                  25, "the new file to play")
                picked_up = time.monotonic() - appeared
                time.sleep(1.0)
                r, g, b = s.player_area_colour()
                self.assertTrue(b > 150 and r < 80 and g < 80, f"player area {(r, g, b)}")
                self.assertEqual(watch.samples[-1][1], last, "the new file was left before its end")
                watch.stop()
                print(f"{kind}: {share:.2%} of a core over {MEASURE_SECONDS:.0f} s; "
                      f"the new file played {picked_up:.2f} s after it appeared")
                s.close()


    def faulty_session(self, **kwargs):
        self.assertTrue(os.path.exists(ENGINE_FAULT), "the engine fault library (KADRIX_ENGINEFAULT)")
        s = self.session(**kwargs)
        s.env["LD_PRELOAD"] = ENGINE_FAULT
        return s

    def shows(self, s, colour):
        r, g, b = s.player_area_colour()
        want = {"green": g > 150 and r < 80 and b < 80, "blue": b > 150 and r < 80 and g < 80,
                "red": r > 150 and g < 80 and b < 80}
        return want[colour]

    def test_an_item_that_ends_the_program_is_passed_over_and_a_kill_or_exit_is_not(self):
        # (how the first run ends, the item it starts on): the abort comes as the loop moves on
        # into the item, before its index can be stored; the crash at once on the stored item.
        for how, start_index in (("abort", 0), ("segmentation fault", 1), ("kill -9", 1), ("Exit", 1)):
            with self.subTest(how):
                s = self.faulty_session(store={"AutoPlay": "1", "LastIndex": str(start_index), "LastPos": "0"})
                word = {"abort": "engine-abort", "segmentation fault": "engine-segv"}.get(how, "plain")
                s.write_playlist([s.clip("red.mp4", seconds=1, colour="red", sound=False),
                                  s.clip(f"{word}-green.mp4", seconds=4, colour="0x00ff00", sound=False),
                                  s.clip("blue.mp4", seconds=4, colour="blue", sound=False)])
                s.start(wait=False)
                if how in ("abort", "segmentation fault"):
                    code = s.wait_exit(timeout=20)
                    self.assertEqual(code, -(signal.SIGABRT if how == "abort" else signal.SIGSEGV), s.output())
                    expected_index, expected_colour = "2", "blue"
                else:
                    s.screen = s.window("螢幕")
                    reltools.wait_for(lambda: s.store_get("LastIndex") == "1"
                                      and float(s.store_get("LastPos") or 0) > 1.0, 20, "the item to play")
                    if how == "kill -9":
                        s.kill9()
                    else:
                        s.activate(s.window("Velmora"))  # the menu strip
                        s.key("alt+p")
                        time.sleep(0.3)
                        s.key("x")
                        self.assertEqual(s.wait_exit(timeout=5), 0, s.output())
                    expected_index, expected_colour = "1", "green"
                left = (s.store_get("LastIndex"), float(s.store_get("LastPos")))

                # Played on from where the next start took it up: past the place left, or the
                # start of the item after the one passed over.
                played_past = left[1] + 0.5 if expected_index == "1" else 0.5
                s.start(wait=False)
                s.screen = s.window("螢幕")
                reltools.wait_for(lambda: s.store_get("LastIndex") == expected_index
                                  and float(s.store_get("LastPos") or 0) > played_past, 20, "the set to play again")
                time.sleep(0.3)
                self.assertIsNone(s.proc.poll(), s.output())
                self.assertTrue(self.shows(s, expected_colour), f"player area {s.player_area_colour()}")
                if expected_index == "2":
                    self.assertIn("ended abnormally", s.output())
                else:
                    self.assertNotIn("ended abnormally", s.output())
                print(f"{how}: left at {left}, the next start played item {expected_index}")
                s.close()

    def test_an_item_that_does_not_load_in_time_is_passed_over(self):
        s = self.faulty_session(store={"AutoPlay": "1"})
        slow = os.path.join(s.media, "engine-slow.mp4")
        harness.ffmpeg("-f", "lavfi", "-i", "testsrc=s=320x240:r=25:d=3", "-c:v", "libx264", "-preset",
                       "veryfast", "-pix_fmt", "yuv420p", slow)
        s.write_playlist([slow, s.clip("blue.mp4", seconds=3, colour="blue", sound=False)])
        watch = reltools.StoreWatch(s.store_path)
        self.addCleanup(watch.close)
        watch.start()
        s.start()
        reltools.wait_for(lambda: any(i == "1" for _, i, _ in watch.samples), 30, "the next item")
        first = next(t for t, i, _ in watch.samples if i == "0")
        moved = next(t for t, i, _ in watch.samples if i == "1")
        held = moved - first
        reltools.wait_for(lambda: self.shows(s, "blue"), 10, "the next item's picture")
        playing = next(t for t, i, p in watch.samples if i == "1" and p not in (None, "0"))
        watch.stop()
        print(f"an item that does not load held the loop {held:.2f} s; the next item played "
              f"{playing - first:.2f} s after the stalled one was set")
        # The player waits 5 s for a file to load; a stalled one is otherwise never given up.
        self.assertLess(held, 8.0)

    def test_an_entry_swapped_after_its_check_plays_what_was_checked(self):
        s = self.session(store={"AutoPlay": "1"})
        entry = s.clip("entry.mp4", seconds=2, colour="0x00ff00", sound=False)
        after = s.clip("after.mp4", seconds=2, colour="blue", sound=False)
        fifo = os.path.join(s.media, "pipe.mp4")
        os.mkfifo(fifo)
        link = os.path.join(s.media, "link.mp4")
        os.symlink(fifo, link)
        s.write_playlist([entry, after])
        swap = SwapOnOpen(entry, link)
        self.addCleanup(swap.close)
        watch = reltools.StoreWatch(s.store_path)
        self.addCleanup(watch.close)
        watch.start()
        s.start()
        reltools.wait_for(lambda: swap.swapped, 10, "the swap")
        self.assertTrue(os.path.islink(entry))
        # What was checked plays, and the loop goes on: the next item, then round again, where
        # the entry, a FIFO now, is passed over.
        reltools.wait_for(lambda: self.shows(s, "green"), 10, "the checked file's picture")
        reltools.wait_for(lambda: [i for _, i, _ in watch.samples].count("1") >= 1, 15, "the next item")
        reltools.wait_for(lambda: self.shows(s, "blue"), 5, "the next item's picture")
        indexes = lambda: [i for k, (_, i, _) in enumerate(watch.samples) if k == 0 or watch.samples[k - 1][1] != i]
        reltools.wait_for(lambda: indexes()[-3:] == ["1", "0", "1"], 20, "a second round")
        watch.stop()
        self.assertIsNone(s.proc.poll(), s.output())


if __name__ == "__main__":
    harness.main()
