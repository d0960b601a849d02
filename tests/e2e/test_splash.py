"""The splash stands on the screen, painted with its picture, from the start of the start-up to
its last step. The start-up takes a few milliseconds, so the program runs under gdb, which holds
it at two of its steps while the screen is looked at: right after the splash was shown, and
just before it is unloaded."""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

PICTURE = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "pictures", "splash.png")
# Where the start-up is held: the step after the splash was shown, and the last before it goes.
HOLDS = ["fMenu::setHeight", "fMenu::setWidth"]


class Splash(harness.E2ETest):
    def start_held(self, s):
        """Starts the program under gdb, stopping at each of HOLDS until the test lets it go."""
        args = ["gdb", "-nx", "-batch", "-q", "-ex", "set pagination off",
                "-ex", "set startup-with-shell off"]
        for n, where in enumerate(HOLDS):
            args += ["-ex", f"break {where}"]
        args += ["-ex", "run"]
        for n in range(len(HOLDS)):
            held, go = os.path.join(s.tmp, f"held{n}"), os.path.join(s.tmp, f"go{n}")
            args += ["-ex", f"shell touch {held}; while [ ! -e {go} ]; do sleep 0.02; done",
                     "-ex", "continue"]
        log = open(os.path.join(s.tmp, "kadrix.log"), "w")
        self.addCleanup(log.close)
        gdb = subprocess.Popen(args + ["--args", s.exe], cwd=s.tmp, env=s.env,
                               stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(self.end, gdb)
        return gdb

    @staticmethod
    def end(gdb):
        """Kills the program, then lets gdb end, which it does once its program is gone."""
        if gdb.poll() is None:
            with open(f"/proc/{gdb.pid}/task/{gdb.pid}/children") as f:
                for pid in f.read().split():
                    os.kill(int(pid), signal.SIGKILL)
            try:
                gdb.wait(timeout=20)
            except subprocess.TimeoutExpired:
                gdb.kill()
                gdb.wait()

    def splash_on_screen(self, s):
        """How far the splash window on the screen is from its picture (0 is the same), leaving
        out what the set's own windows, shown meanwhile, cover of it."""
        wid = s.find_window("載入中...")
        self.assertIsNotNone(wid, "no splash window")
        self.assertTrue(s.is_viewable(wid), "the splash is not mapped")
        x, y, w, h = s.geometry(wid)
        self.assertEqual((w, h), (399, 242))
        # The picture is 400 wide, the window 399: the picture's last column is not shown.
        w, h = 399, 200
        covers = []
        for caption in ("Velmora", "控制器", "螢幕"):
            other = s.find_window(caption)
            if other and s.is_viewable(other):
                ox, oy, ow, oh = s.frame_geometry(other)
                left, top = max(ox - x, 0), max(oy - y, 0)
                right, bottom = min(ox + ow - x, w) - 1, min(oy + oh - y, h) - 1
                if right >= left and bottom >= top:
                    covers += ["-draw", f"rectangle {left},{top} {right},{bottom}"]
        shown, picture = os.path.join(s.tmp, "shown.png"), os.path.join(s.tmp, "picture.png")
        s.x("convert", s.screenshot(), "-crop", f"{w}x{h}+{x}+{y}", "+repage",
            "-fill", "black", *covers, shown)
        s.x("convert", PICTURE, "-crop", f"{w}x{h}+0+0", "+repage", "-fill", "black", *covers, picture)
        out = s.x("compare", "-metric", "RMSE", shown, picture, "null:", check=False).stderr
        return float(out.split("(")[1].split(")")[0])

    def test_splash_painted_through_the_start_up(self):
        s = self.session()
        s.write_playlist([s.clip("red.mp4", seconds=2, colour="red")])
        self.start_held(s)
        for n, where in enumerate(HOLDS):
            with self.subTest(held_at=where):
                s.wait_for(lambda: os.path.exists(os.path.join(s.tmp, f"held{n}")), 60,
                           f"the start-up held at {where}")
                try:
                    distance = self.splash_on_screen(s)
                finally:
                    open(os.path.join(s.tmp, f"go{n}"), "w").close()
                print(f"held at {where}: the splash differs from its picture by {distance:.4f}")
                self.assertLess(distance, 0.02)
        # Once the start-up is done the splash is gone and the set stands.
        s.menu = s.window("Velmora")
        def splash_gone():
            wid = s.find_window("載入中...")
            return wid is None or not s.is_viewable(wid)

        s.wait_for(splash_gone, 5, "the splash unloaded")
        self.assertTrue(s.is_viewable(s.window("螢幕")))


if __name__ == "__main__":
    harness.main()
