"""The panel and the screen hang under the main window wherever it goes, and hide with it, under
each window manager people run: they frame the main window differently, and the strip keeps its
height rule under each. The set is one object to the user: nothing of it vanishes while another
program is active, the three windows come to the front together, the satellites follow a drag
while it happens, stand on the device pixel row under the strip at any scale, and are never
mapped anywhere but under it."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from kadrixtest import menu  # noqa: E402
from seenplaces import SATELLITES, Record  # noqa: E402

STRIP_PIXELS = 660 // harness.TWIPS_PER_PIXEL

# Each desktop at its own scale; a scale is how the program is told to draw at twice the density.
ROWS = [
    ("openbox", None),
    ("gnome-x11", None),
    ("xfce", None),
    ("gnome-wayland", None),
    ("kde-x11", None),
    ("kde-wayland", None),
    ("openbox", "QT_SCALE_FACTOR=2"),
    ("openbox", "Xft.dpi: 192"),
    ("metacity", None),
    ("fluxbox", None),
    ("icewm", None),
    ("awesome", None),
    ("i3", None),
    ("fvwm3", None),
    ("lxqt", None),
    ("enlightenment", None),
]
# Where the test's pointer cannot reach the window manager's title bars: kwin_wayland draws them
# itself, and the X server's test input goes only to X clients.
NO_POINTER_ON_FRAMES = {"kde-wayland"}
# Window managers that decorate the satellites whatever they ask: the set then docks by the
# satellites' frames.
DECORATED_ANYWAY = {
    "fvwm3": "its default configuration reads no Motif hints and titles every window whose type "
             "is not the desktop's (it draws no border around a shaped one)",
}
NO_MINIMISE = {"i3": "i3 has no minimised state"}
# Window managers whose minimise loses a window with transient windows: run, and said as a skip
# with what failed.
MINIMISE_LOST = {
    "enlightenment": "Enlightenment 0.25 hides a minimised window that has transient windows "
                     "from sight, but leaves it and them mapped in the normal state, and an "
                     "activation does not bring them back (two plain GTK windows, one transient "
                     "for the other, do the same)",
}
# Rows that still come apart somewhere, run in full and said as skips with what failed.
APART_STILL = {}
# Window managers that handle no other request while they move a window: the satellites'
# moves wait until the button is released, and the set docks then.
DOCKS_AT_RELEASE = {
    "fvwm3": "fvwm3 takes no other program's requests while it moves a window",
    "enlightenment": "Enlightenment moves only a picture of the strip while the button is held, "
                     "and the strip itself at the release",
}
# Window managers that move a picture of the window during a drag, not the window.
MOVES_A_PICTURE = {"enlightenment"}
# Window managers whose list of their clients in stacking order is not the order they show
# them in: what the screen shows is what counts.
STACKING_LIST_OFF = {"awesome": "awesome lists the satellites below the cover they show over"}
# Window managers whose list of their clients in stacking order is only their own idea of it:
# i3 lists the order it last stacked its frames in, and the set restacks them itself (i3 takes
# no request to). The X server's order of the frames is what the screen shows.
STACKING_ON_SERVER = {"i3"}
# Window managers that map a window that takes no focus under the others and raise a window
# only as they focus it (i3): a cover that never took the focus cannot come over the set. It
# takes the focus to come over it, and gives it back without a raise as the pointer goes onto
# the strip (i3's focus follows the pointer and raises nothing): the set is active again under
# a cover that does not hold the focus.
RAISES_ONLY_AS_IT_FOCUSES = {"i3"}
COVER = os.environ.get("KADRIX_COVERWINDOW")
WMSTEPS = os.environ.get("KADRIX_WMSTEPS")


class Decorated(AssertionError):
    """A satellite framed where its window manager can be asked not to: a row that still comes
    apart elsewhere is not excused for it."""


def title_click_unseen(desktop):
    """Why a click on the title of the active window raises nothing, where it does not.

    Where a separate client (mutter-x11-frames) draws and takes the title bars of X windows,
    mutter itself sees a press only through its grab on a window that is not focused. A press
    on the active window's title then raises nothing, for plain X windows as well: on mutter 48
    a focused window stays under a window of user time 0 raised by a pager, with nothing in
    mutter's focus and stack debug output for the press, while mutter 43 (its frames its own)
    raises it, and mutter 48 raises it for a press in the window or an activation. The program
    never hears of the press."""
    if desktop != "gnome-x11" or not os.path.exists("/usr/libexec/mutter-x11-frames"):
        return None
    out = subprocess.run(["mutter", "--version"], capture_output=True, text=True, check=False)
    found = re.search(r"mutter [\d.]+", out.stdout)
    return (f"{found.group(0) if found else 'mutter'} does not raise the focused strip on a click "
            "on its title (its title bars are another client's, mutter-x11-frames)")


def magenta(colour):
    r, g, b = colour
    return r > 200 and g < 60 and b > 200


class Docking(harness.E2ETest):
    def docked(self, s):
        """In device pixels, frames included: the panel's top-left corner at the strip's
        bottom-left one, the screen right of it with its right edge on the strip's."""
        mx, my, mw, mh = s.frame_geometry(s.menu)
        px, py, pw, _ = s.frame_geometry(s.panel)
        sx, sy, sw, _ = s.frame_geometry(s.screen)
        return (px, py) == (mx, my + mh) and (sx, sy) == (mx + pw, my + mh) and sx + sw == mx + mw

    def wait_docked(self, s, what, timeout=3):
        started = time.time()
        try:
            s.wait_for(lambda: self.docked(s), timeout, what)
        except AssertionError as e:
            frames = [s.frame_geometry(w) for w in (s.menu, s.panel, s.screen)]
            raise AssertionError(f"{e}; main window, panel, screen outside: {frames}") from None
        return time.time() - started

    def test_the_set_is_one_object(self):
        # KADRIX_DOCKING_ROWS=icewm,fvwm3 runs only those rows: CTest runs the table in parts.
        only = [r for r in os.environ.get("KADRIX_DOCKING_ROWS", "").split(",") if r]
        for desktop, scale in ROWS:
            if only and desktop not in only:
                continue
            with self.subTest(desktop=desktop, scale=scale):
                if desktop == "kde-wayland" and harness.kwin_wayland_runs() is False:
                    self.skipTest("kwin_wayland does not start here")
                missing = None if desktop in harness.WAYLAND_SESSIONS else \
                    harness.desktop_available(desktop)
                if missing:
                    self.skipTest(missing)
                try:
                    self.check_desktop(desktop, scale)
                except AssertionError as e:
                    if desktop not in APART_STILL or isinstance(e, Decorated):
                        raise
                    self.skipTest(f"{APART_STILL[desktop]}: {e}")

    def session_for(self, desktop, scale):
        # The window manager's property changes can be made to reach the server one at a time
        # (KADRIX_WMSTEPS, preloaded), as a server preempted on a loaded machine hands them on.
        wm_env = None
        if WMSTEPS and desktop not in harness.WAYLAND_SESSIONS:
            gates = tempfile.mkdtemp(prefix="kadrix-wmsteps-")
            self.addCleanup(shutil.rmtree, gates, True)
            wm_env = {"LD_PRELOAD": WMSTEPS, "KADRIX_WMSTEPS_GATE": os.path.join(gates, "on")}
        s = self.session(desktop=desktop, screen="2560x1600" if scale else "1280x1024",
                         wm_env=wm_env)
        # The set's restacks, counted for the figures.
        s.env["QT_LOGGING_RULES"] = "kadrix.dock.debug=true"
        if scale == "QT_SCALE_FACTOR=2":
            s.env["QT_SCALE_FACTOR"] = "2"
        elif scale:
            s.x("sh", "-c", f"echo '{scale}' | xrdb -merge")
        return s

    def check_desktop(self, desktop, scale):
        s = self.session_for(desktop, scale)
        ratio = 2 if scale else 1
        label = desktop + (f" ({scale})" if scale else "")
        record = Record(s)
        s.start()
        self.wait_docked(s, "docked after start-up")

        # Seen only where they are docked now, from the first map on, frames included.
        record.stop()
        for name in SATELLITES:
            self.assertTrue(record.seen(name), f"{label}: {name} never seen:\n{record.text()}")
            for part in (name, name + "/frame"):
                away = record.away(part) if record.names(part) else []
                self.assertEqual(away, [], f"{label}: {part} seen away from the set:\n"
                                           f"{record.text()}")

        # 660 twips outside, or the frame and only the menu bar where a tall title bar needs
        # more; KWin makes a decorated window's client at least as tall as its decoration's
        # title bar and bottom border together (5.27 with Breeze: 41 + 0; 6 on Debian 13:
        # 36 + 1). The frame may be told late, the strip is fitted to it within a docking tick.
        left, right, top, bottom = s.frame_extents(s.menu)
        floor = max(30 * ratio, top + bottom if desktop.startswith("kde") else 0)

        def height_rule():
            _, _, _, outside = s.frame_geometry(s.menu)
            return outside == STRIP_PIXELS or s.geometry(s.menu)[3] <= floor
        try:
            s.wait_for(height_rule, 1, "the strip's height rule")
        finally:
            mx, my, mw, mh = s.frame_geometry(s.menu)
            left, right, top, bottom = s.frame_extents(s.menu)
            print(f"{label}: frame left {left} right {right} top {top} bottom {bottom}, "
                  f"strip {mw}x{mh} outside, client {s.geometry(s.menu)[3]} high")
        self.wait_docked(s, "docked to the fitted strip")
        self.assertEqual(mw, s.frame_geometry(s.panel)[2] + s.frame_geometry(s.screen)[2])
        self.check_no_band(s, label, ratio)
        self.check_undecorated(s, desktop, label)

        self.check_other_program(s, desktop, label)
        # One a moment after the cover took the focus: Qt tells the program that the focus
        # left only once it has stayed away for 400 ms. The last by the window manager's own
        # activation of the strip, as a pager, a taskbar or Alt+Tab asks for it.
        for cover, away, by in (("focus", 0.6, "click"), ("nofocus", 0.6, "click"),
                                ("focus", 0.1, "click"), ("focus", 0.6, "activation")):
            self.check_cover(s, desktop, label, cover, away, by)

        if desktop in NO_POINTER_ON_FRAMES:
            print(f"{label}: no drag, the pointer cannot reach the title bar")
        else:
            self.check_drag(s, label, desktop)

        # Moved by other means, the panel is put back.
        s.x("xdotool", "windowmove", s.panel, "0", "0")
        self.wait_docked(s, "the panel back under the main window")

        lost = None
        if desktop in NO_MINIMISE:
            print(f"{label}: no minimise, {NO_MINIMISE[desktop]}")
        elif desktop in MINIMISE_LOST:
            try:
                self.check_minimise(s, desktop, label)
            except AssertionError as e:
                lost = f"{MINIMISE_LOST[desktop]}: {e}"
                print(f"{label}: {lost}")
        else:
            self.check_minimise(s, desktop, label)
        # Still without taskbar buttons: a window manager forgets a withdrawn window's states.
        # One that has no pager (awesome) keeps no word for staying off it either.
        pager_supported = "_NET_WM_STATE_SKIP_PAGER" in s.x(
            "xprop", "-root", "_NET_SUPPORTED").stdout
        for wid in (s.panel, s.screen):
            def state():
                return s.x("xprop", "-id", wid, "_NET_WM_STATE").stdout
            # A window manager may drop them as it maps the window (icewm), or flag a window
            # mapped without the focus (KWin): the set asks again at its next tick.
            s.wait_for(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in state()
                       and "_NET_WM_STATE_DEMANDS_ATTENTION" not in state(), 1,
                       f"{label}: the satellite off the taskbar and wanting no attention")
            if pager_supported:
                self.assertIn("_NET_WM_STATE_SKIP_PAGER", state(), label)
        if desktop == "icewm":
            self.assertEqual(self.icewm_task_buttons(s), 1, f"{label}: the taskbar's buttons")
        print(f"{label}: the set restacked its satellites "
              f"{s.output().count('satellites restacked')} times")

        if lost:
            # The set is out of sight and has no focus to take the keys: nothing to end it by.
            s.close()
            self.skipTest(lost)
        # 程式 → 離開 from the keyboard ends the program.
        menu.exit_program(s)
        if s.wait_exit(5) is None:
            focus = s.x("xdotool", "getwindowfocus", check=False).stdout.strip()
            active = s.x("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False).stdout.strip()
            self.fail(f"{label}: Alt+P X did not end the program; focus {focus}, {active}; the "
                      f"main window {s.menu}, panel {s.panel}, screen {s.screen}\n"
                      + s.output()[-3000:])
        s.close()

    def check_minimise(self, s, desktop, label):
        self.minimise_and_restore(s, desktop, label)
        gate = s.wm_env.get("KADRIX_WMSTEPS_GATE")
        if gate:
            # The satellites' changes then reach the program well before the strip's where the
            # window manager minimises a window's transient windows first (icewm): the set
            # still goes down whole and comes back whole.
            open(gate, "w").close()
            try:
                self.minimise_and_restore(s, desktop, f"{label}, the window manager's changes "
                                                      "one at a time")
            finally:
                os.remove(gate)
            # The set hands the focus on from the panel to the screen when the window manager
            # activates the panel, and icewm's restore in steps activates it late: the strip is
            # made the active window again, and seen to stay so, before the menu's keys are used.
            def strip_stays_active():
                s.activate(s.menu, timeout=5)
                time.sleep(0.5)
                return self.active(s) == int(s.menu, 16)
            s.wait_for(strip_stays_active, 10, f"{label}: the strip active after the restores")

    def minimise_and_restore(self, s, desktop, label):
        s.x("xdotool", "windowminimize", "--sync", s.menu)
        # Gone as the user sees it: the strip minimised and both satellites hidden. A window
        # manager that hides the satellites first (icewm) may not have minimised the strip yet
        # when they are gone.
        try:
            s.wait_for(lambda: not s.is_viewable(s.panel) and not s.is_viewable(s.screen)
                       and "Iconic" in s.x("xprop", "-id", s.menu, "WM_STATE").stdout, 3,
                       "the strip minimised and both satellites hidden")
        except AssertionError as e:
            # A set that undid its own minimise shows as a strip back in the normal state.
            states = [s.x("xprop", "-id", w, "WM_STATE", check=False).stdout.strip()
                      .replace("\n", " ") for w in (s.menu, s.panel, s.screen)]
            raise AssertionError(f"{e}; the strip, panel and screen: {states}") from None
        # Sampled for a while: a window manager may restore the strip on its own once its
        # satellites are hidden (awesome did, for a strip the program resized while minimised).
        # Its state, not its map: mutter keeps a minimised window mapped.
        for _ in range(10):
            time.sleep(0.05)
            self.assertIn("Iconic", s.x("xprop", "-id", s.menu, "WM_STATE").stdout,
                          f"{label}: the strip stays minimised")
            self.assertFalse(s.is_viewable(s.panel) or s.is_viewable(s.screen),
                             f"{label}: the satellites stay hidden")

        restored = time.time()
        s.activate(s.menu)
        s.wait_for(lambda: s.is_viewable(s.panel) and s.is_viewable(s.screen), 3,
                   "both satellites shown again after restoring")
        self.wait_docked(s, "the satellites docked after restoring")
        if desktop not in STACKING_LIST_OFF:
            s.wait_for(lambda: self.together(s), 3, "the set whole after restoring")
        print(f"{label}: restored whole in {(time.time() - restored) * 1000:.0f} ms")

    def together(self, s):
        """The satellites right above the strip in the window manager's stacking order."""
        if s.desktop in STACKING_ON_SERVER:
            return self.together_on_server(s)
        order = self.stacking(s)
        ours = [int(w, 16) for w in (s.menu, s.panel, s.screen)]
        if not all(w in order for w in ours):
            return False
        at = order.index(ours[0])
        return sorted(order[at + 1:at + 3]) == sorted(ours[1:])

    def together_on_server(self, s):
        """The satellites' frames right above the strip's among the root's mapped children, as
        the X server stacks them."""
        out = s.x("xwininfo", "-root", "-children").stdout
        order = [int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+) ", out, re.M)][::-1]
        strip, *satellites = [s.top_level(w) for w in (s.menu, s.panel, s.screen)]
        if strip not in order:
            return False
        above = []
        for w in order[order.index(strip) + 1:]:
            if len(above) == 2:
                break
            if s.is_viewable(hex(w)):
                above.append(w)
        return sorted(above) == sorted(satellites)

    def stacking(self, s):
        out = s.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING").stdout
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]

    def check_undecorated(self, s, desktop, label):
        """No title bar or border on a satellite: its window manager's frame is its client's
        size, unless the window manager decorates it whatever it asks."""
        for name, wid in (("panel", s.panel), ("screen", s.screen)):
            frame = s.top_level(wid)
            outer = s.geometry(hex(frame))
            inner = s.geometry(wid)
            if desktop in DECORATED_ANYWAY:
                print(f"{label}: the {name} decorated, {DECORATED_ANYWAY[desktop]}: "
                      f"{inner[2]}x{inner[3]} in a frame of {outer[2]}x{outer[3]}")
            elif outer != inner:
                raise Decorated(f"{label}: the {name}'s frame {outer} around its client {inner}")

    def icewm_task_buttons(self, s):
        """How many buttons icewm's taskbar shows: the child windows of its task pane that are
        mapped, one for each window on the taskbar (icewm keeps unmapped ones for later)."""
        tree = s.x("xwininfo", "-root", "-tree").stdout
        found = re.search(r'"TaskPane": \(\).*\n\s+\d+ child(?:ren)?:\n((?:\s+0x.*\n)*)', tree)
        if not found:
            return 0
        pane_indent = None
        buttons = []
        for line in found.group(1).splitlines():
            indent = len(line) - len(line.lstrip())
            pane_indent = indent if pane_indent is None else pane_indent
            if indent != pane_indent:
                break
            buttons.append(line.split()[0])
        return sum(1 for b in buttons if s.is_viewable(b))

    def check_no_band(self, s, label, ratio):
        """No line across the strip's client but the menu bar's own at its bottom: what a
        window manager adds to the height is not an empty band under the menu."""
        _, _, w, h = s.geometry(s.menu)
        # The window's own picture (Xwayland has no picture of its root window); right of the
        # menu's captions, clear of the client's edges.
        shot = os.path.join(s.tmp, "strip.png")
        s.x("import", "-window", s.menu, shot)
        out = s.x("convert", shot, "-crop", f"{w // 3}x{h}+{w // 2}+0", "+repage",
                  "-colorspace", "gray", "-scale", f"1x{h}!", "-depth", "8", "txt:-").stdout
        rows = [int(v) for v in re.findall(r"gray\((\d+)", out)]
        lines = [i for i, v in enumerate(rows) if abs(v - rows[0]) > 10 and i < h - 3 * ratio]
        self.assertEqual(lines, [], f"{label}: rows of the strip's {h} that differ: {rows}")

    def check_other_program(self, s, desktop, label):
        """Another program's window, active for 3 s over the satellites, then clicks on the
        strip's title bar and on the bezel: the satellites stay mapped all along and the set
        comes up as one."""
        px, py, pw, ph = s.geometry(s.panel)
        sx, sy, sw, sh = s.geometry(s.screen)
        cover = self.cover(s, "focus")
        other = cover.stdout.readline().strip()
        s.wait_for(lambda: other in s.client_windows(), 15, "the other program")
        s.activate(other)
        hidden = []
        started = time.time()
        while time.time() - started < 3:
            for name, wid in (("panel", s.panel), ("screen", s.screen)):
                state = s.x("xprop", "-id", wid, "_NET_WM_STATE", check=False).stdout
                if not s.is_viewable(wid) or "_NET_WM_STATE_HIDDEN" in state:
                    hidden.append((round(time.time() - started, 2), name))
            time.sleep(0.05)
        self.assertEqual(hidden, [], f"{label}: satellites hidden while another program is active")

        def region(wid, w, h):
            return s.mean(wid, w // 2, h // 2, w // 2 - 10, h // 2 - 10)

        def above_other():
            """Whether the panel and the screen show over the other program: their pixels on
            X, the window manager's stacking where Xwayland has no picture of the screen."""
            if desktop in harness.WAYLAND_SESSIONS:
                out = s.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING").stdout
                order = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]
                at = {w: order.index(int(w, 16)) for w in (other, s.panel, s.screen)}
                return (at[s.panel] > at[other], at[s.screen] > at[other])
            return (not magenta(region(s.panel, pw, ph)), not magenta(region(s.screen, sw, sh)))

        def covered():
            return above_other() == (False, False)

        def up_together():
            return above_other() == (True, True)

        # A click on the strip's title bar, and one on the edge of the bezel the other window
        # leaves free (clear of the invisible borders mutter gives it for resizing); where the pointer cannot reach the window manager, the window manager is
        # asked to activate the window, as a taskbar or Alt+Tab does.
        mx, my, mw, _ = s.frame_geometry(s.menu)
        top = s.frame_extents(s.menu)[2]
        clicks = [("the strip's title", s.menu, (mx + mw * 3 // 4, my + top // 2)),
                  ("the bezel", s.screen, (sx + sw // 2, sy + 6))]
        try:
            for what, wid, point in clicks:
                # xfwm4 at times leaves a window activated just after a click in another one
                # where it was: asked again until it is on top.
                s.wait_for(lambda: self.raise_cover(cover) or s.activate(other, timeout=1) or covered(), 10,
                           "the other program's window over the satellites")
                # Qt tells the program that the focus left it only once it has stayed away for
                # 400 ms; a return before that is, to the program, no return at all.
                time.sleep(0.6)
                if desktop in NO_POINTER_ON_FRAMES:
                    s.activate(wid)
                else:
                    s.drag([point])  # a click, through the window manager
                clicked = time.time()
                try:
                    # A compositing window manager on a loaded machine may take seconds to
                    # show it.
                    s.wait_for(up_together, 15, f"the set raised by a click on {what}")
                except AssertionError as e:
                    stacking = s.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING").stdout.strip()
                    raise AssertionError(f"{e}; {stacking}, the other program {other}, the main "
                                         f"window {s.menu}, panel {s.panel}, screen {s.screen}, "
                                         f"shown over the other: {above_other()}") from None
                print(f"{label}: raised by {what} in {(time.time() - clicked) * 1000:.0f} ms")
                # Past the double-click time, so that the next press is one of its own.
                time.sleep(0.6)
        finally:
            self.end_cover(cover)

    def shown_over(self, s, desktop, other):
        """Whether the panel and the screen show over the other window: their pixels on X, the
        window manager's stacking where Xwayland has no picture of the screen."""
        if desktop in harness.WAYLAND_SESSIONS:
            order = self.stacking(s)
            at = {w: order.index(int(w, 16)) for w in (other, s.panel, s.screen)}
            return (at[s.panel] > at[other], at[s.screen] > at[other])
        shot = s.screenshot()
        result = []
        for wid in (s.panel, s.screen):
            _, _, w, h = s.geometry(wid)
            result.append(not magenta(s.mean(wid, w // 2, h // 2, w // 2 - 10, h // 2 - 10, shot)))
        return tuple(result)

    def wanting_attention(self, s):
        return [wid for wid in (s.menu, s.panel, s.screen)
                if "_NET_WM_STATE_DEMANDS_ATTENTION"
                in s.x("xprop", "-id", wid, "_NET_WM_STATE", check=False).stdout]

    def active(self, s):
        found = re.findall(r"0x[0-9a-f]+", s.x("xprop", "-root", "_NET_ACTIVE_WINDOW",
                                                 check=False).stdout)
        return int(found[0], 16) if found else None

    def active_in_set(self, s):
        out = s.x("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False).stdout
        found = re.findall(r"0x[0-9a-f]+", out)
        return bool(found) and int(found[0], 16) in [int(w, 16) for w in
                                                      (s.menu, s.panel, s.screen)]

    def check_cover(self, s, desktop, label, kind, away, by):
        """Another program's window comes over the panel and the screen: one that took the
        focus, or one mapped with a user time of 0 that never took it while the set stayed
        active. A click on the strip's title then brings the set up whole, and no window manager
        flags a satellite as wanting attention."""
        if COVER is None:
            print(f"{label}: no cover window tool (KADRIX_COVERWINDOW)")
            return
        px, py, pw, ph = s.frame_geometry(s.panel)
        sx, sy, sw, sh = s.frame_geometry(s.screen)
        mx, my, mw, _ = s.frame_geometry(s.menu)
        title = (mx + mw * 3 // 4, my + s.frame_extents(s.menu)[2] // 2)

        def click_title():
            if desktop in NO_POINTER_ON_FRAMES:
                s.activate(s.menu)
            else:
                s.drag([title])
        if kind == "nofocus":
            click_title()
            s.wait_for(lambda: self.active_in_set(s), 5, "the set active before the cover")
            time.sleep(0.6)
        cover = self.cover(s, kind)
        try:
            other = cover.stdout.readline().strip()
            s.wait_for(lambda: other in s.client_windows(), 10, "the cover managed")

            def over():
                # A window manager may map it under the active window; its program raises it
                # then, as its own, which takes no focus.
                if self.shown_over(s, desktop, other) == (False, False):
                    return True
                self.raise_cover(cover)
                if kind == "focus" or desktop in RAISES_ONLY_AS_IT_FOCUSES:
                    s.activate(other, timeout=1)
                return False
            s.wait_for(over, 10, f"the {kind} cover over the satellites")
            if kind == "nofocus" and desktop in RAISES_ONLY_AS_IT_FOCUSES:
                cx, cy, cw, ch = s.frame_geometry(other)
                s.x("xdotool", "mousemove", "--sync", str(cx + cw // 2), str(cy + ch - 10))
                s.x("xdotool", "mousemove", "--sync", *map(str, title))
                s.wait_for(lambda: self.active_in_set(s), 5, "the focus back in the set")
                s.wait_for(lambda: self.shown_over(s, desktop, other) == (False, False), 1,
                           "the cover still over the satellites")
            if kind == "nofocus" and not self.active_in_set(s):
                print(f"{label}: the window manager gave the focus to a cover of user time 0")
            time.sleep(away)
            if by == "activation":
                s.activate(s.menu)
            else:
                click_title()
            clicked = time.time()
            unseen = title_click_unseen(desktop) if kind == "nofocus" and by == "click" else None
            try:
                s.wait_for(lambda: self.shown_over(s, desktop, other) == (True, True)
                           and (desktop in STACKING_LIST_OFF or self.together(s)), 10,
                           f"the set raised over the {kind} cover")
            except AssertionError as e:
                if unseen and self.left_under(s, other):
                    # The set did its part: its satellites stay right above the strip, and
                    # the window manager's own means of raising it brings it up whole.
                    print(f"{label}: {unseen}: the strip, the panel and the screen still under "
                          f"the {kind} cover 10 s after the click, in their order")
                    s.activate(s.menu)
                    by, clicked = "activation", time.time()
                    s.wait_for(lambda: self.shown_over(s, desktop, other) == (True, True)
                               and self.together(s), 10,
                               f"the set raised over the {kind} cover by an activation")
                else:
                    raise AssertionError(
                        f"{e}; stacking {[hex(w) for w in self.stacking(s)]}, the cover {other}, "
                        f"the main window {s.menu}, panel {s.panel}, screen {s.screen}, shown "
                        f"over the cover: {self.shown_over(s, desktop, other)}") from None
            what = "an activation of the strip" if by == "activation" else \
                "a click on the strip's title"
            print(f"{label}: whole over a {kind} cover {(time.time() - clicked) * 1000:.0f} ms "
                  f"after {what} {away * 1000:.0f} ms after the cover")
            time.sleep(0.5)
            self.assertEqual(self.wanting_attention(s), [], f"{label}: wanting attention")
        finally:
            self.end_cover(cover)
        time.sleep(0.6)

    def left_under(self, s, other):
        """The whole set under the other window, the satellites still right above the strip."""
        order = self.stacking(s)
        return (self.together(s) and int(other, 16) in order
                and order.index(int(other, 16)) > order.index(int(s.menu, 16)))

    def cover(self, s, kind):
        """The magenta window of another program over the panel and the screen and a little
        beyond them, clear of the strip; its id is its first line out."""
        px, py, pw, ph = s.frame_geometry(s.panel)
        _, _, sw, sh = s.frame_geometry(s.screen)
        # Not off the screen's left edge: fluxbox places such a window anew.
        left = max(px - 20, 0)
        cover = subprocess.Popen([COVER, f"{pw + sw + 40}x{max(ph, sh)}+{left}+{py + 30}",
                                  kind], env=s.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 text=True)
        self.addCleanup(self.end_cover, cover)
        return cover

    @staticmethod
    def raise_cover(cover):
        cover.stdin.write("raise\n")
        cover.stdin.flush()
        cover.stdout.readline()

    @staticmethod
    def end_cover(cover):
        if cover.poll() is None:
            cover.stdin.close()
            cover.wait(5)
        cover.stdout.close()

    def check_drag(self, s, label, desktop):
        """A real drag of the title bar, toward the middle of the screen (a window manager may
        keep a program's own windows on the screen, as mutter does). While the button is still
        held, the satellites stand under the strip where it is now."""
        mx, my, mw, _ = s.frame_geometry(s.menu)
        top = s.frame_extents(s.menu)[2]
        grab_x, grab_y = mx + mw // 2, my + top // 2
        dx, dy = (-15 if mx > 200 else 15), (-12 if my > 200 else 12)
        during = {}

        def held():
            if desktop in MOVES_A_PICTURE:
                time.sleep(0.5)
                self.assertEqual(s.frame_geometry(s.menu)[:2], (mx, my),
                                 f"{label}: the strip's window moved while the button is held")
                return
            s.wait_for(lambda: s.frame_geometry(s.menu)[:2] != (mx, my), 3,
                       "the drag to move the main window")
            if desktop not in DOCKS_AT_RELEASE:
                during["took"] = self.wait_docked(s, "the satellites under the strip during the "
                                                     "drag")
        s.drag([(grab_x + dx * step, grab_y + dy * step) for step in range(11)], held=held)
        released = time.time()
        if desktop in MOVES_A_PICTURE:
            s.wait_for(lambda: s.frame_geometry(s.menu)[:2] != (mx, my), 3,
                       "the main window moved at the release")
        self.wait_docked(s, "the satellites under the dragged main window")
        released = time.time() - released
        if desktop in DOCKS_AT_RELEASE:
            print(f"{label}: docked {released * 1000:.0f} ms after the release, "
                  f"{DOCKS_AT_RELEASE[desktop]}")
        else:
            print(f"{label}: docked {during['took'] * 1000:.0f} ms after the last move of the "
                  f"drag")

    def test_wayland_without_x_starts_and_says_why_it_cannot_dock(self):
        s = self.session(desktop="wayland-only")
        s.start(wait=False)
        words = "cannot be docked"
        s.wait_for(lambda: words in s.output(), 10, "the word on stderr")
        time.sleep(2)
        self.assertIsNone(s.proc.poll(), "the program runs on:\n" + s.output())
        self.assertEqual(s.output().count(words), 1, s.output())


if __name__ == "__main__":
    harness.main()
