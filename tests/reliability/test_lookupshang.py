"""A share that stops answering to lookups (stat, access, open: LOOKUP and GETATTR that never
come back, as a network share does when its server goes) holds nothing of the set, nor does a
folder that crawls or a playlist of huge lines: the dialog opened on such an entry, a later start
or a paste handing such a path over, the playlist's own folder hanging at the start, after a
rewrite and when the dialog opens. In every row the GUI answers _NET_WM_PING within a second
throughout, the loop moves on where it plays, Exit ends the program within a second, and a later
start answers."""

import os
import signal
import subprocess
import tempfile
import threading
import time

import reltools
from reltools import harness
from kadrixtest import colours, menu
from kadrixtest.procfs import status_kib

WMPING = os.environ.get("KADRIX_WMPING", "")
DRAG_SOURCE = os.environ.get("KADRIX_DRAGSOURCE", "")
HANGFS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hangfs.py")
ANSWER_BOUND = 1.0
MOVE_BOUND = 15
EXIT_BOUND = 1.0
DIALOG = "檔案設定"


class Pinger:
    """Pings a window of the program without pause (tests/tools/wmping.cpp) and keeps the slowest
    answer, counting a ping still out by how long it has been out."""

    def __init__(self, s, wid):
        self.slowest = 0.0
        self.proc = subprocess.Popen([WMPING, wid], env=s.env, stdout=subprocess.PIPE, text=True)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.proc.stdout:
            word, *rest = line.split()
            if rest:
                self.slowest = max(self.slowest, float(rest[0]) / 1000)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(5)
        self.proc.stdout.close()
        return self.slowest


