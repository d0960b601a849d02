"""An unattended set: the menu item that has the desktop start it at login, and a playlist
file that another program rewrites while the set plays."""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from kadrixtest import colours, menu  # noqa: E402
from kadrixtest.playlist import playlist_bytes  # noqa: E402

ENTRY_ID = "example.quillmere.kadrix.desktop"
# A folder name that a launcher reading the entry carelessly would split, expand or cut short;
# with its "%" the entry has env start the program (GLib looks for it before undoing "%%").
AWKWARD = 'my "tv" $HOME 100% `x` \\ ; it'
# GLib's launcher, which GNOME's session uses for autostart entries, in Debian's own python3.
LAUNCH = """
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
sys.exit(0 if info is not None and info.launch([], None) else 1)
"""


def pid_of(s, wid):
    out = s.x("xprop", "-id", wid, "_NET_WM_PID", check=False).stdout
    return int(out.split("=")[1]) if "=" in out else None


class Autostart(harness.E2ETest):
    def test_menu_item_writes_and_removes_the_entry(self):
        s = self.session()
        folder = os.path.join(s.tmp, AWKWARD)
        os.makedirs(folder)
        s.exe = os.path.join(folder, "kadrix")
        shutil.copy2(s.binary, s.exe)
        entry = os.path.join(s.config, "autostart", ENTRY_ID)
        s.start()

        menu.choose(s, menu.PROGRAM, menu.AUTOSTART)
        s.wait_for(lambda: os.path.exists(entry), 5, "the autostart entry")
        quoted = s.exe.replace("\\", "\\\\\\\\").replace('"', '\\\\"').replace("$", "\\\\$") \
                      .replace("`", "\\\\`").replace("%", "%%")
        expected = ("[Desktop Entry]\n"
                    "Type=Application\n"
                    "Name=Velmora\n"
                    "GenericName=Bus TV Player\n"
                    "GenericName[zh_TW]=公車電視播放器\n"
                    "Comment=Starts the TV set of the bus when you log in\n"
                    "Comment[zh_TW]=登入時打開公車的電視\n"
                    "Icon=kadrix\n"
                    f'Exec=env "{quoted}"\n'
                    "Terminal=false\n"
                    "X-GNOME-Autostart-enabled=true\n").encode()
        with open(entry, "rb") as f:
            self.assertEqual(f.read(), expected)
        self.assertEqual(os.listdir(os.path.dirname(entry)), [ENTRY_ID])  # no temporary left
        check = s.x("desktop-file-validate", entry, check=False)
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))

        # The desktop starts the set from the entry: this very copy, in its awkward folder.
        menu.exit_program(s)
        self.assertEqual(s.wait_exit(10), 0)
        # The set it starts keeps the launcher's output open: that goes to the set's log.
        launched = subprocess.run(["/usr/bin/python3", "-c", LAUNCH, entry], env=s.env,
                                  stdout=s.log, stderr=subprocess.STDOUT, timeout=30)
        self.assertEqual(launched.returncode, 0, s.output())
        wid = s.window("Velmora")
        pid = s.wait_for(lambda: pid_of(s, wid), 5, "the launched set's process")
        self.addCleanup(lambda: subprocess.run(["kill", "-9", str(pid)], check=False))
        self.assertEqual(os.readlink(f"/proc/{pid}/exe"), s.exe)

        # The launched set's menu shows the entry there: choosing the item removes it, and
        # choosing it again writes it anew.
        s.wait_for(lambda: s.is_viewable(wid), 5, "the main window")
        menu.choose(s, menu.PROGRAM, menu.AUTOSTART, wid)
        s.wait_for(lambda: not os.path.exists(entry), 5, "the entry to go")
        self.assertEqual(os.listdir(os.path.dirname(entry)), [])
        menu.choose(s, menu.PROGRAM, menu.AUTOSTART, wid)
        s.wait_for(lambda: os.path.exists(entry), 5, "the entry to come back")
        with open(entry, "rb") as f:
            self.assertEqual(f.read(), expected)
        os.kill(pid, signal.SIGKILL)


# The clips of the rows, by name: colour and length in seconds.
CLIPS = {"red": ("red", 30), "short red": ("red", 6), "blue": ("blue", 30), "green": ("lime", 30)}
UNUSABLE = "cannot be used"


