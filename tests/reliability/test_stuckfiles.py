"""Nothing a file does holds the set: an entry whose reads block for ever from the first byte or
after its first MiB (a network share that stopped answering), one whose reads crawl, a real FUSE
file that never answers, and damaged media on which the engine's position stands still. With
each the GUI goes on answering (it puts a satellite moved away back in place), the loop moves
past the item to the next one, which plays, the stored place stays within the item, Exit ends
the program within a second, and a later start with the entry still in the list reaches its
windows and moves on again."""

import os
import random
import signal
import subprocess
import tempfile
import time

import reltools
from reltools import harness
from kadrixtest import colours, menu

# Preloaded into the program, it makes reads of a file whose name holds hang-at-once,
# hang-after-1m or crawl block or crawl (tests/tools/enginefault.cpp).
ENGINE_FAULT = os.environ.get("KADRIX_ENGINEFAULT", "")
# Plays a file and says whether it stalls (tests/tools/stallprobe.cpp).
STALL_PROBE = os.environ.get("KADRIX_STALLPROBE", "")
HANGFS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hangfs.py")
# Generous bounds for a loaded machine: they catch a set that is held, not a slow one. The
# figures themselves are printed.
ANSWER_BOUND = 1.0
MOVE_BOUND = 25
EXIT_BOUND = 3.0


