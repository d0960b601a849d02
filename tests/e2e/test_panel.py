"""The panel's switch on the real program and the real player: the dark warm-up, the endless
loop of the list, switching off, auto-play, and the resume after the program was killed."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from kadrixtest import twips  # noqa: E402
from kadrixtest.colours import name as colour_name  # noqa: E402
# Hot spots and a point on the rocker's picture outside both, in twips on the panel.
from kadrixtest.twips import PANEL_SWITCH_OFF as IG_S_OFF, PANEL_SWITCH_ON as IG_S_ON  # noqa: E402
from kadrixtest.twips import PANEL_SPEAKER as SPEAKER  # noqa: E402

GLYPH_OFF = (450 + 285, 900 + 150)   # the 關 above the rocker
GLYPH_ON = (450 + 285, 900 + 1900)   # the 開 below it
# The rocker inside the switch picture (at 30, 60 px on the panel): its upper and lower edge,
# where the dark band shows which way it is pressed.
ROCKER_X, ROCKER_W = 30 + 8, 22
ROCKER_TOP_Y, ROCKER_BOTTOM_Y, BAND_H = 60 + 42, 60 + 83, 7


class Panel(harness.E2ETest):
    def area(self, s):
        return colour_name(s.player_area_colour())

    def switch_shows(self, s):
        shot = s.screenshot()
        top = s.brightness(s.panel, ROCKER_X, ROCKER_TOP_Y, ROCKER_W, BAND_H, shot)
        bottom = s.brightness(s.panel, ROCKER_X, ROCKER_BOTTOM_Y, ROCKER_W, BAND_H, shot)
        if top < bottom - 20:
            return "on"
        if bottom < top - 20:
            return "off"
        return "unclear"

    def position(self, s):
        text = s.store_get("LastPos")
        try:
            return float(text)
        except (TypeError, ValueError):
            return None

    def wait_until_lit(self, s, clicked_at, timeout=10):
        """Samples the area until it shows a clip; returns the colours seen before that, each
        with the seconds since the click."""
        dark = []
        deadline = clicked_at + timeout
        while time.time() < deadline:
            name = self.area(s)
            if name in ("red", "blue"):
                return name, dark
            dark.append((time.time() - clicked_at, name))
        self.fail(f"the picture never came up; seen {dark[-5:]}\n{s.output()}")

    def wait_for_stopped_restart(self, s):
        s.kill9()
        s.wait_for(lambda: s.find_window("Velmora") is None, 10, "the killed program's windows to go")
        s.start()

    def test_warm_up_loop_and_off(self):
        s = self.session()
        red, blue = s.clip("red.mp4", seconds=2, colour="red"), s.clip("blue.mp4", seconds=2, colour="blue")
        s.write_playlist([red, blue])
        s.start()
        self.assertEqual(self.area(s), "black")
        self.assertEqual(self.switch_shows(s), "off")

        s.click_centre_twips(s.panel, *IG_S_ON)
        clicked = time.time()
        lit, dark = self.wait_until_lit(s, clicked)
        self.assertTrue(all(name == "black" for _, name in dark), dark)
        self.assertGreater(time.time() - clicked, 1.5, "the picture came up before the warm-up ended")
        self.assertEqual(self.switch_shows(s), "on")

        # The list goes round: the stored index goes 0, 1, 0, and both colours show.
        indexes, colours = [], {lit}
        deadline = time.time() + 20
        while time.time() < deadline and indexes[-3:] != ["0", "1", "0"]:
            index = s.store_get("LastIndex")
            if not indexes or indexes[-1] != index:
                indexes.append(index)
            colours.add(self.area(s))
        self.assertEqual(indexes[-3:], ["0", "1", "0"], indexes)
        self.assertLessEqual({"red", "blue"}, colours)

        # Clicking the rocker's picture off its hot spots changes nothing.
        s.click_twips(s.panel, *GLYPH_OFF)
        time.sleep(0.5)
        self.assertIn(self.area(s), ("red", "blue"))
        self.assertEqual(self.switch_shows(s), "on")

        # Off in the middle of an item, so that no item's end falls just after it.
        s.wait_for(lambda: 0.4 < (self.position(s) or 0) < 1.2, 10, "the middle of an item")
        s.click_centre_twips(s.panel, *IG_S_OFF)
        s.wait_for(lambda: self.area(s) == "black", 1.5, "the screen to go black")
        self.assertEqual(self.switch_shows(s), "off")
        time.sleep(0.3)
        stopped_at = s.store_get("LastPos")
        time.sleep(1.5)
        self.assertEqual(s.store_get("LastPos"), stopped_at)

        s.click_twips(s.panel, *GLYPH_ON)
        time.sleep(2.5)
        self.assertEqual(self.area(s), "black")
        self.assertEqual(self.switch_shows(s), "off")
        self.assertEqual(s.store_get("LastPos"), stopped_at)

        # Nor does the speaker between the rocker and the knob.
        s.click_twips(s.panel, *SPEAKER)
        time.sleep(0.5)
        self.assertEqual(self.switch_shows(s), "off")

    def test_warm_up_lasts_two_seconds(self):
        """From the release of the click on 開 to the first picture painted: 2000 ms within
        50 ms, read from the program's own log of its paints on the same clock as the click;
        and what is painted first is a picture of the item, not a black frame."""
        s = self.session()
        # 100 frames a second, so that the next frame after the start of playback follows
        # within 10 ms and the figure is the warm-up's, not the clip's frame interval.
        s.write_playlist([s.clip("red.mp4", seconds=30, colour="red", rate=100)])
        s.env.update(QT_LOGGING_RULES="kadrix.player.debug=true",
                     QT_MESSAGE_PATTERN="%{time boot} %{category} %{message}")
        s.start()
        px, py, _, _ = s.geometry(s.panel)

        def press_and_release(spot):
            left, top, width, height = spot
            s.x("xdotool", "mousemove", "--sync", str(px + twips.to_pixels(left + width / 2)),
                str(py + twips.to_pixels(top + height / 2)))
            s.x("xdotool", "mousedown", "1")
            time.sleep(0.1)
            before = time.clock_gettime(time.CLOCK_MONOTONIC)
            s.x("xdotool", "mouseup", "1")
            return before, time.clock_gettime(time.CLOCK_MONOTONIC)

        measured = []
        for _ in range(3):
            logged = len(s.output())
            released_after, released_before = press_and_release(IG_S_ON)

            def first_paint():
                for line in s.output()[logged:].splitlines():
                    fields = line.split()
                    if len(fields) == 4 and fields[3] == "painted":
                        return float(fields[0]), fields[2]
                return None

            # The first paint once the cover goes is the stopped frame at the area's new size
            # (a redraw) or a new one, never black ("blank").
            shown, kind = s.wait_for(first_paint, 6, "the first picture after the warm-up")
            self.assertIn(kind, ("frame", "redraw"), "the player area was painted black first")
            earliest, latest = (shown - released_before) * 1000, (shown - released_after) * 1000
            measured.append(round((earliest + latest) / 2))
            self.assertGreaterEqual(earliest, 1950, f"{earliest:.0f}..{latest:.0f} ms")
            self.assertLessEqual(latest, 2050, f"{earliest:.0f}..{latest:.0f} ms")
            press_and_release(IG_S_OFF)
            time.sleep(0.3)
        print(f"release to first picture: {measured} ms")

    def test_auto_play_switches_on_at_start(self):
        s = self.session(store={"AutoPlay": "1"})
        s.write_playlist([s.clip("red.mp4", seconds=2, colour="red")])
        s.start()
        started = time.time()
        self.assertEqual(self.switch_shows(s), "on")
        lit, dark = self.wait_until_lit(s, started)
        self.assertEqual(lit, "red")
        self.assertTrue(all(name == "black" for _, name in dark), dark)

    def test_started_at_an_items_end_the_next_waits_for_the_switch(self):
        """The stored place at the very end of an item, as a kill can leave it: the list moves
        on to the next item, which stays stopped at its start while the set is off or warming up
        and plays from there once the screen is lit."""
        for auto_play in ("0", "1"):
            with self.subTest(auto_play=auto_play):
                s = self.session(store={"LastIndex": "0", "LastPos": "1.96", "AutoPlay": auto_play})
                s.write_playlist([s.clip("red.mp4", seconds=2, colour="red"),
                                  s.clip("blue.mp4", seconds=6, colour="blue")])
                s.start()
                started = time.time()
                s.wait_for(lambda: s.store_get("LastIndex") == "1", 10, "the next item")
                if auto_play == "0":
                    time.sleep(1.5)
                    self.assertEqual(self.area(s), "black")
                    self.assertEqual(self.position(s), 0.0, "the next item played while off")
                    s.click_centre_twips(s.panel, *IG_S_ON)
                    started = time.time()
                lit, _ = self.wait_until_lit(s, started)
                self.assertEqual(lit, "blue")
                # The warm-up's two seconds were not played behind the black screen.
                self.assertLess(self.position(s), 1.0)
                s.close()

    def test_resume_after_kill(self):
        s = self.session()
        red, blue = s.clip("red.mp4", seconds=4, colour="red"), s.clip("blue.mp4", seconds=4, colour="blue")
        s.write_playlist([red, blue])
        s.start()
        s.click_centre_twips(s.panel, *IG_S_ON)
        s.wait_for(lambda: s.store_get("LastIndex") == "1" and 1.5 <= (self.position(s) or 0) < 3.0,
                   20, "the second item at 1.5 s")
        self.wait_for_stopped_restart(s)
        stored = self.position(s)
        self.assertEqual(s.store_get("LastIndex"), "1")
        self.assertTrue(1.4 <= stored < 3.0, stored)

        # Back stopped, behind the black screen, still on the second item where it was.
        self.assertEqual(self.area(s), "black")
        self.assertEqual(self.switch_shows(s), "off")
        time.sleep(1.0)
        self.assertEqual(s.store_get("LastIndex"), "1")
        self.assertAlmostEqual(self.position(s), stored, delta=0.15)

        s.click_centre_twips(s.panel, *IG_S_ON)
        lit, _ = self.wait_until_lit(s, time.time())
        self.assertEqual(lit, "blue")
        # The position moves on from where it was stored, not from the item's start.
        seen = []
        deadline = time.time() + 5
        while time.time() < deadline and (not seen or seen[-1] < stored + 0.5):
            if s.store_get("LastIndex") != "1":
                break
            value = self.position(s)
            if value is not None:
                seen.append(value)
        self.assertTrue(seen and seen[-1] >= stored + 0.5, seen)
        self.assertTrue(all(v >= stored - 0.2 for v in seen), seen)


if __name__ == "__main__":
    harness.main()
