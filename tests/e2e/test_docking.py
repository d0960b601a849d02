"""The panel and the screen hang under the main window wherever it goes, and hide with it."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402


class Docking(harness.E2ETest):
    def docked(self, s):
        mx, my, _, mh = s.frame_geometry(s.menu)
        px, py, pw, _ = s.geometry(s.panel)
        sx, sy, _, _ = s.geometry(s.screen)
        return (px, py) == (mx, my + mh) and (sx, sy) == (mx + pw, my + mh)

    def wait_docked(self, s, what):
        started = time.time()
        s.wait_for(lambda: self.docked(s), 3, what)
        return time.time() - started

    def test_satellites_follow_hide_and_return(self):
        s = self.session()
        s.start()
        self.assertTrue(self.docked(s), "docked after start-up")
        mx, my, mw, mh = s.frame_geometry(s.menu)
        self.assertEqual(mw, s.geometry(s.panel)[2] + s.geometry(s.screen)[2])

        # A real drag of the title bar.
        grab_x, grab_y = mx + mw // 2, my + 8
        s.x("xdotool", "mousemove", "--sync", str(grab_x), str(grab_y))
        s.x("xdotool", "mousedown", "1")
        for step in range(1, 11):
            s.x("xdotool", "mousemove", "--sync", str(grab_x - 15 * step), str(grab_y - 12 * step))
            time.sleep(0.03)
        s.x("xdotool", "mouseup", "1")
        self.assertNotEqual(s.frame_geometry(s.menu)[:2], (mx, my), "the drag moved the main window")
        took = self.wait_docked(s, "the satellites under the dragged main window")
        print(f"docked {took * 1000:.0f} ms after the drag ended")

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


if __name__ == "__main__":
    harness.main()