class StuckFiles(harness.E2ETest):

    def media(self, s, name, seconds=6):
        """A clip that plays for some seconds from well under a MiB and goes on past it: noise
        keeps the encoder from squeezing it, and its index comes first, so nothing past the
        first MiB is needed to start."""
        path = os.path.join(s.media, name)
        harness.ffmpeg("-f", "lavfi", "-i", f"testsrc=s=320x240:r=25:d={seconds},noise=alls=40:allf=t",
                       "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "3M", "-pix_fmt", "yuv420p",
                       "-movflags", "+faststart", path)
        return path

    def fuse_file(self, s):
        """The clip served from a FUSE mount whose reads never return; None where FUSE cannot
        be mounted here."""
        content = self.media(s, "content.mp4")
        # Outside the session's folder, which its end removes.
        share = tempfile.mkdtemp(prefix="kadrix-share-")
        server = subprocess.Popen(["/usr/bin/python3", HANGFS, share, "stuck.mp4", content],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

        def unmount():
            # Nothing may look into the mount before its server is gone: all its workers may be
            # held in reads by then.
            if server.poll() is not None:
                return
            # A program with a thread in a read the server has taken cannot end before the server
            # is gone, which aborts the read; the session's own cleanup then finds it ended.
            if s.proc and s.proc.poll() is None:
                os.kill(s.proc.pid, signal.SIGKILL)
            server.kill()
            server.wait(timeout=10)
            subprocess.run(["umount", "-l", share], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.rmdir(share)
        self.addCleanup(unmount)
        self.unmount = unmount
        line = server.stdout.readline().strip()
        if line != "ready":
            return None
        return os.path.join(share, "stuck.mp4")

    def damaged(self, s):
        """HEVC damaged with fixed seeds, of which the first that leaves the engine's position
        standing before its end; None where none does with this machine's encoder and engine."""
        clean = os.path.join(s.media, "clean.mp4")
        harness.ffmpeg("-f", "lavfi", "-i", "testsrc=s=320x240:r=25:d=3", "-c:v", "libx265", "-preset",
                       "ultrafast", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p", clean)
        with open(clean, "rb") as f:
            whole = f.read()
        # Seeds that stall libmpv 0.35 with x265 3.5 first, then others.
        for seed in [3, 16, 31] + [i for i in range(40) if i not in (3, 16, 31)]:
            rng = random.Random(f"hevc.mp4-{seed}")
            data = bytearray(whole)
            for _ in range(rng.randint(1, 16)):
                data[rng.randrange(len(data))] = rng.randrange(256)
            path = os.path.join(s.media, f"damaged-{seed}.mp4")
            with open(path, "wb") as f:
                f.write(data)
            verdict = subprocess.run([STALL_PROBE, path], stdout=subprocess.PIPE, text=True,
                                     timeout=60).stdout.split()
            if verdict[-1:] == ["stalls"]:
                return path
            os.remove(path)
        return None

    def entry(self, s, kind):
        if kind == "fuse":
            return self.fuse_file(s)
        if kind == "damaged":
            return self.damaged(s)
        return self.media(s, f"{kind}.mp4")

    def answer_time(self, s):
        """Seconds until the GUI puts back a panel moved away from under the main window: the
        docking timer's 100 ms and what the GUI thread makes it wait. None when it does not in
        a few seconds."""
        docked = s.geometry(s.panel)[:2]
        moved = time.monotonic()
        s.x("xdotool", "windowmove", s.panel, "0", "0")
        try:
            s.wait_for(lambda: s.geometry(s.panel)[:2] == docked, ANSWER_BOUND + 4, "", interval=0.005)
        except AssertionError:
            return None
        return time.monotonic() - moved

    def run_until_past(self, s, watch):
        """Pings the GUI until the loop has moved on to the next item and it plays; returns the
        slowest answer and the seconds from the windows to the move."""
        shown = time.monotonic()
        slowest = 0.0
        deadline = shown + MOVE_BOUND
        while time.monotonic() < deadline:
            answer = self.answer_time(s)
            self.assertIsNotNone(answer, f"the GUI did not answer\n{s.output()}")
            slowest = max(slowest, answer)
            if any(i == "1" and p not in (None, "0") for _, i, p in watch.samples):
                moved = next(t for t, i, _ in watch.samples if i == "1")
                return slowest, moved - shown
            time.sleep(0.1)
        self.fail(f"the loop did not move past the item in {MOVE_BOUND} s; seen {watch.samples[-5:]}")

    def exit_time(self, s):
        took = reltools.exit_time(s)
        self.assertIn(s.proc.poll(), (None, 0), s.output())
        return took

    def test_a_file_that_stops_answering_never_holds_the_set(self):
        self.assertTrue(os.path.exists(ENGINE_FAULT), "the engine fault library (KADRIX_ENGINEFAULT)")
        self.assertTrue(os.path.exists(STALL_PROBE), "the stall probe (KADRIX_STALLPROBE)")
        figures = []
        # A resume past the first MiB seeks into what never comes: the seek never ends.
        for name, kind, resume in (("blocks at once", "hang-at-once", "0"),
                                   ("blocks after 1 MiB", "hang-after-1m", "0"),
                                   ("blocks after 1 MiB, resumed past it", "hang-after-1m", "4.5"),
                                   ("crawls at 10 KiB/s", "crawl", "0"),
                                   ("damaged media that stall", "damaged", "0"),
                                   ("FUSE file that never answers", "fuse", "0")):
            with self.subTest(name):
                s = self.session(store={"AutoPlay": "1", "LastPos": resume})
                s.env["LD_PRELOAD"] = ENGINE_FAULT
                stuck = self.entry(s, kind)
                if stuck is None:
                    print(f"{name}: skipped, " + ("FUSE cannot be mounted here" if kind == "fuse"
                                                  else "no damaged file stalls this engine"))
                    continue
                s.write_playlist([stuck, s.clip("blue.mp4", seconds=3, colour="blue", sound=False)])
                row = [name]
                for run in ("first start", "later start"):
                    watch = reltools.StoreWatch(s.store_path)
                    self.addCleanup(watch.close)
                    watch.start()
                    s.start()
                    slowest, moved = self.run_until_past(s, watch)
                    self.assertLess(slowest, ANSWER_BOUND, f"{run}: the GUI took {slowest:.2f} s to answer")
                    s.wait_for(lambda: colours.name(s.player_area_colour()) == "blue", 10,
                               "the next item's picture")
                    positions = [float(p) for _, _, p in watch.samples if p is not None]
                    self.assertTrue(all(0 <= p <= 6.0 for p in positions), positions)
                    took = self.exit_time(s)
                    self.assertLess(took, EXIT_BOUND, f"{run}: Exit took {took:.2f} s")
                    watch.close()
                    row.append(f"{run}: GUI answered within {slowest * 1000:.0f} ms, moved past "
                               f"in {moved:.1f} s, Exit in {took * 1000:.0f} ms")
                    # The entry is still in the list, and the next start begins on it.
                    s.store_set("LastIndex", "0")
                    s.store_set("LastPos", resume)
                figures.append("; ".join(row))
                if kind == "fuse":
                    self.unmount()
                s.close()
        print("\n".join(figures))

    def test_exit_while_the_engine_is_held(self):
        """Exit while the engine's reading thread is held, before the set has given it up."""
        self.assertTrue(os.path.exists(ENGINE_FAULT), "the engine fault library (KADRIX_ENGINEFAULT)")
        s = self.session(store={"AutoPlay": "1"})
        s.env["LD_PRELOAD"] = ENGINE_FAULT
        s.write_playlist([self.media(s, "hang-after-1m.mp4")])
        watch = reltools.StoreWatch(s.store_path)
        self.addCleanup(watch.close)
        watch.start()
        s.start()

        def standing():
            # Played a while, and the position has not moved for a second since.
            last = watch.samples[-1] if watch.samples else None
            return last and float(last[2] or 0) > 0.5 and time.monotonic() - last[0] > 1.0
        s.wait_for(standing, 20, "the position to stand still")
        took = self.exit_time(s)
        print(f"Exit with the engine held: {took * 1000:.0f} ms")
        self.assertLess(took, EXIT_BOUND)


if __name__ == "__main__":
    harness.main()
