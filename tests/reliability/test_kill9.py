"""kill -9 at random moments: while the program starts, while the set warms up and while it
plays, across the ends of items. After every kill the store opens and is whole, holds an item and
a place that are sane and at most about a tick behind what was playing, the playlist is the one
it was, and the next start resumes there and writes its first tick without delay."""

import os
import random
import re
import signal
import subprocess
import time

import reltools
from reltools import harness
from kadrixtest import twips

CLIP_SECONDS = 3.0
TICK = 0.1
FRAME = 0.04
# What a stored place may trail the picture by: one tick, a frame, and the scheduling slack of
# a loaded machine.
MAX_LAG = TICK + FRAME + 0.1
# The first tick comes 100 ms after the screen is made; a stalled store would take seconds.
FIRST_TICK_BOUND = 10.0


def as_float(text):
    return float(text) if text is not None else None


class KillNine(harness.E2ETest):
    rounds = 10
    rounds_during_ok = 12

    def test_kill_at_random_moments(self):
        s = self.session(store={"AutoPlay": "1"})
        clips = [s.clip(f"{c}.mp4", seconds=CLIP_SECONDS, colour=c, sound=False)
                 for c in ("red", "green", "blue")]
        s.write_playlist(clips)
        playlist = s.playlist_bytes()
        watch = reltools.StoreWatch(s.store_path)
        self.addCleanup(watch.close)
        rng = random.Random(20240611)
        phases = {"start-up": (0.05, 0.6), "warm-up": (0.6, 2.0), "playback": (2.6, 9.5)}
        figures = {"lag": [], "first tick": []}
        before = (None, None)

        for round_ in range(self.rounds):
            phase = ["start-up", "warm-up", "playback", "playback"][round_ % 4]
            delay = rng.uniform(*phases[phase])
            self._mark_index(watch)
            watch.start()
            started = time.monotonic()
            s.start(wait=False)
            time.sleep(delay)
            killed_at = time.monotonic()
            os.kill(s.proc.pid, signal.SIGKILL)
            s.proc.wait(10)
            watch.stop()
            what = f"round {round_} ({phase}, kill after {delay:.2f} s)"

            # The store opens and is whole, with sane values.
            self.assertEqual(watch.integrity(), "ok", what)
            index_text, pos_text = watch.read()
            self.assertEqual(s.playlist_bytes(), playlist, what)
            self.assertFalse([n for n in os.listdir(os.path.dirname(s.store_path)) if "unreadable" in n], what)
            if pos_text is None:
                # A kill before the store's first tick leaves it as fresh as it was: no place
                # yet (and no index, or only the index of that tick's first write). That is
                # only right while no earlier start has stored a place.
                self.assertIsNone(before[0], f"{what}: the stored place is gone")
                self.assertIn(index_text if index_text is None else index_text.strip(),
                              {None, "0"}, what)
                self.assertLessEqual(delay, 2.0, f"{what}: no place stored in its first {delay:.1f} s")
                continue
            self.assertIsNotNone(index_text, f"{what}: a place without an index")
            index_text = index_text.strip()
            self.assertIn(index_text, {"0", "1", "2"}, what)
            pos = as_float(pos_text)
            self.assertTrue(0.0 <= pos <= CLIP_SECONDS + FRAME, f"{what}: LastPos {pos_text}")

            # A fresh store gets its index and its place in two writes; a sample between them
            # has no place yet and says nothing.
            seen = [(t, i.strip(), as_float(p)) for t, i, p in watch.samples
                    if t < killed_at and i is not None and p is not None]
            # The first tick of this start came promptly: nothing the killed run left behind
            # holds up the store.
            if watch.commits:
                figures["first tick"].append(watch.commits[0] - started)
            elif delay > 2.0:
                self.fail(f"{what}: the program wrote nothing in its first {delay:.1f} s")

            # Nothing that was stored is lost: the place only moves on within an item.
            if seen:
                _, last_index, last_pos = seen[-1]
                if index_text == last_index:
                    self.assertGreaterEqual(pos, last_pos - 1e-9, f"{what}: went back from {last_pos}")
                else:
                    self.assertEqual(int(index_text), (int(last_index) + 1) % 3, what)
                    self.assertLess(pos, killed_at - seen[-1][0] + MAX_LAG, what)

            # While nothing plays (start-up, warm-up) the resumed place stays as it was.
            if before[0] is not None and not self._moved(seen, before):
                self.assertEqual(index_text, before[0], what)
                self.assertAlmostEqual(pos, before[1], delta=FRAME + 0.01, msg=what)

            # While it plays, the stored place trails the picture by about a tick at most. The
            # picture's place is known from the store's own record: at each write the stored
            # place is the place then, so the greatest (place - time) seen is the item's offset.
            moving = self._moving(seen, index_text)
            if len(moving) >= 5:
                offset = max(p - t for t, _, p in moving)
                lag = min(killed_at + offset, CLIP_SECONDS) - pos
                figures["lag"].append(lag)
                self.assertLessEqual(lag, MAX_LAG, f"{what}: stored {pos}, playing {killed_at + offset:.2f}")
            before = (index_text, pos)

        # And a start after the last kill writes its first tick as promptly as any other.
        self._mark_index(watch)
        watch.start()
        started = time.monotonic()
        s.start(wait=False)
        reltools.wait_for(lambda: watch.commits, FIRST_TICK_BOUND, "the first tick after the last kill")
        figures["first tick"].append(watch.commits[0] - started)
        s.kill9()
        watch.stop()

        print(f"{self.rounds} kills; lag of the stored place behind the picture: "
              f"max {max(figures['lag'], default=0):.3f} s over {len(figures['lag'])} kills in playback; "
              f"first tick after a start: max {max(figures['first tick'], default=0):.2f} s")

    def test_kill_during_the_dialogs_ok(self):
        """The playlist on disk is always the old one or the new one, whole, and nothing else is
        left in the program's folder. A long list makes the save take a while."""
        s = self.session(store={"AutoPlay": "0"})
        entries = [f"/media/clip-{i:05d}.mp4" for i in range(30000)]
        s.write_playlist(entries)
        watch = reltools.StoreWatch(s.store_path)
        self.addCleanup(watch.close)
        rng = random.Random(77)
        outcomes = {"old": 0, "new": 0}
        left_behind = set()
        for round_ in range(self.rounds_during_ok):
            old = s.playlist_bytes()
            new = reltools.playlist_bytes_of(entries[1:])
            s.start()
            dialog = reltools.open_settings(s)
            reltools.delete_first_entry(s, dialog)
            # The pointer on OK, then the click sent without waiting for it, and the kill
            # somewhere within the save that follows.
            x, y, _, _ = s.geometry(dialog)
            left, top, width, height = reltools.DIALOG_OK
            s.x("xdotool", "mousemove", "--sync", str(x + twips.to_pixels(left + width / 2)),
                str(y + twips.to_pixels(top + height / 2)))
            delay = rng.uniform(0.0, 0.08)
            click = subprocess.Popen(["xdotool", "click", "1"], env=s.env)
            time.sleep(delay)
            os.kill(s.proc.pid, signal.SIGKILL)
            s.proc.wait(10)
            click.wait(10)
            what = f"round {round_}, kill {delay:.3f} s after OK"
            now = s.playlist_bytes()
            self.assertIn(now, (old, new), what)
            outcomes["new" if now == new else "old"] += 1
            if now == new:
                entries = entries[1:]
            # A save cut short leaves its unfinished copy (QSaveFile names it playlist.hpl.XXXXXX)
            # beside the playlist; nothing else may appear.
            others = set(os.listdir(s.appdir)) - {"kadrix", "playlist.hpl"}
            self.assertTrue(all(re.fullmatch(r"playlist\.hpl\.\w{6}", n) for n in others), (what, others))
            left_behind |= others
            self.assertEqual(watch.integrity(), "ok", what)
            self.assertIn(s.store_get("AutoPlay"), ("0", "1"), what)
        print(f"{self.rounds_during_ok} kills during OK: the old playlist {outcomes['old']} times, "
              f"the new one {outcomes['new']} times, never anything else; "
              f"{len(left_behind)} unfinished copies left beside it")

    @staticmethod
    def _mark_index(watch):
        """Adds a blank to the stored index, which reads the same: a write that stores the
        same text again changes nothing in the file, but the first tick's plain "0" does."""
        db = watch._connect()
        if db is not None:
            db.execute("UPDATE settings SET value = value || ' ' WHERE application=? AND section=? "
                       "AND key='LastIndex'", (reltools.APP, reltools.SECTION))

    @staticmethod
    def _moving(seen, index):
        """The samples of the item that was playing at the kill, from when it began to move."""
        same = []
        for sample in reversed(seen):
            if sample[1] != index:
                break
            same.append(sample)
        same.reverse()
        # Only the samples from the first change on: before it the set was warming up or the
        # item loading, and the place then says nothing of when it began to play.
        for k in range(1, len(same)):
            if same[k][2] != same[k - 1][2]:
                return same[k:] if same[k][2] > same[k - 1][2] else []
        return []

    @staticmethod
    def _moved(seen, before):
        return any(i != before[0] or abs(p - before[1]) > FRAME + 0.01 for _, i, p in seen)


if __name__ == "__main__":
    harness.main()
