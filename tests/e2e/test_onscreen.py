"""The window manager places only the main window; the set hanging under it is moved once at
start, as a whole, onto the screen that holds it, and a set the user moves off the screen later
stays where they put it. On a screen 800 px high, with openbox placing new windows under the
pointer."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

WIDTH, HEIGHT = 1280, 800


class OnScreen(harness.E2ETest):
    def session_placing_under(self, pointer):
        s = self.session(screen=f"{WIDTH}x{HEIGHT}")
        rc = open("/etc/xdg/openbox/rc.xml").read()
        self.assertIn("<policy>Smart</policy>", rc)
        os.makedirs(os.path.join(s.config, "openbox"))
        with open(os.path.join(s.config, "openbox", "rc.xml"), "w") as f:
            f.write(rc.replace("<policy>Smart</policy>", "<policy>UnderMouse</policy>"))
        s.x("openbox", "--reconfigure")
        time.sleep(0.3)
        s.x("xdotool", "mousemove", str(pointer[0]), str(pointer[1]))
        s.env.update(QT_LOGGING_RULES="kadrix.startup.debug=true")
        return s

    def boxes(self, s):
        return [s.frame_geometry(s.menu), s.geometry(s.panel), s.geometry(s.screen)]

    def docked(self, s):
        mx, my, _, mh = s.frame_geometry(s.menu)
        px, py, pw, _ = s.geometry(s.panel)
        sx, sy, _, _ = s.geometry(s.screen)
        return (px, py) == (mx, my + mh) and (sx, sy) == (mx + pw, my + mh)

    def test_whole_set_on_the_screen_at_start(self):
        # Where the pointer stands when the program starts, and whether the set must move.
        for pointer, moves in (((1100, 790), True), ((400, 120), False)):
            with self.subTest(pointer=pointer):
                s = self.session_placing_under(pointer)
                s.start()
                s.wait_for(lambda: self.docked(s), 3, "the set docked")
                for x, y, w, h in self.boxes(s):
                    self.assertTrue(0 <= x and x + w <= WIDTH and 0 <= y and y + h <= HEIGHT,
                                    f"{(x, y, w, h)} is not on the {WIDTH}x{HEIGHT} screen")
                bottom = max(y + h for _, y, _, h in self.boxes(s))
                moved = "set moved onto the screen" in s.output()
                self.assertEqual(moved, moves, s.output())
                if moves:
                    self.assertEqual(bottom, HEIGHT, "moved just as far as it had to")
                    # Moved half off the screen later, the set stays there, docked.
                    mx, _, _, _ = s.frame_geometry(s.menu)
                    s.x("xdotool", "windowmove", s.menu, str(mx), str(HEIGHT - 200))
                    s.wait_for(lambda: s.frame_geometry(s.menu)[1] > HEIGHT - 250, 3, "the move")
                    time.sleep(1)
                    self.assertGreater(s.frame_geometry(s.menu)[1], HEIGHT - 250)
                    self.assertTrue(self.docked(s))
                    self.assertGreater(s.geometry(s.screen)[1] + 347, HEIGHT)
                s.close()


if __name__ == "__main__":
    harness.main()
