"""The panel and the screen hang under the main window wherever it goes, and hide with it, under
each window manager people run: they frame the main window differently, and the strip keeps its
height rule under each."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

STRIP_PIXELS = 660 // harness.TWIPS_PER_PIXEL


class Docking(harness.E2ETest):
    def docked(self, s):
        mx, my, _, mh = s.frame_geometry(s.menu)
        px, py, pw, _ = s.geometry(s.panel)
        sx, sy, _, _ = s.geometry(s.screen)
        return (px, py) == (mx, my + mh) and (sx, sy) == (mx + pw, my + mh)

    def wait_docked(self, s, what):
        started = time.time()
        try:
            s.wait_for(lambda: self.docked(s), 3, what)
        except AssertionError as e:
            frames = [s.frame_geometry(w) for w in (s.menu, s.panel, s.screen)]
            raise AssertionError(f"{e}; main window, panel, screen outside: {frames}") from None
        return time.time() - started

    def test_satellites_follow_hide_and_return(self):
        for desktop in harness.DESKTOPS:
            with self.subTest(desktop=desktop):
                self.check_desktop(desktop)

    def check_desktop(self, desktop):
        s = self.session(desktop=desktop)
        s.start()
        self.assertTrue(self.docked(s), "docked after start-up")

        # 660 twips outside, or the frame and the menu bar where a tall title bar needs more;
        # the frame may be told late, the strip is fitted to it within a docking tick.
        def height_rule():
            _, _, _, outside = s.frame_geometry(s.menu)
            client = s.geometry(s.menu)[3]
            return outside == STRIP_PIXELS or (outside > STRIP_PIXELS and client <= 30)
        try:
            s.wait_for(height_rule, 1, "the strip's height rule")
        finally:
            mx, my, mw, mh = s.frame_geometry(s.menu)
            left, right, top, bottom = s.frame_extents(s.menu)
            print(f"{desktop}: frame left {left} right {right} top {top} bottom {bottom}, "
                  f"strip {mw}x{mh} outside, client {s.geometry(s.menu)[3]} high")
        self.wait_docked(s, "docked to the fitted strip")
        self.assertEqual(mw, s.geometry(s.panel)[2] + s.geometry(s.screen)[2])

        # A real drag of the title bar, toward the middle of the screen: a window manager may
        # keep a program's own windows on the screen (mutter does), so the satellites could not
        # follow a strip dragged partly off it.
        grab_x, grab_y = mx + mw // 2, my + top // 2
        dx, dy = (-15 if mx > 200 else 15), (-12 if my > 200 else 12)
        s.drag([(grab_x + dx * step, grab_y + dy * step) for step in range(11)])
        s.wait_for(lambda: s.frame_geometry(s.menu)[:2] != (mx, my), 3,
                   "the drag to move the main window")
        took = self.wait_docked(s, "the satellites under the dragged main window")
        print(f"{desktop}: docked {took * 1000:.0f} ms after the drag ended")

        # Moved by other means, the panel is put back.
        s.x("xdotool", "windowmove", s.panel, "0", "0")
        self.wait_docked(s, "the panel back under the main window")

        s.x("xdotool", "windowminimize", "--sync", s.menu)
        s.wait_for(lambda: not s.is_viewable(s.panel) and not s.is_viewable(s.screen), 3,
                   "both satellites hidden while minimised")
        time.sleep(0.5)
        self.assertFalse(s.is_viewable(s.panel) or s.is_viewable(s.screen), "they stay hidden")

        s.activate(s.menu)
        s.wait_for(lambda: s.is_viewable(s.panel) and s.is_viewable(s.screen), 3,
                   "both satellites shown again after restoring")
        self.wait_docked(s, "the satellites docked after restoring")

        # 程式 → 離開 from the keyboard ends the program.
        s.activate(s.menu)
        s.key("alt+p")
        time.sleep(0.3)
        s.key("x")
        self.assertEqual(s.wait_exit(5), 0, "Alt+P X ends the program")

    def test_wayland_without_x_starts_and_says_why_it_cannot_dock(self):
        s = self.session(desktop="wayland-only")
        s.start(wait=False)
        words = "cannot be docked"
        s.wait_for(lambda: words in s.output(), 10, "the word on stderr")
        time.sleep(2)
        self.assertIsNone(s.proc.poll(), "the program runs on:\n" + s.output())
        self.assertEqual(s.output().count(words), 1, s.output())


if __name__ == "__main__":
    harness.main()
