"""What a blind user hears: the real set with Orca, Debian's screen reader, on an accessibility
bus of the test's own, its speech read from Orca's debug log (lines "SPEECH OUTPUT:"). The
switch and the knob are heard whether or not they hold the focus, Tab reaches them from the
screen and goes back, 無訊號 is heard as it comes up and whenever its reason changes, and the
screen says which file plays when it takes the focus."""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import test_accessibility  # noqa: E402
from kadrixtest.twips import PANEL_SWITCH_OFF, PANEL_SWITCH_ON  # noqa: E402

SPEAKER = (1875 + 390, 375 + 337)  # the speaker's picture: no control, in twips on the panel


@unittest.skipUnless(shutil.which("orca"), "Orca is not installed (scripts/setup test)")
class Orca(harness.E2ETest):
    start_buses = test_accessibility.Accessibility.start_buses

    def start_orca(self, s):
        self.log_path = os.path.join(s.tmp, "orca.log")
        env = dict(s.env, HOME=os.path.join(s.tmp, "orca-home"))
        os.makedirs(env["HOME"])
        self.orca_out = open(os.path.join(s.tmp, "orca.out"), "w")
        self.addCleanup(self.orca_out.close)
        orca = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__),
                                 "orca_unbuffered.py"), self.log_path, "--replace"], env=env,
                                stdout=self.orca_out, stderr=subprocess.STDOUT,
                                start_new_session=True)
        self.addCleanup(test_accessibility.end_group, orca)
        # Kept where asked, for reading what Orca made of each event.
        if os.environ.get("KADRIX_ORCA_LOG"):
            self.addCleanup(lambda: shutil.copy(self.log_path, os.environ["KADRIX_ORCA_LOG"]))
        try:
            s.wait_for(lambda: self.speech(), 30, "Orca to speak")
        except AssertionError:
            with open(self.orca_out.name) as f:
                raise AssertionError("Orca said nothing:\n" + f.read()[-3000:]) from None

    def speech(self):
        """Everything Orca has said, in order."""
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return re.findall(r"SPEECH OUTPUT: '([^']*)'", f.read())
        except FileNotFoundError:
            return []

    def hear(self, s, *parts, since, timeout=20):
        """Waits until Orca has said, after `since` utterances, one utterance holding every
        part; returns it."""
        def said():
            for line in self.speech()[since:]:
                if all(part in line for part in parts):
                    return line
            return None
        return s.wait_for(said, timeout, f"Orca to say {parts}; it said {self.speech()[since:]}")

    def mark(self):
        time.sleep(0.3)  # what the last step brought is said by now
        return len(self.speech())

    def test_orca_tells_what_the_set_does(self):
        s = self.session()
        self.start_buses(s)
        self.start_orca(s)
        missing = os.path.join(s.media, "一.mp4")
        broken = os.path.join(s.media, "壞.mp4")
        with open(broken, "w") as f:
            f.write("this is no video\n")
        good = s.clip("二.mp4", seconds=30, colour="red")
        s.write_playlist([missing])
        s.start()
        heard = {}

        # A click on the panel hands the focus to the screen; Space there works the rocker.
        s.click_twips(s.panel, *SPEAKER)
        at = self.mark()
        s.key("space")
        heard["Space on"] = self.hear(s, "電源 開", since=at)
        # On, with a list of a file that is not there: 無訊號 comes up, naming it.
        heard["無訊號 up"] = self.hear(s, "無訊號", "找不到播放清單中的檔案", missing, since=at,
                                      timeout=20)
        at = self.mark()
        s.key("Down")
        heard["Down"] = self.hear(s, "音量 中", since=at)

        # The list rewritten to a file that is there but does not play: the reason changes.
        at = self.mark()
        s.write_playlist([broken])
        heard["reason changed"] = self.hear(s, "無訊號", "都無法播放", broken, since=at,
                                            timeout=20)
        # To a file that plays: its name, the screen holding the focus.
        at = self.mark()
        s.write_playlist([good])
        heard["item"] = self.hear(s, "二.mp4", since=at, timeout=20)

        at = self.mark()
        s.key("space")
        heard["Space off"] = self.hear(s, "電源 關", since=at)

        # Tab reaches the switch, then the knob; each says what it is and where it stands, and
        # works by its keys with the focus kept there.
        at = self.mark()
        s.key("Tab")
        heard["Tab to the switch"] = self.hear(s, "電源", "check box", since=at)
        at = self.mark()
        s.key("space")
        heard["Space on the switch"] = self.hear(s, "checked", since=at)
        at = self.mark()
        s.key("Tab")
        heard["Tab to the knob"] = self.hear(s, "音量", "slider", since=at)
        at = self.mark()
        s.key("Down")
        heard["Down on the knob"] = self.hear(s, "音量 低", since=at)
        # Tab once more: back on the screen, which says which file plays.
        at = self.mark()
        s.key("Tab")
        heard["Tab back to the screen"] = self.hear(s, "螢幕", "二.mp4", since=at)

        # A click on the switch's 關 half works it and hands the focus to the screen.
        at = self.mark()
        s.click_centre_twips(s.panel, *PANEL_SWITCH_OFF)
        heard["click on 關"] = self.hear(s, "電源 關", since=at)
        # Said after the screen's own words that the click's focus change brings, which would
        # otherwise cut it off.
        time.sleep(1.5)
        after = self.speech()[at:]
        self.assertFalse([line for line in after[after.index(heard["click on 關"]):]
                          if "frame" in line], after)

        # The empty list: 無訊號 says where files are added.
        s.click_centre_twips(s.panel, *PANEL_SWITCH_ON)
        at = self.mark()
        s.write_playlist([])
        heard["empty list"] = self.hear(s, "無訊號", "播放清單是空的", since=at, timeout=20)

        for step, line in heard.items():
            print(f"{step}: {line}", file=sys.stderr)


if __name__ == "__main__":
    harness.main()
