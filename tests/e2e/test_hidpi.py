"""Twice the density, by QT_SCALE_FACTOR=2 or by Xft.dpi: 192: every picture on the screen is
the one drawn at twice its size, not the small one scaled up, and the main window shows its
menu with no empty band under it."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

PICTURES = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "pictures")
# Pictures on the panel and the screen: window, picture, left and top in twips, and the size in
# pixels of the part looked at, from the picture's top-left corner (of the bezel the frame above
# the black cover).
SHOWN = [
    ("panel", "switch_off", 450, 900, 38, 137),
    ("panel", "knob_high", 2925, 900, 113, 144),
    ("panel", "speaker", 1875, 375, 52, 45),
    ("screen", "bezel", 0, 0, 384, 50),
]


class HiDpi(harness.E2ETest):
    def session_at(self, how):
        s = self.session(screen="2560x1600")
        if how == "QT_SCALE_FACTOR=2":
            s.env["QT_SCALE_FACTOR"] = "2"
        else:
            s.x("sh", "-c", "echo 'Xft.dpi: 192' | xrdb -merge")
        s.start()
        time.sleep(0.5)
        return s

    def distance(self, s, a, b):
        out = s.x("compare", "-metric", "RMSE", a, b, "null:", check=False).stderr
        return float(out.split("(")[1].split(")")[0])

    def check_pictures(self, s, shot):
        for window, name, left, top, width, height in SHOWN:
            wx, wy, _, _ = s.geometry(getattr(s, window))
            shown = os.path.join(s.tmp, f"{name}-shown.png")
            s.x("convert", shot, "-crop", f"{2 * width}x{2 * height}+{wx + 2 * left // 15}+{wy + 2 * top // 15}",
                "+repage", shown)
            sharp = os.path.join(s.tmp, f"{name}-2x.png")
            s.x("convert", os.path.join(PICTURES, f"{name}@2x.png"), "-crop",
                f"{2 * width}x{2 * height}+0+0", "+repage", sharp)
            sharp = self.distance(s, shown, sharp)
            scaled = []
            for how in ("point", "triangle"):
                up = os.path.join(s.tmp, f"{name}-{how}.png")
                s.x("convert", os.path.join(PICTURES, f"{name}.png"), "-crop", f"{width}x{height}+0+0",
                    "+repage", "-filter", how, "-resize", "200%", up)
                scaled.append(self.distance(s, shown, up))
            print(f"{name}: {sharp:.4f} from its 2x picture, {min(scaled):.4f} from the 1x one scaled up")
            self.assertLess(sharp, 0.005, name)
            self.assertGreater(min(scaled), 0.02, name)

    def band_under_menu(self, s, shot):
        """Device pixels of the main window's client area under the lowest ink of its menu
        captions (the access keys' underlines): the menu bar's own margin, and any band."""
        x, y, w, h = s.geometry(s.menu)
        out = s.x("convert", shot, "-crop", f"{w // 3}x{h}+{x}+{y}", "+repage", "-colorspace", "gray",
                  "-threshold", "50%", "-scale", f"1x{h}!", "-depth", "8", "txt:-").stdout
        inked = [i for i, line in enumerate(out.splitlines()[1:]) if "gray(255)" not in line]
        self.assertTrue(inked, "no menu captions on the main window")
        return h - 1 - max(inked)

    def test_sharp_pictures_and_no_band(self):
        for how in ("QT_SCALE_FACTOR=2", "Xft.dpi: 192"):
            with self.subTest(how):
                s = self.session_at(how)
                shot = s.screenshot()
                self.check_pictures(s, shot)
                band = self.band_under_menu(s, shot)
                print(f"{how}: {band} device pixels under the menu captions")
                # The menu bar's own margin under its captions is 3 px here; a band was 35.
                self.assertLessEqual(band, 12)
                s.close()


if __name__ == "__main__":
    harness.main()
