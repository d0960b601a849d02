"""For scripts/check-package: starts the installed program the way its menu entry does, under
Xvfb with a window manager, checks that it plays a playlist from the user's data folder and
that the autostart entry it writes starts it by its name, and quits through its menu."""

import os
import shlex
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Session  # noqa: E402
from kadrixtest import colours, menu  # noqa: E402
from kadrixtest.playlist import playlist_bytes  # noqa: E402

ENTRY = "/usr/share/applications/example.quillmere.kadrix.desktop"


def entry_value(key):
    with open(ENTRY, encoding="utf-8") as f:
        for line in f:
            if line.startswith(key + "="):
                return line.split("=", 1)[1].strip()
    raise AssertionError(f"{ENTRY} has no {key}")


def main():
    with Session("/usr/bin/kadrix") as s:
        # A user's own session: no data folder set, so the default one under HOME applies.
        s.env.pop("XDG_DATA_HOME", None)
        argv = shlex.split(entry_value("Exec"))
        exe = shutil.which(argv[0], path=s.env.get("PATH"))
        assert argv == ["kadrix", "%F"] and exe == "/usr/bin/kadrix", f"Exec={argv} runs {exe}"
        s.exe = exe

        playlist = os.path.join(s.tmp, ".local", "share", "Quillmere", "playlist.hpl")
        os.makedirs(os.path.dirname(playlist))
        clip = s.clip("green.mp4", seconds=20, colour="lime")
        with open(playlist, "wb") as f:
            f.write(playlist_bytes([clip]))
        s.store_set("AutoPlay", 1)

        s.start()  # waits for the windows "Velmora", "控制器" and "螢幕" by _NET_WM_NAME
        wm_class = s.x("xprop", "-id", s.menu, "WM_CLASS").stdout
        assert f'"{entry_value("StartupWMClass")}"' in wm_class, wm_class

        s.wait_for(lambda: colours.name(s.player_area_colour()) == "green", 15,
                   "the clip of the per-user playlist in the screen")
        assert not os.path.exists("/usr/bin/playlist.hpl"), "the program wrote into /usr/bin"

        # The installed program's autostart entry starts it by its name, as the menu entry does.
        autostart = os.path.join(s.config, "autostart", os.path.basename(ENTRY))
        menu.choose(s, menu.PROGRAM, menu.AUTOSTART)
        s.wait_for(lambda: os.path.exists(autostart), 5, "the autostart entry")
        with open(autostart, encoding="utf-8") as f:
            execs = [line.strip() for line in f if line.startswith("Exec=")]
        assert execs == ["Exec=kadrix"], f"the autostart entry has {execs}"
        check = s.x("desktop-file-validate", autostart, check=False)
        assert check.returncode == 0 and not check.stdout + check.stderr, check.stdout + check.stderr

        menu.exit_program(s)
        code = s.wait_exit(10)
        assert code == 0, f"the program ended with {code}:\n{s.output()}"
    print("check-package: the installed program started, played the per-user playlist and quit")


if __name__ == "__main__":
    main()
