"""The About window of the running program: Help > About opens it over the set, Esc, Enter and
its close button close it and nothing else, its link hands the home page to the desktop, the
splash never shows again, and the set plays on under it."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from kadrixtest import menu  # noqa: E402

HOME_PAGE = "https://quillmere.example/velmora"
SPLASH = "載入中..."
ABOUT = "關於"


class About(harness.E2ETest):
    def open_about(self, s):
        menu.choose(s, menu.HELP, menu.ABOUT)
        wid = s.window(ABOUT, timeout=5)
        s.wait_for(lambda: s.is_viewable(wid), 5, "the About window to show")
        return wid

    def assert_splash_hidden(self, s):
        wid = s.find_window(SPLASH)
        self.assertTrue(wid is None or not s.is_viewable(wid), "the splash window is showing")

    def test_opens_and_closes_each_way_and_the_program_still_ends_at_once(self):
        s = self.session()
        s.start()
        self.assert_splash_hidden(s)
        for way in ("Escape", "Return", "KP_Enter", "alt+F4"):
            with self.subTest(way=way):
                about = self.open_about(s)
                x, y, width, height = s.geometry(about)
                self.assertEqual((width, height), (399, 381))
                # Centred on the 1280 x 1024 screen (its frame makes it a little lower).
                self.assertLessEqual(abs(x + width / 2 - 640), 2)
                self.assertLessEqual(abs(y + height / 2 - 512), 40)
                self.assertIn("WM_TRANSIENT_FOR", s.x("xprop", "-id", about, "WM_TRANSIENT_FOR").stdout)
                self.assert_splash_hidden(s)
                s.activate(about)
                s.key(way)
                s.wait_for(lambda: s.find_window(ABOUT) is None, 5, f"the About window to close by {way}")
                self.assertIsNone(s.proc.poll(), f"the program ended when About closed by {way}")
                self.assert_splash_hidden(s)
        s.activate(s.menu)
        s.key("alt+F4")
        started = time.time()
        self.assertEqual(s.wait_exit(timeout=5), 0, s.output())
        self.assertLess(time.time() - started, 1.5)

    def test_link_hands_the_home_page_to_the_desktop_and_stays_open(self):
        s = self.session()
        bin_dir = os.path.join(s.tmp, "bin")
        os.makedirs(bin_dir)
        record = os.path.join(s.tmp, "xdg-open.args")
        fake = os.path.join(bin_dir, "xdg-open")
        with open(fake, "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf "%s\\n" "$a"; done > "$0.tmp"\n'
                    f'mv "$0.tmp" "{record}"\n')
        os.chmod(fake, 0o755)
        s.env["PATH"] = bin_dir + os.pathsep + s.env.get("PATH", "")
        s.start()
        about = self.open_about(s)
        # On the link's text, near its left end (the label starts at 5, 355 px).
        s.click(about, 40, 363)
        s.wait_for(lambda: os.path.exists(record), 5, "the desktop's URL opener to be run")
        with open(record) as f:
            self.assertEqual(f.read().splitlines(), [HOME_PAGE])
        time.sleep(0.3)
        self.assertTrue(s.is_viewable(about), "the About window closed after the link")
        self.assertEqual(s.find_window(ABOUT), about)

    def test_the_set_plays_on_and_stays_docked_under_the_about_window(self):
        s = self.session()
        clip = s.clip("long.mp4", seconds=12)
        s.write_playlist([clip])
        s.store_set("AutoPlay", 1)
        s.start()
        # Past the warm-up, playing.
        s.wait_for(lambda: float(s.store_get("LastPos") or 0) > 0.3, 10, "playback to start")
        self.open_about(s)
        first = float(s.store_get("LastPos"))
        time.sleep(1.5)
        second = float(s.store_get("LastPos"))
        self.assertGreater(second - first, 1.0, "playback stopped under the About window")

        mx, my, _, _ = s.frame_geometry(s.menu)
        s.x("xdotool", "windowmove", s.menu, str(mx + 60), str(my + 40))
        menu_frame = s.wait_for(lambda: s.frame_geometry(s.menu)[0] != mx and s.frame_geometry(s.menu),
                                5, "the main window to move")
        s.wait_for(lambda: s.frame_geometry(s.panel)[:2] == (menu_frame[0], menu_frame[1] + menu_frame[3]),
                   5, "the panel to follow the main window")


if __name__ == "__main__":
    harness.main()
