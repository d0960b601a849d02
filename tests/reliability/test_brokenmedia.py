"""A set whose playlist holds nothing playable goes round it without spinning, and plays again
as soon as one of its files becomes playable: a listed file that was missing is made while the
set runs, and the loop picks it up at its next pass."""

import os
import random
import shutil
import time

import reltools
from reltools import harness

MEASURE_SECONDS = 10.0
# "Does not spin": the goal is under 2 % of a core; this bound only catches a busy loop.
CPU_BOUND = 0.20
# The player tries broken files one after another ever more slowly, up to one in two seconds,
# so a pass over a list of them takes about two seconds a file.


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


if __name__ == "__main__":
    harness.main()