class LookupsHang(harness.E2ETest):

    # --- the share -----------------------------------------------------------------------
    def share(self, s):
        """A FUSE mirror of a folder of the session's own whose lookups hang when told; returns
        (the mounted path, the source folder, a function sending a command). Skips where FUSE
        cannot be mounted here."""
        source = os.path.join(s.tmp, "share-source")
        os.makedirs(source)
        mount = tempfile.mkdtemp(prefix="kadrix-share-")
        server = subprocess.Popen(["/usr/bin/python3", HANGFS, "--mirror", source, mount],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)

        def unmount():
            if server.poll() is None:
                # A program held in a lookup cannot end before the server is gone.
                if s.proc and s.proc.poll() is None:
                    os.kill(s.proc.pid, signal.SIGKILL)
                server.kill()
                server.wait(timeout=10)
            subprocess.run(["umount", "-l", mount], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            os.rmdir(mount)
        self.addCleanup(unmount)
        if server.stdout.readline().strip() != "ready":
            self.skipTest("FUSE cannot be mounted here")

        def command(line):
            server.stdin.write(line + "\n")
            server.stdin.flush()
            self.assertEqual(server.stdout.readline().strip(), "ok")
        return mount, source, command

    def playlist_on_share(self, s, mount):
        """The program's own folder read-only, so that its playlist is the one in its data folder,
        as for an installed program; that folder's own (Quillmere) is on the share. (The data
        folder itself stays local: the fonts and icons looked for there are not the set's.)"""
        subprocess.run(["mount", "--bind", s.appdir, s.appdir], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", s.appdir])
        subprocess.run(["mount", "-o", "remount,bind,ro", s.appdir], check=True)
        os.symlink(os.path.join(mount, "Quillmere"), os.path.join(s.data, "Quillmere"))

    # --- what every row checks -----------------------------------------------------------
    def start(self, s):
        s.start()
        self.pinger = Pinger(s, s.menu)
        return self.pinger

    def answered(self, s, what):
        slowest = self.pinger.slowest
        self.assertLess(slowest, ANSWER_BOUND, f"{what}: the GUI took {slowest:.2f} s to answer "
                                               f"a ping\n{s.output()[-3000:]}")
        return slowest

    def plays(self, s, colour, what):
        try:
            s.wait_for(lambda: colours.name(s.player_area_colour()) == colour, MOVE_BOUND,
                       f"{what}: the {colour} clip to play")
        except AssertionError as e:
            raise AssertionError(f"{e}; it shows {colours.name(s.player_area_colour())}\n"
                                 f"{s.output()[-2000:]}") from None

    def exit_time(self, s):
        took = reltools.exit_time(s)
        self.pinger.stop()
        self.assertLess(took, EXIT_BOUND, f"Exit took {took:.2f} s")
        return took

    def later_start(self, s):
        """A later start comes up with its windows and answers."""
        self.start(s)
        time.sleep(2)
        return self.answered(s, "a later start")

    def dialog(self, s):
        dialog = menu.open_settings(s)
        time.sleep(0.5)
        return dialog

    def close_dialog(self, s, dialog):
        s.activate(dialog)
        s.key("Escape")
        s.wait_for(lambda: s.find_window(DIALOG) is None, 5, "the dialog to close")

    # --- the rows ------------------------------------------------------------------------
    def stuck_entry(self, s):
        """A clip on the share whose name does not answer, and a blue clip that plays."""
        mount, source, command = self.share(s)
        harness.make_clip(os.path.join(source, "stuck.mp4"), seconds=2, colour="red")
        command("hang-name stuck.mp4")
        return os.path.join(mount, "stuck.mp4"), s.clip("blue.mp4", seconds=3, colour="blue")

    def row_dialog_on_a_stuck_entry(self, s):
        stuck, blue = self.stuck_entry(s)
        s.write_playlist([stuck, blue])
        self.start(s)
        self.plays(s, "blue", "the loop")
        dialog = self.dialog(s)
        time.sleep(6)  # the entry's look runs out its bound
        self.answered(s, "the dialog on a stuck entry")
        self.close_dialog(s, dialog)

    def row_hand_over_of_a_stuck_path(self, s):
        stuck, blue = self.stuck_entry(s)
        s.write_playlist([blue])
        self.start(s)
        self.plays(s, "blue", "the loop")
        later = subprocess.run([s.exe, stuck], env=s.env, cwd=s.tmp, timeout=20,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(later.returncode, 0, later.stdout)
        dialog = s.window(DIALOG, timeout=5)
        time.sleep(6.5)  # refused once its look has run out the bound: a message says so
        self.answered(s, "a hand-over of a stuck path")
        s.key("Return")  # the message
        self.close_dialog(s, dialog)

    def row_paste_of_a_stuck_path(self, s):
        stuck, blue = self.stuck_entry(s)
        s.write_playlist([blue])
        self.start(s)
        self.plays(s, "blue", "the loop")
        dialog = self.dialog(s)
        source = subprocess.Popen([DRAG_SOURCE, "--copy", stuck], env=s.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(lambda: (source.kill(), source.wait(), source.stdout.close()))
        self.assertEqual(source.stdout.readline().strip(), "copied")
        s.activate(dialog)
        s.key("ctrl+v")
        time.sleep(6.5)
        self.answered(s, "a paste of a stuck path")
        s.key("Return")
        self.close_dialog(s, dialog)

    def playlist_folder(self, s):
        mount, source, command = self.share(s)
        os.makedirs(os.path.join(source, "Quillmere"))
        blue = s.clip("blue.mp4", seconds=3, colour="blue")
        red = s.clip("red.mp4", seconds=3, colour="red")
        with open(os.path.join(source, "Quillmere", "playlist.hpl"), "wb") as f:
            f.write(reltools.playlist_bytes_of([blue]))
        self.playlist_on_share(s, mount)
        return source, command, blue, red

    def row_playlist_folder_hanging_at_start(self, s):
        source, command, blue, red = self.playlist_folder(s)
        with open(os.path.join(source, "Quillmere", "playlist.hpl"), "wb") as f:
            f.write(reltools.playlist_bytes_of([red, blue]))
        # The place to resume at: the second item, kept while the list cannot be read.
        s.store_set("LastIndex", "1")
        s.store_set("LastPos", "0.5")
        command("hang-folder Quillmere")
        self.start(s)
        s.wait_for(lambda: colours.no_signal(s.player_area_colour()), 10,
                   "無訊號 while the list cannot be read")
        self.answered(s, "the playlist's folder hanging at start")
        self.exit_time(s)
        self.assertEqual((s.store_get("LastIndex"), s.store_get("LastPos")), ("1", "0.5"))
        self.later_start(s)
        command("release")
        self.plays(s, "blue", "the list taken once the folder answers, at the stored item")

    def row_playlist_folder_hanging_after_a_rewrite(self, s):
        source, command, blue, red = self.playlist_folder(s)
        self.start(s)
        self.plays(s, "blue", "the loop")
        with open(os.path.join(source, "Quillmere", "playlist.hpl.new"), "wb") as f:
            f.write(reltools.playlist_bytes_of([red, blue]))
        os.rename(os.path.join(source, "Quillmere", "playlist.hpl.new"),
                  os.path.join(source, "Quillmere", "playlist.hpl"))
        time.sleep(2.5)  # the look from aside has seen the change
        command("hang-folder Quillmere")
        time.sleep(6)
        self.answered(s, "the playlist's folder hanging after a rewrite")
        # The loop goes on with the list it has or the new one, whichever it took.
        watch = reltools.StoreWatch(s.store_path)
        self.addCleanup(watch.close)
        watch.start()
        s.wait_for(lambda: len({i for _, i, _ in watch.samples}) > 1 or len(watch.samples) > 5,
                   MOVE_BOUND, "the loop to move on")
        watch.close()

    def row_playlist_folder_hanging_when_the_dialog_opens(self, s):
        source, command, blue, _ = self.playlist_folder(s)
        self.start(s)
        self.plays(s, "blue", "the loop")
        command("hang-folder Quillmere")
        dialog = self.dialog(s)
        time.sleep(2)
        self.answered(s, "the dialog opened on a folder that hangs")
        self.close_dialog(s, dialog)

    def row_crawling_folder(self, s):
        mount, source, command = self.share(s)
        os.makedirs(os.path.join(source, "Quillmere"))
        # Long enough that the loop is still on the first when the rewrite is read.
        blue = s.clip("blue.mp4", seconds=30, colour="blue", sound=False)
        red = s.clip("red.mp4", seconds=30, colour="red", sound=False)
        # Some 37 KB: every read of it takes about four seconds.
        filler = [os.path.join(s.media, f"filler-{i:05d}-" + "x" * 40 + ".mp4") for i in range(300)]
        playlist = os.path.join(source, "Quillmere", "playlist.hpl")
        with open(playlist, "wb") as f:
            f.write(reltools.playlist_bytes_of([blue] + filler))
        self.assertGreater(os.path.getsize(playlist), 30_000)
        self.playlist_on_share(s, mount)
        command("crawl-folder Quillmere 10240")
        self.start(s)
        self.plays(s, "blue", "the list read from the crawling folder")
        with open(playlist + ".new", "wb") as f:
            f.write(reltools.playlist_bytes_of([red] + filler))
        os.rename(playlist + ".new", playlist)
        self.plays(s, "red", "the rewritten list read from the crawling folder")
        self.answered(s, "the crawling folder")

    def huge_lines(self, s, lines):
        blue = s.clip("blue.mp4", seconds=3, colour="blue")
        with open(s.playlist_path, "wb") as f:
            f.write(reltools.playlist_bytes_of([blue]))
            for _ in range(lines):
                f.write(b"/m/" + b"x" * (1 << 20) + b"#/m/x\r\n")
        return blue

    def row_huge_lines(self, s):
        self.huge_lines(s, 30)
        self.start(s)
        self.plays(s, "blue", "the loop")
        dialog = self.dialog(s)
        s.key("Down", "Up", "Down", wid=dialog)
        time.sleep(1)
        self.answered(s, "a playlist of huge lines")
        self.assertIn("too long to name a file", s.output())
        self.close_dialog(s, dialog)

    def row_two_gib_playlist(self, s):
        blue = self.huge_lines(s, 0)
        self.start(s)
        self.plays(s, "blue", "the loop")
        huge = s.playlist_path + ".new"
        with open(huge, "wb") as f:
            f.write(reltools.playlist_bytes_of([blue, blue]))
            f.truncate(2 << 30)  # a sparse tail of zeros: one line of 2 GiB
        os.rename(huge, s.playlist_path)
        time.sleep(6)
        self.answered(s, "a playlist of 2 GiB")
        peak = status_kib(s.proc.pid, "VmHWM") / 1024
        print(f"  peak memory with the 2 GiB playlist: {peak:.0f} MiB")
        self.assertLess(peak, 600, "the playlist was read whole")
        self.plays(s, "blue", "the loop")

    ROWS = [
        ("the dialog opened on an entry that does not answer", row_dialog_on_a_stuck_entry),
        ("a later start hands over a path that does not answer", row_hand_over_of_a_stuck_path),
        ("a paste of a path that does not answer", row_paste_of_a_stuck_path),
        ("the playlist's folder hangs at the start", row_playlist_folder_hanging_at_start),
        ("the playlist's folder hangs after a rewrite", row_playlist_folder_hanging_after_a_rewrite),
        ("the playlist's folder hangs when the dialog opens",
         row_playlist_folder_hanging_when_the_dialog_opens),
        ("the playlist's folder crawls at 10 KiB/s", row_crawling_folder),
        ("a playlist of thirty 1 MiB lines", row_huge_lines),
        ("a playlist of 2 GiB renamed over the live one", row_two_gib_playlist),
    ]

    def test_lookups_that_never_answer_hold_nothing(self):
        self.assertTrue(os.path.exists(WMPING), "the ping tool (KADRIX_WMPING)")
        self.assertTrue(os.path.exists(DRAG_SOURCE), "the drag source (KADRIX_DRAGSOURCE)")
        only = os.environ.get("KADRIX_ROWS", "")
        figures = []
        for name, row in self.ROWS:
            if only and not any(word in name for word in only.split(",")):
                continue
            with self.subTest(name):
                s = harness.Session(self.binary, store={"AutoPlay": "1"})
                try:
                    row(self, s)
                    slowest = self.answered(s, name)
                    took = self.exit_time(s)
                    later = self.later_start(s)
                    self.exit_time(s)
                    figures.append(f"{name}: slowest answer {slowest * 1000:.0f} ms, Exit in "
                                   f"{took * 1000:.0f} ms, a later start answered within "
                                   f"{later * 1000:.0f} ms")
                finally:
                    if getattr(self, "pinger", None):
                        self.pinger.stop()
                    self.doCleanups()
                    s.close()
        print("\n".join(figures))


if __name__ == "__main__":
    harness.main()
