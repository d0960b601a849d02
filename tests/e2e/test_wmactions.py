"""What the window manager does to a window of the set never breaks it: a satellite it iconifies
is shown again by the next docking ticks, and a modal dialog it minimises is put back at once,
so the user is never locked out behind a hidden dialog."""

import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402


def window_menu_iconify(s, wid):
    """openbox's window menu (Alt+Space), its sixth item: Iconify."""
    s.activate(wid)
    s.key("alt+space")
    time.sleep(0.3)
    s.key(*["Down"] * 6, "Return")


def minimise(s, wid):
    s.x("xdotool", "windowminimize", wid)


def open_about(s):
    s.activate(s.menu)
    s.key("alt+h", "a")
    return s.window("關於")


def open_setting(s):
    s.activate(s.menu)
    s.key("alt+p", "f")
    return s.window("檔案設定")


# What is hidden, how it is opened (a satellite is there from the start), how it is hidden,
# and how long it may stay away.
CASES = [
    ("panel", None, minimise, 0.5),
    ("screen", None, minimise, 0.5),
    ("screen", None, window_menu_iconify, 0.5),
    ("About", open_about, minimise, 0.5),
    ("File settings", open_setting, minimise, 0.5),
]


class WindowManagerActions(harness.E2ETest):
    def iconify_and_wait(self, s, wid, hide, limit):
        """Hides the window the window manager's way; returns how long it stayed iconified,
        from the window manager's own changes of its WM_STATE."""
        spy = subprocess.Popen(["xprop", "-spy", "-id", wid, "WM_STATE"], env=s.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(spy.kill)
        states = []

        def read():
            for line in spy.stdout:
                if "window state:" in line:
                    states.append((time.time(), line.split(":", 1)[1].strip()))

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        s.wait_for(lambda: states, 5, "the spy's first report")
        hide(s, wid)
        s.wait_for(lambda: any(state == "Iconic" for _, state in states), 5,
                   "the window manager to iconify it")
        s.wait_for(lambda: states[-1][1] == "Normal" and s.is_viewable(wid), 5,
                   "the window back on the screen")
        spy.terminate()
        reader.join(5)
        iconic = next(t for t, state in states if state == "Iconic")
        away = states[-1][0] - iconic
        self.assertLess(away, limit, f"away {away:.3f} s: {states}")
        return away

    def test_iconified_windows_come_back(self):
        s = self.session()
        s.start()
        for what, open_it, hide, limit in CASES:
            with self.subTest(window=what, by=hide.__name__):
                wid = open_it(s) if open_it else getattr(s, what)
                s.wait_for(lambda: s.is_viewable(wid), 5, f"{what} shown")
                away = self.iconify_and_wait(s, wid, hide, limit)
                print(f"{what}, {hide.__name__}: back after {away * 1000:.0f} ms")
                self.assertTrue(s.is_viewable(s.panel) and s.is_viewable(s.screen))
                if open_it:
                    # Still the working modal dialog: Esc closes it and frees the set.
                    s.activate(wid)
                    s.key("Escape")
                    s.wait_for(lambda: wid not in s.client_windows(), 5, f"{what} closed")
        self.assertIsNone(s.proc.poll(), s.output())


if __name__ == "__main__":
    harness.main()
