"""While the set is switched on the desktop must not blank the screen: the program asks the
session's screen saver service to hold off from the click on to switching off or the end of
the program, and where no service answers, resets the X screen saver. Runs on a private
session bus of its own with a stand-in for the service."""

import ctypes
import os
import subprocess
import sys
import time

# A bus of its own, made by dbus-run-session, which ends it with this script.
if os.environ.get("KADRIX_PRIVATE_BUS") != "1":
    os.environ["KADRIX_PRIVATE_BUS"] = "1"
    os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from test_panel import IG_S_OFF, IG_S_ON  # noqa: E402

# The Debian interpreter, which python3-dbus and python3-gi are built for.
STANDIN_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screensaver_standin.py")


class _IdleInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong), ("event_mask", ctypes.c_ulong)]


def x_idle_ms(display):
    """How long the X server has seen no input, as its screen saver counts it (libXss)."""
    x11, xss = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXss.so.1")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xss.XScreenSaverAllocInfo.restype = ctypes.POINTER(_IdleInfo)
    xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_IdleInfo)]
    dpy = x11.XOpenDisplay(display.encode())
    try:
        info = xss.XScreenSaverAllocInfo()
        xss.XScreenSaverQueryInfo(dpy, x11.XDefaultRootWindow(dpy), info)
        return info.contents.idle
    finally:
        x11.XCloseDisplay(dpy)


class ScreenSaver(harness.E2ETest):
    def session(self, **kwargs):
        """A session whose program is on this script's private bus; the harness otherwise
        keeps the program off any bus of the caller's."""
        s = super().session(**kwargs)
        s.env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        return s

    def standin(self, s):
        record = os.path.join(s.tmp, "screensaver.log")
        proc = subprocess.Popen([STANDIN_PYTHON, STANDIN, record], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (proc.terminate(), proc.wait(10), proc.stderr.close()))
        s.wait_for(lambda: os.path.exists(record) or proc.poll() is not None, 10, "the stand-in service")
        if proc.poll() is not None:
            self.fail("the stand-in service did not start: " + proc.stderr.read())

        def calls():
            # Whole lines only: the stand-in may be writing one just now.
            with open(record, encoding="utf-8") as f:
                return [line for line in f.read().split("\n")[:-1] if line != "ready"]
        return calls

    def test_inhibited_from_switching_on_to_off_and_the_end(self):
        s = self.session()
        calls = self.standin(s)
        s.write_playlist([s.clip("red.mp4", seconds=10, colour="red")])
        s.start()
        time.sleep(0.5)
        self.assertEqual(calls(), [], "inhibited while off")

        s.click_centre_twips(s.panel, *IG_S_ON)
        s.wait_for(lambda: calls(), 5, "the Inhibit call")
        self.assertEqual(calls(), ["Inhibit Velmora 電視開著 -> 42"])
        # Switching on again keeps the one inhibition.
        s.click_centre_twips(s.panel, *IG_S_ON)
        time.sleep(0.5)
        s.click_centre_twips(s.panel, *IG_S_OFF)
        s.wait_for(lambda: len(calls()) == 2, 5, "the UnInhibit call")
        self.assertEqual(calls()[1], "UnInhibit 42")

        # On again, then the program ends (closing the main window) while the set is on.
        s.click_centre_twips(s.panel, *IG_S_ON)
        s.wait_for(lambda: len(calls()) == 3, 5, "the second Inhibit call")
        s.activate(s.menu)
        s.key("alt+F4")
        self.assertEqual(s.wait_exit(10), 0, s.output())
        s.wait_for(lambda: len(calls()) == 4, 5, "the release at the end")
        self.assertEqual(calls()[2:], ["Inhibit Velmora 電視開著 -> 43", "UnInhibit 43"])

    def test_x_screen_saver_reset_where_no_service_answers(self):
        # Auto-play switches the set on with no input at all, which would itself count as
        # activity; on this bus no one has the service's name.
        s = self.session(store={"AutoPlay": "1"})
        s.write_playlist([s.clip("red.mp4", seconds=10, colour="red")])
        time.sleep(2.0)
        idle_before = x_idle_ms(s.display)
        self.assertGreater(idle_before, 1500)
        started = time.time()
        s.start()
        s.wait_for(lambda: x_idle_ms(s.display) < (time.time() - started) * 1000, 5,
                   "the X screen saver's idle time to be reset")


if __name__ == "__main__":
    harness.main()
