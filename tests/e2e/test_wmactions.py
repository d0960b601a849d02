"""What the window manager does to a window of the set never breaks it: a satellite it iconifies
is shown again by the next docking ticks, or the window manager takes the whole set down with it
(the satellites are transient for the strip, and openbox iconifies a transient's owner with it)
and the set comes back whole with the strip; a modal dialog it minimises is put back at once,
so the user is never locked out behind a hidden dialog."""

import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from kadrixtest import menu  # noqa: E402
from kadrixtest.twips import DIALOG_TITLE  # noqa: E402


def window_menu_iconify(s, wid):
    """openbox's window menu (Alt+Space), its sixth item: Iconify."""
    s.activate(wid)
    s.key("alt+space")
    time.sleep(0.3)
    s.key(*["Down"] * 6, "Return")


def minimise(s, wid):
    s.x("xdotool", "windowminimize", wid)


def open_about(s):
    menu.choose(s, menu.HELP, menu.ABOUT)
    return s.window("關於")


def open_setting(s):
    menu.choose(s, menu.PROGRAM, menu.FILE_SETTING)
    return s.window(DIALOG_TITLE)


# What is hidden, how it is opened (a satellite is there from the start), how it is hidden,
# and how long it may stay away.
CASES = [
    ("panel", None, minimise, 0.5),
    ("screen", None, minimise, 0.5),
    ("screen", None, window_menu_iconify, 0.5),
    ("About", open_about, minimise, 0.5),
    ("File settings", open_setting, minimise, 0.5),
]


class StructureSpy:
    """Every map and unmap of one window, from the X server's own queue of events (xev), so
    that an iconify the set undoes within a moment is seen all the same: a property spy reads
    WM_STATE only when it gets round to it, and on a loaded machine that can be after the
    window is back."""

    def __init__(self, s, wid):
        self.events = []   # (time, "map" or "unmap")
        self.proc = subprocess.Popen(["xev", "-id", wid, "-event", "structure"], env=s.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("UnmapNotify event"):
                self.events.append((time.time(), "unmap"))
            elif line.startswith("MapNotify event"):
                self.events.append((time.time(), "map"))

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(5)
        self.reader.join(5)


class WindowManagerActions(harness.E2ETest):
    def iconify_and_wait(self, s, wid, hide, limit):
        """Hides the window the window manager's way; returns how long it stayed unmapped.
        A request the window manager did not act on (sent while it was still busy with the
        window) is sent again."""
        satellite = wid in (s.panel, s.screen)
        spy = StructureSpy(s, wid)
        self.addCleanup(spy.close)
        # xev selects its events before it prints anything; give it a moment to be listening.
        s.wait_for(lambda: spy.proc.poll() is None and self._listening(s, wid), 5, "the spy")
        for _ in range(3):
            hide(s, wid)
            try:
                s.wait_for(lambda: any(e == "unmap" for _, e in spy.events)
                           or (satellite and self.set_down(s)), 3,
                           "the window manager to iconify it")
                break
            except AssertionError:
                continue
        else:
            self.fail(f"the window manager never iconified it: {spy.events}")
        if satellite and self.set_down(s):
            return self.set_back(s)
        s.wait_for(lambda: spy.events[-1][1] == "map" and s.is_viewable(wid)
                   and "Normal" in s.x("xprop", "-id", wid, "WM_STATE", check=False).stdout,
                   5, "the window back on the screen")
        unmapped = next(t for t, e in spy.events if e == "unmap")
        away = spy.events[-1][0] - unmapped
        self.assertLess(away, limit, f"away {away:.3f} s: {spy.events}")
        return away

    @staticmethod
    def set_down(s):
        """The strip iconified too: the window manager took the whole set down."""
        return "Iconic" in s.x("xprop", "-id", s.menu, "WM_STATE", check=False).stdout

    def set_back(self, s):
        """The whole set taken down stays down together; restored by its strip, as from the
        taskbar, it comes back whole. Returns how long that took."""
        time.sleep(0.5)
        self.assertFalse(s.is_viewable(s.panel) or s.is_viewable(s.screen),
                           "a satellite shown while the strip is iconified")
        restored = time.time()
        s.activate(s.menu)
        s.wait_for(lambda: all(s.is_viewable(w) for w in (s.menu, s.panel, s.screen)), 3,
                   "the set back with its strip")
        print("the window manager took the whole set down; back with the strip")
        return time.time() - restored

    @staticmethod
    def _listening(s, wid):
        # Any client that selects StructureNotify shows up in the window's event masks.
        out = s.x("xwininfo", "-id", wid, "-events", check=False).stdout
        return "StructureNotify" in out.split("Someone wants these events:", 1)[-1]

    def close_dialog(self, s, wid, what):
        """Closes a modal dialog whatever its row did to it, so that the next row finds the set
        free."""
        if wid not in s.client_windows():
            return
        s.activate(wid)
        s.key("Escape")
        s.wait_for(lambda: wid not in s.client_windows(), 5, f"{what} closed")

    def test_iconified_windows_come_back(self):
        s = self.session()
        s.start()
        for what, open_it, hide, limit in CASES:
            with self.subTest(window=what, by=hide.__name__):
                wid = open_it(s) if open_it else getattr(s, what)
                try:
                    s.wait_for(lambda: s.is_viewable(wid), 5, f"{what} shown")
                    away = self.iconify_and_wait(s, wid, hide, limit)
                    print(f"{what}, {hide.__name__}: back after {away * 1000:.0f} ms")
                    # A window manager that took the set down with the dialog has it shown again
                    # by the next docking ticks.
                    s.wait_for(lambda: s.is_viewable(s.panel) and s.is_viewable(s.screen), 2,
                               "the panel and the screen on the screen")
                    if open_it:
                        # Still the working modal dialog: Esc closes it and frees the set.
                        s.activate(wid)
                        s.key("Escape")
                        s.wait_for(lambda: wid not in s.client_windows(), 5, f"{what} closed")
                finally:
                    if open_it:
                        self.close_dialog(s, wid, what)
        self.assertIsNone(s.proc.poll(), s.output())


if __name__ == "__main__":
    harness.main()
