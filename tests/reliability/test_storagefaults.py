"""The real program on storage that fails: a settings store on a full disk or in a read-only
folder, locked by another program, a FIFO before the start, deleted, or replaced by a folder
while the set runs, a
read-only program folder, and a playlist that is read-only, a folder, a link, a FIFO or a device. The set keeps playing, the playlist stays byte for byte as it was, the store keeps
what it holds and is read all the same, its writes fail without stopping anything, and they
succeed again once the fault is gone. Permission cases run as an ordinary user (root ignores
file rights); the full disk is a small tmpfs, which needs root."""

import glob
import os
import shutil
import sqlite3
import stat
import sys
import time

import reltools
from reltools import harness
from kadrixtest import colours, menu
# The panel's power switch, in twips on the panel; the dialog's auto-play box, on the dialog.
from kadrixtest.twips import DIALOG_AUTOPLAY, PANEL_SWITCH_OFF as IG_S_OFF, PANEL_SWITCH_ON as IG_S_ON

NOBODY = 65534
CLIP_SECONDS = 3.0


def colour_of(rgb):
    name = colours.name(rgb)
    return str(rgb) if name == "other" else name


class StorageFaults(harness.E2ETest):

    def colours_seen(self, s, seconds):
        seen = set()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            seen.add(colour_of(s.player_area_colour()))
            time.sleep(0.3)
        return seen

    def stored(self, s):
        index, pos = s.store_get("LastIndex"), s.store_get("LastPos")
        return index, float(pos) if pos else None

    def assert_store_tracks_playback(self, s, within):
        """LastPos moves on again, as the watch writes it at every tick."""
        first = s.store_get("LastPos")
        reltools.wait_for(lambda: s.store_get("LastPos") not in (first, None), within,
                          "the store to take writes again")

    def test_full_disk_under_the_store(self):
        s = self.session()
        red = s.clip("red.mp4", seconds=CLIP_SECONDS, colour="red", sound=False)
        blue = s.clip("blue.mp4", seconds=CLIP_SECONDS, colour="blue", sound=False)
        s.write_playlist([red, blue])
        playlist = s.playlist_bytes()
        with reltools.tmpfs(s.config, "384k"):
            s.store_set("AutoPlay", "1")
            s.store_set("LastIndex", "1")
            s.store_set("LastPos", "1.5")

            # Full before the start: the store is read (the set resumes at the second item and
            # switches itself on) though nothing can be written.
            filler = reltools.fill(s.config)
            s.start()
            time.sleep(1.0)
            self.assertEqual(self.stored(s), ("1", 1.5))
            self.assertIn("blue", self.colours_seen(s, 3.0))
            self.assertIn("red", self.colours_seen(s, CLIP_SECONDS + 1))
            self.assertIsNone(s.proc.poll())
            self.assertEqual(self.stored(s), ("1", 1.5))
            self.assertEqual(s.output().count("settings store"), 1, s.output()[-1500:])

            # Room again: the next writes go through, without a restart.
            os.remove(filler)
            self.assert_store_tracks_playback(s, 3.0)

            # Full while it runs: it plays on, and what the store holds stays readable and sane.
            filler = reltools.fill(s.config)
            seen = self.colours_seen(s, 2 * CLIP_SECONDS + 1)
            self.assertTrue({"red", "blue"} <= seen, seen)
            index, pos = self.stored(s)
            self.assertIn(index, ("0", "1"))
            self.assertTrue(0 <= pos <= CLIP_SECONDS)
            os.remove(filler)
            self.assert_store_tracks_playback(s, 3.0)
            self.assertIsNone(s.proc.poll())
            s.kill9()
        self.assertEqual(s.playlist_bytes(), playlist)

    def frames_a_second(self, s, seconds=2.0):
        """New frames the player painted a second, from its debug lines."""
        before = s.output().count("frame painted")
        time.sleep(seconds)
        return (s.output().count("frame painted") - before) / seconds

    def off_click_seconds(self, s):
        """From the click on the switch's off half to a black screen; switched on again after."""
        clicked = time.monotonic()
        s.click_centre_twips(s.panel, *IG_S_OFF)
        reltools.wait_for(lambda: colour_of(s.player_area_colour()) == "black", 5, "the screen to go dark")
        took = time.monotonic() - clicked
        s.click_centre_twips(s.panel, *IG_S_ON)
        reltools.wait_for(lambda: colour_of(s.player_area_colour()) in ("red", "blue"), 6, "the picture")
        return took

    def test_store_locked_by_another_program(self):
        """Another program holds the store's write lock (BEGIN EXCLUSIVE, as an sqlite3 shell or
        a backup would) before the start, while the set plays, or while the settings dialog's OK
        saves: the set starts where it was, the loop goes on, and once the lock is gone the
        position and the dialog's auto-play go into the store."""
        figures = {}
        for when in ("free", "before start", "during play", "during OK"):
            with self.subTest(when):
                s = self.session()
                s.env["QT_LOGGING_RULES"] = "kadrix.player.debug=true"
                red = s.clip("red.mp4", seconds=2, colour="red", sound=False)
                blue = s.clip("blue.mp4", seconds=2, colour="blue", sound=False)
                s.write_playlist([red, blue])
                for key, value in (("AutoPlay", "0" if when == "during OK" else "1"), ("LastIndex", "1")):
                    s.store_set(key, value)
                sqlite3.connect(s.store_path).execute("PRAGMA journal_mode=WAL").fetchall()
                holder = sqlite3.connect(s.store_path, isolation_level=None, timeout=5)
                if when == "before start":
                    holder.execute("BEGIN EXCLUSIVE")
                s.start()
                if when == "during OK":
                    holder.execute("BEGIN EXCLUSIVE")
                    dialog = reltools.open_settings(s)
                    s.click_twips(dialog, DIALOG_AUTOPLAY[0] + 90, DIALOG_AUTOPLAY[1] + 120)
                    before = set(s.client_windows())
                    s.click_centre_twips(dialog, *reltools.DIALOG_OK)
                    s.wait_for(lambda: s.find_window(reltools.DIALOG_TITLE) is None, 5, "the dialog to close")
                    self.assertFalse(set(s.client_windows()) - before, "a message after OK")
                    self.assertEqual(s.store_get("AutoPlay"), "0")
                    holder.execute("ROLLBACK")
                    reltools.wait_for(lambda: s.store_get("AutoPlay") == "1", 3, "the auto-play flag to be stored")
                    self.assertIsNone(s.proc.poll())
                    continue
                # Resumed at the stored item, switched on as stored, and the loop goes on.
                reltools.wait_for(lambda: colour_of(s.player_area_colour()) == "blue", 6, "the stored item")
                if when == "during play":
                    holder.execute("BEGIN EXCLUSIVE")
                self.assertTrue({"red", "blue"} <= self.colours_seen(s, 5.0))
                figures[when] = (self.frames_a_second(s), self.off_click_seconds(s))
                if when == "before start":
                    self.assertEqual(s.store_get("LastIndex"), "1")  # nothing could be written
                if when != "free":
                    holder.execute("ROLLBACK")
                self.assert_store_tracks_playback(s, 3.0)
                self.assertIsNone(s.proc.poll())
                self.assertNotIn("settings store", s.output())
                holder.close()
        for when, (rate, off) in figures.items():
            print(f"store {when}: {rate:.1f} new frames a second, off click {off * 1000:.0f} ms", file=sys.stderr)

    def test_store_deleted_or_replaced_while_playing(self):
        """The store's files removed while the set plays, or a folder put in their place: the
        next write makes the store again at its path with what the lost one held, saying so
        once; a folder is told once and the set plays on without a store until it is gone."""
        for fault in ("deleted", "folder"):
            with self.subTest(fault):
                s = self.session()
                red = s.clip("red.mp4", seconds=2, colour="red", sound=False)
                blue = s.clip("blue.mp4", seconds=2, colour="blue", sound=False)
                s.write_playlist([red, blue])
                s.store_set("AutoPlay", "1")
                s.start()
                self.assert_store_tracks_playback(s, 6.0)
                for suffix in ("", "-wal", "-shm"):
                    os.remove(s.store_path + suffix)
                if fault == "folder":
                    os.mkdir(s.store_path)
                    reltools.wait_for(lambda: "is a folder" in s.output(), 3, "the message about the folder")
                    self.assertTrue({"red", "blue"} <= self.colours_seen(s, 5.0))
                    os.rmdir(s.store_path)
                reltools.wait_for(lambda: s.store_get("AutoPlay") == "1", 4, "the store to be made again")
                self.assert_store_tracks_playback(s, 3.0)
                self.assertTrue({"red", "blue"} <= self.colours_seen(s, 5.0))
                self.assertEqual(s.output().count("settings store"), 1, s.output()[-1500:])
                self.assertIsNone(s.proc.poll())

    def test_fifo_in_place_of_the_store(self):
        """A FIFO at the store's path before the start, which an open for reading waits on for a
        writer: it is moved aside with one warning, the windows come, the set plays and stores its
        place, Exit is quick and a later start resumes from the store made anew."""
        s = self.session()
        red = s.clip("red.mp4", seconds=30, colour="red", sound=False)
        s.write_playlist([red])
        os.makedirs(os.path.dirname(s.store_path))
        os.mkfifo(s.store_path)
        started = time.monotonic()
        s.start()  # finds the windows, so the start-up ended
        print(f"FIFO store: windows after {time.monotonic() - started:.1f} s", file=sys.stderr)
        reltools.wait_for(lambda: stat.S_ISREG(os.lstat(s.store_path).st_mode), 3, "a store made anew")
        self.assertEqual(len(glob.glob(s.store_path + ".unreadable-*")), 1)
        s.click_centre_twips(s.panel, *IG_S_ON)
        s.wait_for(lambda: colour_of(s.player_area_colour()) == "red", 6, "the picture")
        self.assert_store_tracks_playback(s, 3.0)
        self.assertEqual(s.output().count("settings store"), 1, s.output()[-1500:])

        menu.exit_program(s)
        chosen = time.monotonic()
        self.assertEqual(s.wait_exit(5), 0, s.output()[-1500:])
        took = time.monotonic() - chosen
        print(f"FIFO store: Exit in {took * 1000:.0f} ms", file=sys.stderr)
        self.assertLess(took, 3.0)
        stored = float(s.store_get("LastPos"))
        self.assertGreater(stored, 0.5)
        s.start()
        self.assertEqual(s.output().count("settings store"), 0, s.output()[-1500:])
        self.assertAlmostEqual(float(s.store_get("LastPos")), stored, delta=0.2)

    def test_read_only_store(self):
        for what in ("folder", "file"):
            with self.subTest(what):
                s = self.session(user=NOBODY)
                blue = s.clip("blue.mp4", seconds=30, colour="blue", sound=False)
                s.write_playlist(["/missing.mp4", blue])
                for key, value in (("AutoPlay", "1"), ("LastIndex", "1"), ("LastPos", "1.5")):
                    s.store_set(key, value)
                target = os.path.dirname(s.store_path) if what == "folder" else s.store_path
                mode = os.stat(target).st_mode
                os.chmod(target, stat.S_IMODE(mode) & ~0o222)

                s.start()
                time.sleep(3.0)
                # Resumed and switched on as stored, though nothing can be written.
                self.assertEqual(colour_of(s.player_area_colour()), "blue")
                self.assertEqual(self.stored(s), ("1", 1.5))
                self.assertEqual(s.output().count("settings store"), 1, s.output()[-1500:])

                os.chmod(target, stat.S_IMODE(mode))
                self.assert_store_tracks_playback(s, 3.0)
                s.close()

    def test_read_only_program_folder(self):
        """A program folder the user may not write: a playlist beside the program is read and
        played, and a save that cannot go there says so and changes nothing; with none beside
        it, the user's data folder holds the playlist."""
        for beside_file in (True, False):
            with self.subTest("a playlist beside the program" if beside_file else "none beside it"):
                s = self.session(user=NOBODY, app_writable=False)
                red = s.clip("red.mp4", seconds=2, colour="red", sound=False)
                blue = s.clip("blue.mp4", seconds=30, colour="blue", sound=False)
                beside = os.path.join(s.appdir, "playlist.hpl")
                if beside_file:
                    with open(beside, "wb") as f:
                        f.write(reltools.playlist_bytes_of([red, blue]))
                    os.chmod(beside, 0o644)
                else:
                    s.write_playlist([red, blue])
                os.chmod(s.appdir, 0o555)
                before = sorted(os.listdir(s.appdir))
                s.store_set("AutoPlay", "1")
                s.start()
                self.assertTrue({"red", "blue"} <= self.colours_seen(s, 5.0))

                dialog, box = self.ok_in_dialog(s)
                if beside_file:
                    self.assertIsNotNone(box, "no message about the failed save")
                    self.assertEqual(reltools.read_bytes(beside), reltools.playlist_bytes_of([red, blue]))
                    self.assertFalse(os.path.exists(s.playlist_path))
                else:
                    self.assertIsNone(box)
                    self.assertEqual(s.playlist_bytes(), reltools.playlist_bytes_of([blue]))
                self.close_dialog(s, dialog, box)
                self.assertIsNone(s.proc.poll())
                s.kill9()
                self.assertEqual(sorted(os.listdir(s.appdir)), before)

    def test_playlist_that_is_no_plain_file(self):
        s = self.session(user=NOBODY)
        red = s.clip("red.mp4", seconds=30, colour="red", sound=False)
        s.store_set("AutoPlay", "1")
        path = s.playlist_path
        elsewhere = os.path.join(s.media, "list.hpl")

        def make(kind):
            if os.path.isdir(path) and not os.path.islink(path):
                os.rmdir(path)
            elif os.path.lexists(path):
                os.remove(path)
            if kind == "read-only":
                s.write_playlist([red])
                os.chmod(path, 0o444)
            elif kind == "folder":
                os.mkdir(path)
            elif kind == "link":
                s.write_playlist([red])
                os.rename(path, elsewhere)
                os.symlink(elsewhere, path)
            elif kind == "FIFO":
                os.mkfifo(path)
            elif kind == "link to /dev/zero":
                os.symlink("/dev/zero", path)

        def state():
            st = os.lstat(path)
            content = reltools.read_bytes(path) if stat.S_ISREG(st.st_mode) else None
            target = os.readlink(path) if stat.S_ISLNK(st.st_mode) else None
            listing = sorted(os.listdir(path)) if stat.S_ISDIR(st.st_mode) else None
            kept = reltools.read_bytes(elsewhere) if target else None
            return stat.S_IFMT(st.st_mode), stat.S_IMODE(st.st_mode), content, target, listing, kept

        # A playlist that cannot be read is an empty list: the set, on by auto-play, says so.
        for kind, shows in (("read-only", "red"), ("link", "red"), ("folder", "no signal"),
                            ("FIFO", "no signal"), ("link to /dev/zero", "no signal")):
            with self.subTest(kind):
                make(kind)
                before = state()
                s.start()  # finds the windows, so the start-up ended
                time.sleep(2.5)
                self.assertEqual(colour_of(s.player_area_colour()), shows)
                self.assertIsNone(s.proc.poll())
                self.assertLess(reltools.rss_kib(s.proc.pid), 400 * 1024)
                s.kill9()
                self.assertEqual(state(), before)

    def ok_in_dialog(self, s):
        """Deletes the first entry in the settings dialog and presses OK; returns the dialog and
        the message box it then shows, if any."""
        dialog = reltools.open_settings(s)
        reltools.delete_first_entry(s, dialog)
        before = set(s.client_windows())
        s.click_centre_twips(dialog, *reltools.DIALOG_OK)
        time.sleep(1.0)
        boxes = [w for w in set(s.client_windows()) - before if s.caption(w) == reltools.DIALOG_TITLE]
        return dialog, boxes[0] if boxes else None

    def close_dialog(self, s, dialog, box):
        if box:
            s.activate(box)
            s.key("Return")
            s.wait_for(lambda: box not in s.client_windows(), 5, "the message to close")
        if dialog in s.client_windows():
            s.activate(dialog)
            s.key("Escape")
        s.wait_for(lambda: s.find_window(reltools.DIALOG_TITLE) is None, 5, "the dialog to close")

    def test_ok_on_a_full_disk(self):
        s = self.session()
        red = s.clip("red.mp4", seconds=30, colour="red", sound=False)
        # Room for the program and a little more, however large this build's program is.
        room = os.path.getsize(s.binary) // 2**20 + 8
        with reltools.tmpfs(s.appdir, f"{room}m"):
            shutil.copy2(s.binary, s.exe)
            s.write_playlist(["/missing.mp4", red])
            before = s.playlist_bytes()
            filler = reltools.fill(s.appdir)
            s.start()
            dialog, box = self.ok_in_dialog(s)
            self.assertIsNotNone(box, "no message about the failed save")
            self.assertEqual(s.playlist_bytes(), before)
            self.assertEqual(sorted(os.listdir(s.appdir)), ["filler", "kadrix", "playlist.hpl"])
            self.close_dialog(s, dialog, box)
            self.assertIsNone(s.proc.poll())
            # With room again the same edit saves.
            os.remove(filler)
            dialog, box = self.ok_in_dialog(s)
            self.assertIsNone(box)
            self.assertEqual(s.playlist_bytes(), reltools.playlist_bytes_of([red]))
            s.kill9()

    def test_ok_on_a_playlist_that_is_no_plain_file(self):
        s = self.session(user=NOBODY)
        entries = ["/a.mp4", "/b.mp4"]
        path = s.playlist_path
        elsewhere = os.path.join(s.media, "list.hpl")
        for kind in ("read-only", "folder", "link"):
            with self.subTest(kind):
                s.kill9()
                if os.path.isdir(path) and not os.path.islink(path):
                    os.rmdir(path)
                elif os.path.lexists(path):
                    os.remove(path)
                if kind == "folder":
                    os.mkdir(path)
                else:
                    s.write_playlist(entries)
                if kind == "read-only":
                    os.chmod(path, 0o444)
                if kind == "link":
                    os.rename(path, elsewhere)
                    os.symlink(elsewhere, path)
                s.start()
                dialog, box = self.ok_in_dialog(s)
                if kind == "link":
                    # Saved through the link: the link stays, its target holds the new list.
                    self.assertIsNone(box)
                    self.assertTrue(os.path.islink(path))
                    self.assertEqual(reltools.read_bytes(elsewhere), reltools.playlist_bytes_of(entries[1:]))
                else:
                    self.assertIsNotNone(box, "no message about the failed save")
                    if kind == "folder":
                        self.assertTrue(os.path.isdir(path) and not os.listdir(path))
                    else:
                        self.assertEqual(s.playlist_bytes(), reltools.playlist_bytes_of(entries))
                self.close_dialog(s, dialog, box)
                self.assertIsNone(s.proc.poll())
                self.assertEqual(sorted(os.listdir(os.path.dirname(path))), ["kadrix", "playlist.hpl"])


if __name__ == "__main__":
    harness.main()