class PlaylistRewritten(harness.E2ETest):
    def test_rewritten_while_playing(self):
        rows = [
            # what happens, how the file is written, the list before and after (clip names),
            # and what the set then does
            ("the item playing plays on at its new place", "renamed over",
             ["red", "blue"], ["green", "red", "blue"], "kept at 1"),
            ("a new entry plays when its turn comes", "in place",
             ["short red", "blue"], ["short red", "green", "blue"], "then green"),
            ("the item playing removed: the entry at its index starts", "renamed over",
             ["red", "blue"], ["blue", "green"], "blue at once"),
            ("the item playing, the last, removed from a list now shorter: the first starts",
             "renamed over", ["blue", "red"], ["green"], "green at once"),
            ("an unreadable rewrite is ignored", "unreadable",
             ["short red", "blue"], None, "old list"),
            ("an emptied file is ignored", "emptied in place",
             ["short red", "blue"], None, "old list"),
            ("a change while About is open waits for it to close", "renamed over under About",
             ["red", "blue"], ["blue"], "blue after About"),
        ]
        for name, how, before, after, then in rows:
            with self.subTest(name):
                self.run_row(how, before, after, then)

    def run_row(self, how, before, after, then):
        s = self.session()
        clips = {n: s.clip(n.replace(" ", "_") + ".mp4", colour=c, seconds=t)
                 for n, (c, t) in CLIPS.items() if n in before + (after or [])}
        s.write_playlist([clips[n] for n in before])
        s.store_set("AutoPlay", "1")
        s.store_set("LastIndex", str(before.index("red") if "red" in before else 0))
        s.start()
        colour = lambda: colours.name(s.player_area_colour())  # noqa: E731
        s.wait_for(lambda: colour() == "red", 15, "the red clip to play")
        position = lambda: float(s.store_get("LastPos"))  # noqa: E731
        at_rewrite = position()

        if "About" in how:
            menu.choose(s, menu.HELP, menu.ABOUT)
            about = s.window("關於")
            s.wait_for(lambda: s.is_viewable(about), 5, "the About window")
            s.x("xdotool", "windowmove", "--sync", about, "0", "0", check=False)
        path = s.playlist_path
        if how.startswith("renamed over"):
            with open(path + ".new", "wb") as f:
                f.write(playlist_bytes([clips[n] for n in after]))
            os.replace(path + ".new", path)
        elif how == "in place":
            with open(path, "r+b") as f:
                f.truncate(0)
                f.write(playlist_bytes([clips[n] for n in after]))
        elif how == "unreadable":
            os.symlink(os.path.join(s.tmp, "nowhere"), path + ".new")
            os.replace(path + ".new", path)
        elif how == "emptied in place":
            open(path, "wb").close()

        if then == "kept at 1":
            s.wait_for(lambda: s.store_get("LastIndex") == "1", 5, "the index to follow the item")
            self.assertEqual(colour(), "red")
            self.assertGreater(position(), at_rewrite, "the item started again")
        elif then == "then green":
            time.sleep(1)
            self.assertEqual((colour(), s.store_get("LastIndex")), ("red", "0"))
            s.wait_for(lambda: colour() == "green", 15, "the new entry in its turn")
            # The store is written off the GUI thread, and on a loaded machine a moment after
            # the picture changes.
            s.wait_for(lambda: s.store_get("LastIndex") == "1", 5, "the new entry's index stored")
        elif then == "blue at once":
            s.wait_for(lambda: colour() == "blue", 5, "the entry now at the index")
            self.assertEqual(s.store_get("LastIndex"), "0")
            self.assertLess(position(), 3, "the entry did not start at its start")
        elif then == "green at once":
            s.wait_for(lambda: colour() == "green", 5, "the first entry")
            self.assertEqual(s.store_get("LastIndex"), "0")
            self.assertLess(position(), 3, "the entry did not start at its start")
        elif then == "old list":
            s.wait_for(lambda: UNUSABLE in s.output(), 5, "the message")
            s.wait_for(lambda: colour() == "blue", 15, "the old list's next entry")
            s.wait_for(lambda: s.store_get("LastIndex") == "1", 5, "the next entry's index stored")
            self.assertEqual(s.output().count(UNUSABLE), 1, s.output())
        elif then == "blue after About":
            time.sleep(2)
            self.assertEqual((colour(), s.store_get("LastIndex")), ("red", "0"))
            s.activate(about)
            s.key("Escape")
            s.wait_for(lambda: s.find_window("關於") is None, 5, "the About window to close")
            s.wait_for(lambda: colour() == "blue", 5, "the new list once About closed")
        self.assertIsNone(s.proc.poll(), s.output())
        s.close()


if __name__ == "__main__":
    harness.main()
