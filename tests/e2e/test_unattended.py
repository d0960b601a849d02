"""An unattended set: the menu item that has the desktop start it at login, and a playlist
file that another program rewrites while the set plays."""

import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from kadrixtest import menu  # noqa: E402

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


if __name__ == "__main__":
    harness.main()
