"""Files into the list without a drag, and one set per user: the list's context menu and its
file chooser, its keys and a paste of files copied in a file manager; files named on the
command line, handed to the running set; a second start that never makes a second set; and
--help and --version, which need no display."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from kadrixtest import colours, menu, twips  # noqa: E402
from test_setting import LIST, TITLE, drag_source, playlist  # noqa: E402

CHOOSER = "加入檔案"


def pid_of(s, wid):
    out = s.x("xprop", "-id", wid, "_NET_WM_PID", check=False).stdout
    return int(out.split("=")[1]) if "=" in out else None


def windows_of(s, caption):
    return [w for w in s.client_windows() if s.caption(w) == caption]


class Files(harness.E2ETest):
    def open_dialog(self, s):
        menu.choose(s, menu.PROGRAM, menu.FILE_SETTING)
        return self.dialog_shown(s)

    def dialog_shown(self, s):
        dialog = s.window(TITLE)
        s.wait_for(lambda: s.is_viewable(dialog), 5, "the dialog to show")
        time.sleep(0.3)
        return dialog

    def ok(self, s, dialog):
        s.activate(dialog)
        s.key("Return")
        s.wait_for(lambda: s.find_window(TITLE) is None, 5, "the dialog to close")

    def second_start(self, s, *args):
        """Another start of the program by the same user, with the same settings folder."""
        return subprocess.run([s.exe, *args], cwd=s.media, env=s.env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=10)

    def test_menu_chooser_keys_and_paste(self):
        s = self.session()
        a, b, c = (os.path.join(s.media, n) for n in ("a.mp4", "b.mp4", "c.mp4"))
        for path in (a, b, c):
            open(path, "wb").close()

        def chooser(dialog):
            x, y = (twips.to_pixels(v) for v in (LIST[0] + 1500, LIST[1] + 1500))
            s.click(dialog, x, y, button=3)
            time.sleep(0.4)
            s.key("a")  # 加入檔案(&A)…
            wid = s.window(CHOOSER)
            s.wait_for(lambda: s.is_viewable(wid), 5, "the file chooser")
            time.sleep(0.5)
            s.x("xdotool", "type", "--delay", "20", f'"{b}" "{c}"')
            time.sleep(0.3)
            s.key("Return")
            s.wait_for(lambda: s.find_window(CHOOSER) is None, 5, "the chooser to close")

        def paste(dialog):
            source = subprocess.Popen([drag_source(), "--copy", b, c], env=s.env,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            self.addCleanup(lambda: (source.kill(), source.wait(), source.stdout.close()))
            self.assertEqual(source.stdout.readline().strip(), "copied")
            s.activate(dialog)
            s.key("ctrl+v")

        def keys(*sequence):
            return lambda dialog: (s.activate(dialog), s.key(*sequence))

        start = [a, b, c]
        # The list opens with its first row current and selected; after a delete nothing is.
        cases = [
            # what is done in the dialog, from the list a, b, c (or a alone), and the list saved
            ("chooser", [a], chooser, [a, b, c]),
            ("paste of copied files", [a], paste, [a, b, c]),
            ("ctrl+Up moves the selected one up", start, keys("Down", "ctrl+Up"), [b, a, c]),
            ("ctrl+Down twice takes the first to the end", start, keys("Down", "Up", "ctrl+Down", "ctrl+Down"), [b, c, a]),
            ("ctrl+Up on the first changes nothing", start, keys("Down", "Up", "ctrl+Up"), start),
            ("ctrl+Down on the last changes nothing", start, keys("End", "ctrl+Down"), start),
            ("Delete removes the selected one only", start, keys("Down", "Delete", "Delete"), [a, c]),
            ("the first row is selected on opening", start, keys("Delete"), [b, c]),
            ("after a delete no key changes anything", start, keys("Delete", "ctrl+Up", "ctrl+Down", "Delete"), [b, c]),
        ]
        s.write_playlist([a])
        s.start()
        for name, before, action, after in cases:
            with self.subTest(name):
                s.write_playlist(before)
                dialog = self.open_dialog(s)
                action(dialog)
                time.sleep(0.4)
                self.ok(s, dialog)
                self.assertEqual(s.playlist_bytes(), playlist(*after))

    def test_files_of_a_later_start_go_to_the_running_set(self):
        s = self.session()
        a = s.clip("a.mp4", seconds=30, colour="red")
        for name in ("b.mp4", "c.mp4"):
            open(os.path.join(s.media, name), "wb").close()
        s.write_playlist([a])
        s.store_set("AutoPlay", "1")
        s.start()
        s.wait_for(lambda: colours.name(s.player_area_colour()) == "red", 10, "the clip to play")
        file_before = s.playlist_bytes()

        # A plain start brings the set to the front and ends; the one set plays on, and its
        # stored position only ever moves forward.
        self.assertEqual(self.second_start(s).returncode, 0)
        positions = []
        for _ in range(20):
            positions.append((s.store_get("LastIndex"), float(s.store_get("LastPos"))))
            time.sleep(0.1)
        self.assertEqual({i for i, _ in positions}, {"0"})
        self.assertEqual([p for _, p in positions], sorted(p for _, p in positions))
        self.assertGreater(positions[-1][1], positions[0][1])
        self.assertEqual(len(windows_of(s, "Velmora")), 1)
        self.assertEqual(s.playlist_bytes(), file_before)

        # Files (here relative to where the later start runs) open the running set's dialog,
        # appended to the list; nothing is saved before OK.
        result = self.second_start(s, "b.mp4", "c.mp4")
        self.assertEqual(result.returncode, 0, result.stdout)
        dialog = self.dialog_shown(s)
        self.assertEqual(pid_of(s, dialog), s.proc.pid)
        self.assertEqual(s.playlist_bytes(), file_before)
        self.ok(s, dialog)
        self.assertEqual(s.playlist_bytes(),
                         playlist(a, *(os.path.join(s.media, n) for n in ("b.mp4", "c.mp4"))))
        self.assertEqual(len(windows_of(s, "Velmora")), 1)

    def test_a_set_that_is_gone_or_hung_is_taken_over(self):
        s = self.session()
        b = os.path.join(s.media, "b.mp4")
        open(b, "wb").close()
        missing = os.path.join(s.media, "missing.mp4")
        for how in ("kill -9", "hung"):
            with self.subTest(how):
                s.write_playlist([])
                s.start()
                old = s.proc
                if how == "kill -9":
                    s.kill9()
                else:
                    os.kill(old.pid, signal.SIGSTOP)
                    self.addCleanup(lambda p=old: (p.kill(), p.wait()))
                # The new start runs the set and opens its dialog with the one local file
                # appended, and says which was left out.
                new = subprocess.Popen([s.exe, b, missing, s.media], cwd=s.tmp, env=s.env,
                                       stdout=s.log, stderr=subprocess.STDOUT)
                self.addCleanup(lambda p=new: (p.kill(), p.wait()))

                def own(caption):
                    return [w for w in windows_of(s, caption) if pid_of(s, w) == new.pid]
                s.wait_for(lambda: len(own(TITLE)) == 2, 15, "the dialog and its message")
                self.assertEqual(len(own("Velmora")), 1)
                for w in own(TITLE):
                    s.activate(w)
                    s.key("Escape")
                s.wait_for(lambda: not own(TITLE), 5, "the dialog to close")
                self.assertEqual(s.playlist_bytes(), playlist())
                new.kill()
                new.wait()
                if how == "hung":
                    old.kill()
                    old.wait()


class CommandLine(unittest.TestCase):
    def test_help_and_version_need_no_display(self):
        with tempfile.TemporaryDirectory() as tmp:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            env.update(HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, "config"), XDG_RUNTIME_DIR=tmp,
                       XDG_DATA_HOME=os.path.join(tmp, "data"), LANG="C.UTF-8")
            for option, says in (("--help", "--version"), ("--version", "1.00.0010")):
                with self.subTest(option):
                    result = subprocess.run([harness.E2ETest.binary, option], env=env, timeout=10,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn(says, result.stdout)
                    self.assertEqual(os.listdir(tmp), [])


if __name__ == "__main__":
    harness.main()
