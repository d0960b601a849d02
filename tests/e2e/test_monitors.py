"""The set lies whole on a visible monitor: a wide X screen split into two monitors, the set
moved onto the right one, that monitor removed, and the set back whole and docked on the left
within a few seconds, under window managers that move each window on its own when a monitor
goes (openbox) or leave them all where they were (xfwm4, KWin). And a start where the window
manager places the strip partly off every monitor."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

WIDTH, HEIGHT, HALF = 2560, 1024, 1280
HEAL_WITHIN = 5  # seconds


class Monitors:
    """The screen's monitors, held by a helper process for as long as the test needs them."""

    def __init__(self, session):
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(__file__), "monitorhold.py")],
            env=session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def say(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if answer != "ok":
            raise AssertionError(f"monitorhold: {line!r} answered {answer!r}")

    def close(self):
        self.proc.stdin.close()
        self.proc.stdout.close()
        self.proc.wait(5)


def boxes(s):
    return [s.frame_geometry(w) for w in (s.menu, s.panel, s.screen)]


def docked(s):
    (mx, my, _, mh), (px, py, pw, _), (sx, sy, _, _) = boxes(s)
    return (px, py) == (mx, my + mh) and (sx, sy) == (mx + pw, my + mh)


def whole_within(s, left, top, width, height):
    return all(left <= x and x + w <= left + width and top <= y and y + h <= top + height
               for x, y, w, h in boxes(s))


class MonitorGoes(harness.E2ETest):
    def test_set_comes_back_whole_when_its_monitor_changes(self):
        # What happens to the right monitor, with the set on it, and where the set must end.
        changes = (("removed", "delete right", [(0, 0, HALF, HEIGHT)]),
                   ("made lower", f"replace right lower {HALF} 600 {HALF} 0",
                    [(HALF, 0, HALF, 600), (0, 0, HALF, HEIGHT)]))
        for desktop in ("openbox", "xfce", "kde-x11"):
            for change, command, ends in changes:
                with self.subTest(desktop=desktop, change=change):
                    s = self.session(desktop=desktop, screen=f"{WIDTH}x{HEIGHT}")
                    monitors = Monitors(s)
                    self.addCleanup(monitors.close)
                    # The left monitor stands for the screen's own output, so that there are two.
                    monitors.say(f"set left {HALF} {HEIGHT} 0 0 screen")
                    monitors.say(f"set right {HALF} {HEIGHT} {HALF} 0")
                    s.start()
                    s.wait_for(lambda: docked(s), 5, "the set docked")
                    s.x("xdotool", "windowmove", s.menu, str(HALF + 300), "500")
                    s.wait_for(lambda: docked(s) and whole_within(s, HALF, 0, HALF, HEIGHT), 5,
                               "the set on the right monitor")
                    time.sleep(0.5)
                    monitors.say(command)
                    changed = time.monotonic()
                    whole = lambda: docked(s) and any(whole_within(s, *m) for m in ends)
                    s.wait_for(whole, HEAL_WITHIN, f"the set whole and docked on one of {ends}")
                    healed = time.monotonic() - changed
                    # And it stays so: nothing moves it apart again.
                    time.sleep(1.5)
                    self.assertTrue(whole(), boxes(s))
                    print(f"\n{desktop}, right monitor {change}: whole and docked {healed:.2f} s "
                          f"after, at {boxes(s)}", file=sys.stderr)
                    s.close()

    def test_set_minimised_while_its_monitor_goes(self):
        """xfwm4 leaves a minimised window where it was: the set comes back whole when it is
        restored, however long after."""
        s = self.session(desktop="xfce", screen=f"{WIDTH}x{HEIGHT}")
        monitors = Monitors(s)
        self.addCleanup(monitors.close)
        monitors.say(f"set left {HALF} {HEIGHT} 0 0 screen")
        monitors.say(f"set right {HALF} {HEIGHT} {HALF} 0")
        s.start()
        s.wait_for(lambda: docked(s), 5, "the set docked")
        s.x("xdotool", "windowmove", s.menu, str(HALF + 300), "500")
        s.wait_for(lambda: whole_within(s, HALF, 0, HALF, HEIGHT), 5, "the set on the right")
        s.x("xdotool", "windowminimize", s.menu)
        s.wait_for(lambda: not s.is_viewable(s.screen), 3, "the set minimised")
        monitors.say("delete right")
        time.sleep(4)  # longer than the set keeps watching after a change
        s.activate(s.menu)
        s.wait_for(lambda: s.is_viewable(s.screen) and docked(s)
                   and whole_within(s, 0, 0, HALF, HEIGHT), HEAL_WITHIN,
                   f"the restored set whole on the left monitor: {boxes(s)}")

    def test_start_placed_partly_off_every_monitor(self):
        """The right monitor is lower than the screen, so its lower part is on no monitor, and
        openbox places a new window under the pointer, there: the set moves whole onto the
        nearest monitor, the one that holds part of it, not the one Qt counts the main window
        on for want of another."""
        s = self.session(screen=f"{WIDTH}x{HEIGHT}")
        monitors = Monitors(s)
        self.addCleanup(monitors.close)
        monitors.say(f"set left {HALF} {HEIGHT} 0 0 screen")
        monitors.say(f"set right {HALF} 768 {HALF} 0")
        rc = open("/etc/xdg/openbox/rc.xml").read()
        os.makedirs(os.path.join(s.config, "openbox"))
        with open(os.path.join(s.config, "openbox", "rc.xml"), "w") as f:
            f.write(rc.replace("<policy>Smart</policy>", "<policy>UnderMouse</policy>"))
        s.x("openbox", "--reconfigure")
        time.sleep(0.3)
        s.x("xdotool", "mousemove", "2000", "700")
        s.start()
        s.wait_for(lambda: docked(s) and (whole_within(s, 0, 0, HALF, HEIGHT)
                                          or whole_within(s, HALF, 0, HALF, 768)), 5,
                   f"the set whole on one monitor: {boxes(s)}")
        self.assertTrue(whole_within(s, HALF, 0, HALF, 768), boxes(s))

if __name__ == "__main__":
    harness.main()
