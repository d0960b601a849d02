"""The panel and the screen are never seen away from the set: a small X client that follows
every window on the display records, from before the program starts, each place at which a
satellite could be seen (mapped, with a shape that is not empty), and each place of the frame the
window manager puts it in, title bar and border included. Every one of them must be the place
where it then stays, docked under the main window: at start-up under window managers that place
a new window where they see fit whatever it asks for (awesome's rules, fvwm3 in steps, i3 inside
its decoration), and at a restore that openbox animates."""

import atexit
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from kadrixtest import menu  # noqa: E402
from seenplaces import SATELLITES, Record  # noqa: E402

# What is seen at a start hangs on the order in which the window manager and the program run,
# which the machine's load decides: a frame the window manager has made but not yet told the
# program of, a border it gives a frame before it reads the request for none. Each start is one
# draw, so the set is started this many times under each window manager.
STARTS = 10


def i3_config():
    """i3's default configuration, without the first-start wizard, whose window would lie over
    the set."""
    folder = tempfile.mkdtemp(prefix="kadrix-i3-")
    atexit.register(shutil.rmtree, folder, True)
    path = os.path.join(folder, "config")
    with open("/etc/i3/config") as f, open(path, "w") as out:
        out.writelines(line for line in f if "i3-config-wizard" not in line)
    return path


# Each with its default configuration, where the harness does not know them yet.
if "i3" not in harness.DESKTOPS:
    harness.DESKTOPS["i3"] = (["i3", "-c", i3_config()] if os.path.exists("/etc/i3/config")
                              else ["i3"])
harness.DESKTOPS.setdefault("awesome", ["dbus-run-session", "--", "awesome"])
harness.DESKTOPS.setdefault("fvwm3", ["fvwm3"])

def missing(desktop):
    command = harness.DESKTOPS[desktop]
    program = command[2] if command[0] == "dbus-run-session" else command[0]
    return None if shutil.which(program) else f"{program} is not installed"


def docked(s):
    mx, my, _, mh = s.frame_geometry(s.menu)
    px, py, pw, _ = s.frame_geometry(s.panel)
    sx, sy, _, _ = s.frame_geometry(s.screen)
    return (px, py) == (mx, my + mh) and (sx, sy) == (mx + pw, my + mh)


def i3_floating(s):
    """The ids of the X windows i3 floats."""
    def walk(node, floating):
        if node.get("window"):
            yield node["window"], floating
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            yield from walk(child, floating or child.get("type") == "floating_con")
    tree = json.loads(s.x("i3-msg", "-t", "get_tree").stdout)
    return {window for window, floating in walk(tree, False) if floating}


class SwaySession(harness.Session):
    """A headless sway with its Xwayland, run by a user other than root (sway's Xwayland lets
    only its own user in, so the X tools run as that user too)."""

    def _start_display(self):
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY",
                                 "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(XDG_CONFIG_HOME=self.config, LANG="C.UTF-8", XDG_RUNTIME_DIR=self.tmp,
                        HOME=self.tmp, XDG_DATA_HOME=self.data)
        names = os.path.join(self.tmp, "session-env")
        config = os.path.join(self.tmp, "sway.config")
        with open(config, "w") as f:
            f.write("xwayland enable\n"
                    f"exec sh -c 'printf \"%s\\n%s\\n\" \"$DISPLAY\" \"$WAYLAND_DISPLAY\" "
                    f">{names}.part && mv {names}.part {names}'\n")
        os.chown(config, self.user, self.user)
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                   WLR_RENDERER="pixman")
        self.wm = subprocess.Popen(self.as_user + ["sway", "-c", config], env=env,
                                   start_new_session=True, stdout=self._wm_log(),
                                   stderr=subprocess.STDOUT)
        self.wait_for(lambda: os.path.exists(names) or self.wm.poll() is not None, 30,
                      "sway's Xwayland")
        if not os.path.exists(names):
            raise AssertionError("sway ended at start:\n" + self.desktop_output())
        with open(names) as f:
            display, wayland = f.read().split("\n")[:2]
        self.display = display
        self.env.update(DISPLAY=display, WAYLAND_DISPLAY=wayland)

    def x(self, *args, check=True, timeout=30):
        return harness.run(*self.as_user, *args, env=self.env, check=check, timeout=timeout)


