"""The file settings dialog in the real program: it switches the set off, takes files dragged
from another program, saves the playlist byte for byte, keeps everything on Cancel, and keeps
everything and stays open when the playlist's folder is read-only."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from kadrixtest import colours, menu, twips  # noqa: E402
from kadrixtest.playlist import playlist_bytes  # noqa: E402
from kadrixtest.twips import (DIALOG_CANCEL as CANCEL, DIALOG_KILL as KILL,  # noqa: E402
                              DIALOG_LIST as LIST, DIALOG_OK as OK, DIALOG_TITLE as TITLE)

AUTOPLAY_BOX = (twips.DIALOG_AUTOPLAY[0] + 90, twips.DIALOG_AUTOPLAY[1] + 120)


def playlist(*entries):
    return playlist_bytes(entries)


def drag_source():
    path = os.environ.get("KADRIX_DRAGSOURCE")
    if not path:
        path = os.path.join(os.path.dirname(os.path.abspath(harness.E2ETest.binary)), "tests", "dragsource")
    return path


class Setting(harness.E2ETest):
    def open_dialog(self, s):
        return menu.open_settings(s)

    def store_rows(self, s):
        return s._sql("SELECT application, section, key, value FROM settings ORDER BY key;")

    def wait_black(self, s, seconds):
        s.wait_for(lambda: colours.name(s.player_area_colour()) == "black", seconds,
                   "the screen to be black")

    @staticmethod
    def end_source(source):
        if source.poll() is None:
            source.kill()
        source.wait(timeout=10)
        source.stdout.close()

    def drag_onto_list(self, s, dialog, files):
        source = subprocess.Popen([drag_source(), *files], env=s.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(self.end_source, source)
        wid = s.window("dragsource")
        s.wait_for(lambda: s.is_viewable(wid), 5, "the drag source")
        time.sleep(0.3)
        sx, sy, sw, sh = s.geometry(wid)
        dx, dy, _, _ = s.geometry(dialog)
        left, top, width, height = twips.rect_pixels(LIST)
        x0, y0 = sx + sw // 2, sy + sh // 2
        x1, y1 = dx + left + width // 2, dy + top + height // 2
        s.x("xdotool", "mousemove", "--sync", str(x0), str(y0))
        s.x("xdotool", "mousedown", "1")
        steps = 20
        for i in range(1, steps + 1):
            s.x("xdotool", "mousemove", str(x0 + (x1 - x0) * i // steps), str(y0 + (y1 - y0) * i // steps))
            time.sleep(0.03)
        time.sleep(0.3)
        s.x("xdotool", "mouseup", "1")
        action = source.stdout.readline().strip()
        # The list fetches the dropped file list from the source once the drop is done.
        time.sleep(1.0)
        return action

    def test_opening_while_playing_switches_the_set_off(self):
        s = self.session()
        clip = s.clip("red.mp4", seconds=30, colour="red")
        s.write_playlist([clip])
        s.store_set("AutoPlay", "1")
        s.start()
        s.wait_for(lambda: colours.name(s.player_area_colour()) == "red", 10, "the clip to play")
        dialog = self.open_dialog(s)
        # Out of the way of the screen, to see what the screen shows.
        s.x("xdotool", "windowmove", "--sync", dialog, "0", "0", check=False)
        self.wait_black(s, 2)
        # The dialog sits above its main window and has no taskbar button of its own.
        transient = s.x("xprop", "-id", dialog, "WM_TRANSIENT_FOR").stdout
        self.assertEqual(int(transient.split("#")[1], 16), int(s.menu, 16), transient)
        s.screenshot(os.path.join(s.tmp, "dialog.png"))
        s.activate(dialog)
        s.key("Escape")
        s.wait_for(lambda: s.find_window(TITLE) is None, 5, "the dialog to close")
        time.sleep(2.5)  # longer than the warm-up: the set stays off
        self.wait_black(s, 1)

    def test_drop_from_another_program_then_ok(self):
        s = self.session()
        first = os.path.join(s.media, "第一.mp4")
        dropped = [os.path.join(s.media, "新 聞.mp4"), os.path.join(s.media, "b.mkv")]
        for path in [first, *dropped]:
            open(path, "wb").close()
        s.write_playlist([first])
        s.start()
        dialog = self.open_dialog(s)
        self.assertEqual(self.drag_onto_list(s, dialog, dropped), "copy")
        s.activate(dialog)
        s.key("Return")
        s.wait_for(lambda: s.find_window(TITLE) is None, 5, "the dialog to close")
        self.assertEqual(s.playlist_bytes(), playlist(first, *dropped))
        self.assertEqual(s.store_get("AutoPlay"), "0")
        # The dropped files are only named, never moved.
        for path in dropped:
            self.assertTrue(os.path.exists(path))
        time.sleep(2.5)
        self.wait_black(s, 1)
        self.assertIsNone(s.proc.poll())

    def test_cancel_keeps_the_file_and_the_store(self):
        s = self.session()
        # Real clips: the stopped set then stays on its item, and the position watch has
        # nothing new to store while the dialog is open.
        entries = [s.clip("a.mp4"), s.clip("b.mp4", colour="blue")]
        s.write_playlist(entries)
        s.store_set("AutoPlay", "0")
        s.start()
        time.sleep(0.5)
        for how in ("cancel", "Escape", "alt+F4"):
            with self.subTest(how=how):
                file_before = s.playlist_bytes()
                store_before = self.store_rows(s)
                dialog = self.open_dialog(s)
                s.click_twips(dialog, LIST[0] + 300, LIST[1] + 100)  # the first entry
                s.click_centre_twips(dialog, *KILL)
                s.click_twips(dialog, *AUTOPLAY_BOX)
                if how == "cancel":
                    s.click_centre_twips(dialog, *CANCEL)
                else:
                    s.activate(dialog)
                    s.key(how)
                s.wait_for(lambda: s.find_window(TITLE) is None, 5, "the dialog to close")
                self.assertIsNone(s.proc.poll(), s.output())
                self.assertEqual(s.playlist_bytes(), file_before)
                self.assertEqual(self.store_rows(s), store_before)

    def test_read_only_folder_keeps_everything_and_the_dialog(self):
        # Root may write anywhere, so the program runs as an ordinary user whose own folder and
        # data folder, where the playlist then lives, are both read-only.
        s = self.session(user=65534, app_writable=False)
        entries = [os.path.join(s.media, name) for name in ("a.mp4", "b.mp4")]
        s.write_playlist(entries)
        folder = os.path.dirname(s.playlist_path)
        for path in (folder, s.playlist_path):
            os.chown(path, 0, 0)
        s.store_set("AutoPlay", "0")
        s.start()
        file_before = s.playlist_bytes()
        dialog = self.open_dialog(s)
        s.click_twips(dialog, LIST[0] + 300, LIST[1] + 100)
        s.click_centre_twips(dialog, *KILL)
        s.click_twips(dialog, *AUTOPLAY_BOX)
        windows_before = set(s.client_windows())
        s.click_centre_twips(dialog, *OK)

        def message():
            new = [w for w in set(s.client_windows()) - windows_before if s.caption(w) == TITLE]
            return new[0] if new else None
        box = s.wait_for(message, 5, "the message")
        s.screenshot(os.path.join(s.tmp, "message.png"))
        self.assertEqual(s.playlist_bytes(), file_before)
        self.assertEqual(s.store_get("AutoPlay"), "0")
        s.activate(box)
        s.key("Return")
        s.wait_for(lambda: box not in s.client_windows(), 5, "the message to close")
        self.assertIn(dialog, s.client_windows())
        self.assertEqual(s.playlist_bytes(), file_before)

        # Once the folder may be written, OK in the same dialog saves what the user had.
        os.chown(folder, 65534, 65534)
        os.chown(s.playlist_path, 65534, 65534)
        s.click_centre_twips(dialog, *OK)
        s.wait_for(lambda: s.find_window(TITLE) is None, 5, "the dialog to close")
        self.assertEqual(s.playlist_bytes(), playlist(entries[1]))
        self.assertEqual(s.store_get("AutoPlay"), "1")


if __name__ == "__main__":
    harness.main()
