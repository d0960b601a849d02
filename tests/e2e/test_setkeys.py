"""The set without a mouse and with nothing to play, on the real program: the keys on the
screen and the main window, and the "無訊號" screen of a set that is on over an empty list or a
list of files that are not there, with the lines under it that say why."""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import test_panel  # noqa: E402
from test_panel import IG_S_OFF, IG_S_ON, SPEAKER  # noqa: E402

IG_S_VOL1 = (4050, 2100, 315, 465)
IG_S_VOL2 = (3600, 2250, 315, 465)
KNOB = (195, 60, 113, 144)     # the knob picture on the panel, in pixels
HINT = (40 + 20, 50 + 150, 309 - 40, 40)  # the player area's lower part, where the hint goes


class SetKeys(harness.E2ETest):
    # What the screen and the switch show, read as the panel's own tests read them.
    area = test_panel.Panel.area
    switch_shows = test_panel.Panel.switch_shows
    wait_until_lit = test_panel.Panel.wait_until_lit

    def knob(self, s):
        return s.mean(s.panel, *KNOB)

    def test_keys_work_the_switch_and_the_knob(self):
        s = self.session()
        s.write_playlist([s.clip("red.mp4", seconds=10, colour="red")])
        s.start()
        # A click on the panel off its controls hands the keyboard focus to the screen.
        s.click_twips(s.panel, *SPEAKER)
        time.sleep(0.3)
        s.key("space")
        pressed = time.time()
        lit, dark = self.wait_until_lit(s, pressed)
        self.assertEqual(lit, "red")
        self.assertTrue(all(name == "black" for _, name in dark), dark)
        self.assertGreater(time.time() - pressed, 1.5, "the picture came up before the warm-up ended")
        self.assertEqual(self.switch_shows(s), "on")

        # Down turns the knob to where a click on its middle hot spot does; Up at high and a
        # second Down past low leave it there.
        high = self.knob(s)
        s.key("Up")
        time.sleep(0.3)
        self.assertEqual(self.knob(s), high)
        s.key("Down")
        time.sleep(0.3)
        by_key = self.knob(s)
        self.assertNotEqual(by_key, high)
        s.click_centre_twips(s.panel, *IG_S_VOL1)
        s.click_centre_twips(s.panel, *IG_S_VOL2)
        time.sleep(0.3)
        self.assertEqual(self.knob(s), by_key)

        # Space on the main window, where the desktop puts the focus at the start: off.
        s.activate(s.menu)
        s.key("space")
        s.wait_for(lambda: self.area(s) == "black", 1.5, "the screen to go black")
        self.assertEqual(self.switch_shows(s), "off")

    def test_no_signal_until_a_picture_plays(self):
        for case, with_entry in (("empty list", False), ("a file that is not there", True)):
            with self.subTest(case):
                s = self.session()
                later = os.path.join(s.media, "later.mp4")
                s.write_playlist([later] if with_entry else [])
                s.start()
                s.click_centre_twips(s.panel, *IG_S_ON)
                time.sleep(1.5)
                self.assertEqual(self.area(s), "black", "the warm-up stays black")
                s.wait_for(lambda: harness.no_signal(s.player_area_colour()), 3, "無訊號")
                shot = s.screenshot()
                # Lines under the words: for an empty list where files are added, for a file
                # that is not there which one.
                self.assertGreater(s.brightness(s.screen, *HINT, shot), 60)

                s.click_centre_twips(s.panel, *IG_S_OFF)
                s.wait_for(lambda: self.area(s) == "black", 1.5, "off to be black")
                if with_entry:
                    s.click_centre_twips(s.panel, *IG_S_ON)
                    s.wait_for(lambda: harness.no_signal(s.player_area_colour()), 5, "無訊號 again")
                    # The file appears: the watch gives it to the player again, and it plays.
                    red = s.clip("red.mp4", seconds=10, colour="red")
                    shutil.move(red, later)
                    s.wait_for(lambda: self.area(s) == "red", 5, "the picture")


if __name__ == "__main__":
    harness.main()