class Mapping(harness.E2ETest):
    def docked_frames(self, s):
        return docked(s)

    def check_seen_only_docked(self, record, label="openbox"):
        """Each satellite was seen, and only where it ended, docked; so was the window manager's
        frame around it, decorations and borders included."""
        for name in SATELLITES:
            for part in (name, name + "/frame"):
                if not record.names(part):
                    continue  # not framed
                final = record.last(part)
                self.assertTrue(record.seen(part), f"{label}: {part} was never seen:\n"
                                                   f"{record.text()}")
                self.assertEqual(record.away(part), [],
                                 f"{label}: {part} seen away from {final}:\n{record.text()}")

    def test_satellites_first_seen_docked(self):
        for desktop in ("openbox", "i3", "awesome", "fvwm3"):
            with self.subTest(desktop=desktop):
                why = missing(desktop)
                if why:
                    self.skipTest(why)
                # One display and window manager, the program started on it again and again.
                s = self.session(desktop=desktop)
                for start in range(STARTS):
                    self.check_start(s, desktop, f"{desktop}, start {start + 1} of {STARTS}")
                print(f"\n{desktop}: the satellites seen only docked in {STARTS} starts",
                      file=sys.stderr)
                s.close()

    def check_start(self, s, desktop, label):
        record = Record(s)
        s.start()
        s.wait_for(lambda: self.docked_frames(s), 5, f"{label}: the set docked")
        time.sleep(1)
        self.check_seen_only_docked(record.stop(), label)
        # A window manager that lets the satellites be placed is not taken for one that does
        # not.
        self.assertNotIn("cannot be docked", s.output())
        if desktop == "i3":
            # The set floats as one, fixed sizes and all, instead of being tiled.
            floating = i3_floating(s)
            for wid in (s.menu, s.panel, s.screen):
                self.assertIn(int(wid, 16), floating)
        menu.exit_program(s)
        self.assertEqual(s.wait_exit(5), 0, f"{label}: the program ended")

    def test_restored_set_seen_only_docked(self):
        """openbox animates the restore of the strip from its taskbar place in steps."""
        s = self.session(desktop="openbox")
        s.start()
        s.wait_for(lambda: self.docked_frames(s), 5, "the set docked")
        record = Record(s)
        for _ in range(2):
            s.x("xdotool", "windowminimize", s.menu)
            s.wait_for(lambda: not s.is_viewable(s.panel) and not s.is_viewable(s.screen), 3,
                       "the satellites hidden")
            s.activate(s.menu)
            s.wait_for(lambda: s.is_viewable(s.panel) and s.is_viewable(s.screen), 3,
                       "the satellites back")
            time.sleep(0.5)
        self.assertTrue(self.docked_frames(s))
        record.stop()
        # The strip seen moving in steps, or in one: with the satellites transient for it,
        # openbox restores it in one step here. The satellites only where they stay, either way.
        steps = len({box for _, n, v, box in record.lines if n == "Velmora" and v})
        print(f"the strip seen at {steps} places while it was restored")
        self.check_seen_only_docked(record)

    def test_sway_says_the_set_cannot_be_docked(self):
        """sway centres an X window on every move it asks for: the satellites cannot be placed,
        and the program says so on stderr instead of leaving the user to wonder; they are shown
        all the same."""
        if not shutil.which("sway"):
            self.skipTest("sway is not installed")
        if os.geteuid() != 0 or not shutil.which("setpriv"):
            self.skipTest("needs root with setpriv, to run sway as another user")
        s = SwaySession(self.binary, user=65534)  # nobody: sway's Xwayland is not root's
        self.addCleanup(s.close)
        record = Record(s)
        s.start()
        s.wait_for(lambda: "cannot be docked" in s.output(), 10, "the program saying so")
        self.assertIn("window manager moves the panel and the screen away", s.output())
        time.sleep(1)
        self.assertEqual(s.output().count("cannot be docked"), 1, s.output())
        record.stop()
        for name in SATELLITES:
            self.assertTrue(record.names(name) and record.names(name)[-1][2],
                            f"{name} is not to be seen:\n{record.text()}")
        print(f"\nsway:\n{record.text()}\n{s.output()}", file=sys.stderr)


if __name__ == "__main__":
    harness.main()
