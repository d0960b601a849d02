"""The main window starts as a strip spanning the two satellites and ends the program at once."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from kadrixtest import menu  # noqa: E402


class MainWindow(harness.E2ETest):
    def test_strip_size_and_exit_through_the_menu(self):
        s = self.session()
        s.start()
        _, _, width, height = s.frame_geometry(s.menu)
        left, right, top, bottom = s.frame_extents(s.menu)
        self.assertEqual(width, 705)
        # 660 twips, or just the frame and the menu bar where a tall title bar needs more.
        client_height = s.geometry(s.menu)[3]
        self.assertTrue(height == 44 or (height > 44 and client_height <= 30),
                        f"outer height {height}, client {client_height}, frame {top}+{bottom}")
        menu.exit_program(s)
        started = time.time()
        code = s.wait_exit(timeout=5)
        self.assertEqual(code, 0, s.output())
        self.assertLess(time.time() - started, 1.5)

    def test_alt_f4_on_any_window_ends_at_once(self):
        for target in ("menu", "panel", "screen"):
            with self.subTest(window=target):
                s = self.session()
                s.start()
                wid = getattr(s, target)
                s.activate(wid)
                s.key("alt+F4", wid=None)
                self.assertEqual(s.wait_exit(timeout=5), 0, s.output())
                s.close()


if __name__ == "__main__":
    harness.main()
