"""Drives the built program as a user would: its own Xvfb with a window manager, a copy of the
program in a fresh folder, the settings store in a fresh XDG_CONFIG_HOME, real clicks and keys
through xdotool, and screenshots to see what the screen shows."""

import functools
import os
import re
import random
import shutil
import signal
import subprocess
import tempfile
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from kadrixtest import colours, playlist, store, twips, waiting  # noqa: E402

TWIPS_PER_PIXEL = twips.TWIPS_PER_PIXEL
HEADER = playlist.HEADER
APP, SECTION = store.APP, store.SECTION


# The window managers the tests can run the program under, each as it starts on an X display
# (the Wayland session brings its own, Xwayland).
DESKTOPS = {
    "openbox": ["openbox", "--sm-disable"],
    "gnome-x11": ["dbus-run-session", "--", "mutter", "--x11", "--replace", "--sm-disable"],
    "xfce": ["dbus-run-session", "--", "xfwm4", "--replace"],
    "gnome-wayland": ["dbus-run-session", "--", "mutter", "--headless", "--wayland",
                      "--virtual-monitor", "1600x1200"],
    # KWin with its default settings and the Breeze decoration.
    "kde-x11": ["dbus-run-session", "--", "kwin_x11", "--replace"],
    "kde-wayland": ["dbus-run-session", "--", "kwin_wayland", "--virtual", "--xwayland",
                    "--width", "1600", "--height", "1200"],
    # GNOME Flashback's window manager.
    "metacity": ["dbus-run-session", "--", "metacity", "--replace", "--sm-disable"],
    "fluxbox": ["fluxbox"],
    # With its own taskbar, where a window wanting attention shows as a button.
    "icewm": ["icewm"],
    # Each with its default configuration: awesome's rc.lua from /etc/xdg, fvwm3's own.
    "awesome": ["dbus-run-session", "--", "awesome"],
    "fvwm3": ["fvwm3"],
    # i3's default configuration, copied where i3 looks first so that its first-start wizard
    # stays away.
    "i3": ["i3"],
    # LXQt's session with its panel and openbox as its window manager.
    "lxqt": ["dbus-run-session", "--", "lxqt-session"],
    # Enlightenment's standard profile, named so that a fresh HOME starts without its first-run
    # wizard (which the default profile runs).
    "enlightenment": ["dbus-run-session", "--", "enlightenment_start", "-profile", "standard"],
}
# What a desktop reads from the user's configuration folder before it starts.
DESKTOP_FILES = {
    "i3": {"i3/config": lambda: open("/etc/i3/config").read()},
    "lxqt": {"lxqt/session.conf": lambda: "[General]\nwindow_manager=openbox\n"
                                          "leave_confirmation=false\n"},
}


def desktop_available(desktop):
    """Why this desktop cannot run here, or None when it can."""
    command = DESKTOPS[desktop]
    program = command[2] if command[0] == "dbus-run-session" else command[0]
    return None if shutil.which(program) else f"{program} is not installed"
# The Wayland sessions, which start their own Xwayland and run a command inside it.
WAYLAND_SESSIONS = ("gnome-wayland", "kde-wayland")


@functools.lru_cache(maxsize=None)
def kwin_wayland_runs():
    """kwin_wayland carries a file capability (to raise its limit of open files); where the
    process may not take it (a container's bounding set), exec fails with EPERM. A copy without
    the capability runs, on KWin's own platform plugin, which it then has to be told to use."""
    try:
        run("kwin_wayland", "--version")
        return None
    except PermissionError:
        return "the copy"
    except (FileNotFoundError, subprocess.CalledProcessError):
        return False


def run(*args, env=None, check=True, timeout=30):
    return subprocess.run(args, env=env, check=check, timeout=timeout,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def ffmpeg(*args):
    run("ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args, timeout=120)


def make_clip(path, seconds=2, colour="red", size="320x240", rate=25, sound=True):
    """A clip of one solid colour, with a sine tone when sound is asked for."""
    args = ["-f", "lavfi", "-i", f"color=c={colour}:s={size}:r={rate}:d={seconds}"]
    if sound:
        args += ["-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}"]
    args += ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"]
    if sound:
        args += ["-c:a", "aac", "-shortest"]
    ffmpeg(*args, path)
    return path


# The player area's mean colour when a set that is on shows "無訊號".
no_signal = colours.no_signal


# What window managers say when the display they were given cannot be reached.
DISPLAY_UNREACHABLE = ("open the display", "open display", "open X display",
                       "Couldn't connect to XServer",
                       "cannot connect to X server", "Can't open display")


class Session:
    """One run of the program in its own display, folder and store."""

    def __init__(self, binary, playlist=None, store=None, user=None, app_writable=True,
                 desktop="openbox", screen="1280x1024", wm_env=None):
        """user: a uid to run the program as (CI runs as root, who may write anywhere), with
        the temporary folders that user's; app_writable=False then keeps the program's own
        folder read-only to it. desktop: one of DESKTOPS. screen: the X screen's size in
        pixels (on Xvfb; a Wayland session brings its own). wm_env: variables of the window
        manager's environment alone, on an X display."""
        self.desktop = desktop
        self.wm_env = wm_env or {}
        self.screen_size = screen
        self.binary = os.path.abspath(binary)
        self.tmp = tempfile.mkdtemp(prefix="kadrix-e2e-")
        os.chmod(self.tmp, 0o700)  # also the runtime folder, which must be private
        self.appdir = os.path.join(self.tmp, "app")
        self.config = os.path.join(self.tmp, "config")
        self.media = os.path.join(self.tmp, "media")
        self.data = os.path.join(self.tmp, "data")
        for d in (self.appdir, self.config, self.media, self.data):
            os.makedirs(d)
        self.exe = os.path.join(self.appdir, "kadrix")
        shutil.copy2(self.binary, self.exe)
        self.store_path = os.path.join(self.config, "Quillmere", "settings.sqlite3")
        self.user = user
        self.app_writable = app_writable
        self.as_user = []
        if user is not None:
            self.as_user = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"]
            for root, dirs, files in os.walk(self.tmp):
                for name in dirs + files:
                    path = os.path.join(root, name)
                    if app_writable or not path.startswith(self.appdir):
                        os.chown(path, user, user)
            os.chown(self.tmp, user, user)
            os.chmod(self.tmp, 0o700)
        self.proc = None
        self.xvfb = None
        self.wm = None
        self.display = None
        try:
            self._start_display()
            if playlist is not None:
                self.write_playlist(playlist)
            for key, value in (store or {}).items():
                self.store_set(key, value)
        except BaseException:
            # Nobody else will: the caller never gets the session to close.
            self.close()
            raise

    # --- display -------------------------------------------------------------------------
    def _start_display(self):
        self.env = dict(os.environ)
        for var in ("WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY",
                    "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(var, None)
        self.env.update(XDG_CONFIG_HOME=self.config, LANG="C.UTF-8",
                        XDG_RUNTIME_DIR=self.tmp, HOME=self.tmp, XDG_DATA_HOME=self.data)
        if self.desktop == "wayland-only":
            self._start_wayland_session(["--no-x11"])
            return
        if self.desktop in WAYLAND_SESSIONS:
            self._start_wayland_session([])
            self._wait_for_wm()
            return
        # On a loaded machine an X server now and then reports its display and then cannot be
        # reached (its window manager says so, each in its own words, or ends without one);
        # what was seen goes to stderr, and a server and window manager are started afresh.
        seen = []
        for _ in range(3):
            self._start_xvfb()
            answered = self.wait_for(lambda: self._display_answers() or self.xvfb.poll() is not None,
                                     30, f"the display {self.display}")
            if self._display_answers():
                self._write_desktop_files()
                self.wm = subprocess.Popen(DESKTOPS[self.desktop],
                                           env={**self.env, **self.wm_env},
                                           start_new_session=True, stdout=self._wm_log(),
                                           stderr=subprocess.STDOUT)
                try:
                    self._wait_for_wm()
                    self._dismiss_notices()
                    return
                except AssertionError as e:
                    # fvwm3, started while the machine is loaded, has ended now and then
                    # during its start without a word: the same fault, said no other way.
                    silent_end = self.wm.poll() is not None and not self.desktop_output().strip()
                    if not silent_end and not any(said in str(e) for said in DISPLAY_UNREACHABLE):
                        raise
                    seen.append(f"{self.display}: {e}; {self._display_state()}")
            else:
                seen.append(f"{self.display}: never answered ({answered}); {self._display_state()}")
            print("harness: starting the display again: " + seen[-1], file=sys.stderr)
            self._stop_display()
        raise AssertionError("no display could be started: " + " | ".join(seen))

    def _write_desktop_files(self):
        for name, text in DESKTOP_FILES.get(self.desktop, {}).items():
            path = os.path.join(self.config, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text())

    def _wait_for_wm(self):
        # The window manager is ready once it has set the supporting-WM check on the root window.
        # A loaded machine can take long to start one; one that has ended will not come.
        def ready():
            if self.wm is not None and self.wm.poll() is not None:
                raise AssertionError(f"the window manager of {self.desktop} ended with "
                                     f"{self.wm.returncode}: {self.desktop_output()[-2000:]}")
            return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.x("xprop", "-root", check=False).stdout
        self.wait_for(ready, 60, f"the window manager of {self.desktop}")

    def _dismiss_notices(self):
        """Enlightenment 0.25 tells, about 5 s after its start, in a dialog in the middle of the
        screen, that a machine with ACPI runs no acpid (as a container or CI machine does):
        closed, as a user would, before the program starts. A version that does not tell it
        (Debian 13's) is waited for 15 s at most."""
        if self.desktop != "enlightenment" or not os.path.exists("/proc/acpi") \
                or os.path.exists("/var/run/acpid.socket"):
            return

        def notice():
            out = self.x("xdotool", "search", "--name", "^ACPI Error$", check=False).stdout
            return out.split()
        try:
            self.wait_for(notice, 15, "Enlightenment's notice that no acpid runs")
        except AssertionError:
            return

        def closed():
            # Escape reaches it only once it has the focus, which it may not have yet.
            for wid in notice():
                self.activate(wid, timeout=2)
                self.x("xdotool", "key", "--window", wid, "Escape", check=False)
                time.sleep(0.2)
            return not notice()
        self.wait_for(closed, 10, "Enlightenment's notice closed")

    def _display_answers(self):
        return self.x("xprop", "-root", "-len", "1", "_NET_SUPPORTING_WM_CHECK",
                      check=False).returncode == 0

    def _display_state(self):
        probe = self.x("xprop", "-root", "-len", "1", check=False)
        number = self.display.lstrip(":")
        with open(os.path.join(self.tmp, "xvfb.log"), errors="replace") as f:
            log = f.read()[-800:]
        return (f"Xvfb {'running' if self.xvfb.poll() is None else 'ended ' + str(self.xvfb.returncode)}, "
                f"socket {'there' if os.path.exists('/tmp/.X11-unix/X' + number) else 'missing'}, "
                f"a client now: {probe.returncode} {probe.stderr.strip()[:200]}, Xvfb said: {log!r}")

    def _stop_display(self):
        for proc in (self.wm, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.kill()
            if proc is not None:
                proc.wait(5)
        if getattr(self, "wm_log", None):
            self.wm_log.close()
        self.wm = None
        self.xvfb = None

    def _wm_log(self):
        self.wm_log = open(os.path.join(self.tmp, "desktop.log"), "w")
        return self.wm_log

    def _start_xvfb(self):
        """An Xvfb on a display number of its own, far above the numbers from 0 up that mutter
        and KWin choose for their Xwayland, so that the two never race for one display."""
        for number in random.sample(range(100, 1000), 30):
            read_fd, write_fd = os.pipe()
            err = open(os.path.join(self.tmp, "xvfb.log"), "ab")
            xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_fd), "-screen", "0",
                 f"{self.screen_size}x24", "-nolisten", "tcp"],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                stderr=err)
            err.close()
            os.close(write_fd)
            told = b""
            deadline = time.time() + 20
            while not told.endswith(b"\n") and time.time() < deadline:
                chunk = os.read(read_fd, 16)
                if not chunk:
                    break
                told += chunk
            os.close(read_fd)
            if told.strip() == str(number).encode():
                self.xvfb = xvfb
                self.display = f":{number}"
                self.env["DISPLAY"] = self.display
                return
            # That display is another server's: try the next.
            xvfb.kill()
            xvfb.wait(5)
        raise AssertionError("no display number left for an Xvfb")

    def _start_wayland_session(self, options):
        """A headless GNOME Wayland session. Mutter starts its own Xwayland (unless --no-x11)
        and hands its display, its XAUTHORITY file, the Wayland socket and the session bus to
        the command it runs, which writes them down for the tools and the program."""
        names = os.path.join(self.tmp, "session-env")
        report = ('printf "%s\\n%s\\n%s\\n%s\\n" "$DISPLAY" "$XAUTHORITY" "$WAYLAND_DISPLAY"'
                  ' "$DBUS_SESSION_BUS_ADDRESS" >"$0.part"'
                  ' && mv "$0.part" "$0" && exec sleep 100000')
        desktop = "gnome-wayland" if self.desktop == "wayland-only" else self.desktop
        command = list(DESKTOPS[desktop])
        if desktop == "kde-wayland":
            # KWin runs its session command from one string; the report goes in a script.
            script = os.path.join(self.tmp, "session-report.sh")
            with open(script, "w") as f:
                f.write(f"names={names}\nset -- \"$names\"\n{report}\n".replace("$0", "$1"))
            if kwin_wayland_runs() == "the copy":
                copy = os.path.join(self.tmp, "kwin_wayland")
                shutil.copy(shutil.which("kwin_wayland"), copy)
                command[command.index("kwin_wayland")] = copy
                self.env["KWIN_FORCE_OWN_QPA"] = "1"
            command += ["--exit-with-session", f"sh {script}"]
        else:
            command += options + ["--", "sh", "-c", report, names]
        self.wm = subprocess.Popen(command, env=self.env, start_new_session=True,
                                   stdout=self._wm_log(), stderr=subprocess.STDOUT)
        self.env.pop("KWIN_FORCE_OWN_QPA", None)
        self.wait_for(lambda: os.path.exists(names) or self.wm.poll() is not None, 30,
                      f"the Xwayland of {desktop}")
        if not os.path.exists(names):
            raise AssertionError(f"{desktop} ended at start:\n" + self.desktop_output())
        with open(names) as f:
            display, xauthority, wayland, bus = f.read().split("\n")[:4]
        self.display = display
        self.env.update(DISPLAY=display, WAYLAND_DISPLAY=wayland, DBUS_SESSION_BUS_ADDRESS=bus)
        # KWin's Xwayland takes no authority file.
        if xauthority:
            self.env["XAUTHORITY"] = xauthority

    def desktop_output(self):
        with open(os.path.join(self.tmp, "desktop.log"), errors="replace") as f:
            return f.read()

    def x(self, *args, check=True, timeout=30):
        return run(*args, env=self.env, check=check, timeout=timeout)

    # --- the program ---------------------------------------------------------------------
    def start(self, wait=True):
        if getattr(self, "log", None):
            self.log.close()
        self.log = open(os.path.join(self.tmp, "kadrix.log"), "w")
        self.proc = subprocess.Popen(self.as_user + [self.exe], cwd=self.tmp, env=self.env,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        if wait:
            self.menu = self.window("Velmora")
            self.panel = self.window("控制器")
            self.screen = self.window("螢幕")
            time.sleep(0.5)
        return self.proc

    def wait_exit(self, timeout=5):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill9(self):
        if self.proc and self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGKILL)
            self.proc.wait(timeout=10)

    def output(self):
        with open(os.path.join(self.tmp, "kadrix.log")) as f:
            return f.read()

    def close(self):
        self.kill9()
        if getattr(self, "pointer", None) is not None:
            self.pointer.stdin.close()
            self.pointer.wait(timeout=5)
        if getattr(self, "log", None):
            self.log.close()
        if self.wm and self.wm.poll() is None:
            # The whole group: dbus-run-session, its bus, mutter and its Xwayland.
            os.killpg(self.wm.pid, signal.SIGTERM)
            try:
                self.wm.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.wm.pid, signal.SIGKILL)
                self.wm.wait(timeout=5)
        if getattr(self, "wm_log", None):
            self.wm_log.close()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- waiting -------------------------------------------------------------------------
    wait_for = staticmethod(waiting.wait_for)

    # --- windows -------------------------------------------------------------------------
    def client_windows(self):
        out = self.x("xprop", "-root", "_NET_CLIENT_LIST", check=False).stdout
        if "#" not in out:
            return []
        return [w.strip() for w in out.split("#", 1)[1].split(",") if w.strip()]

    def caption(self, wid):
        out = self.x("xprop", "-id", wid, "_NET_WM_NAME", check=False).stdout
        if "=" not in out:
            return None
        value = out.split("=", 1)[1].strip()
        # Under a UTF-8 locale xprop prints the caption as it is, quoted.
        if value.startswith('"') and value.endswith('"'):
            value = value[1:-1].replace('\\"', '"')
        return value

    def find_window(self, caption):
        for wid in self.client_windows():
            if self.caption(wid) == caption:
                return wid
        return None

    def window(self, caption, timeout=15):
        """The id of the program's window with this caption, found by _NET_WM_NAME."""
        return self.wait_for(lambda: self.find_window(caption), timeout, f"the window {caption!r}")

    def is_viewable(self, wid):
        out = self.x("xwininfo", "-id", wid, check=False).stdout
        return "Map State: IsViewable" in out

    def geometry(self, wid):
        """Client area: absolute x, y, width, height in pixels."""
        out = self.x("xwininfo", "-id", wid).stdout
        vals = {}
        for line in out.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    vals[key] = int(line.split(":")[1])
        return (vals["Absolute upper-left X"], vals["Absolute upper-left Y"], vals["Width"], vals["Height"])

    def frame_extents(self, wid):
        out = self.x("xprop", "-id", wid, "_NET_FRAME_EXTENTS", check=False).stdout
        if "=" not in out:
            return (0, 0, 0, 0)
        left, right, top, bottom = (int(v) for v in out.split("=")[1].split(","))
        return (left, right, top, bottom)

    def frame_geometry(self, wid):
        """Outer frame as the window manager draws it: x, y, width, height in pixels. i3 tells
        no frame extents: its frame is the window's ancestor that is a child of the root."""
        left, right, top, bottom = self.frame_extents(wid)
        if self.desktop == "i3" and (left, right, top, bottom) == (0, 0, 0, 0):
            return self.geometry(hex(self.top_level(wid)))
        x, y, w, h = self.geometry(wid)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def top_level(self, wid):
        """The window's ancestor that is a child of the root: its frame, or itself."""
        current = int(wid, 16)
        while True:
            out = self.x("xwininfo", "-children", "-id", hex(current)).stdout
            root = int(re.search(r"Root window id: (0x[0-9a-f]+)", out).group(1), 16)
            parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)
            if parent == root:
                return current
            current = parent

    # --- input ---------------------------------------------------------------------------
    def click(self, wid, x, y, button=1):
        """A click at a point in pixels inside the window's client area."""
        wx, wy, _, _ = self.geometry(wid)
        self.x("xdotool", "mousemove", "--sync", str(wx + x), str(wy + y))
        time.sleep(0.05)
        self.x("xdotool", "click", str(button))

    def click_twips(self, wid, x_twips, y_twips):
        self.click(wid, twips.to_pixels(x_twips), twips.to_pixels(y_twips))

    def click_centre_twips(self, wid, left, top, width, height):
        self.click_twips(wid, left + width / 2, top + height / 2)

    def key(self, *keys, wid=None):
        args = ["xdotool", "key"]
        if wid:
            args += ["--window", wid]
        self.x(*args, "--delay", "80", *keys)

    def drag(self, points, held=None):
        """The left button pressed at the first point, moved through the others, released at
        the last, in pixels of the screen, as the window manager sees the pointer. held, when
        given, is called at the last point before the button is released."""
        if self.desktop == "gnome-wayland":
            pointer = self._remote_pointer()
            say = lambda line: (pointer.stdin.write(line + "\n"), pointer.stdin.flush(),
                                pointer.stdout.readline())

            def start(x, y):
                # The compositor takes the motion in its own time and may miss the first; Xwayland
                # learns where the pointer is once it is over one of its windows, as a title bar.
                for _ in range(5):
                    say("home")
                    say(f"to {x} {y}")
                    try:
                        return self.wait_for(lambda: self.pointer_at() == (x, y), 0.5, "")
                    except AssertionError:
                        pass
                raise AssertionError(f"the pointer does not reach {x}, {y}")
            move = lambda x, y: say(f"to {x} {y}")
            press, release = (lambda: say("press")), (lambda: say("release"))
        else:
            move = start = lambda x, y: self.x("xdotool", "mousemove", "--sync", str(x), str(y))
            press = lambda: self.x("xdotool", "mousedown", "1")
            release = lambda: self.x("xdotool", "mouseup", "1")
        start(*points[0])
        time.sleep(0.05)
        press()
        try:
            for point in points[1:]:
                move(*point)
                time.sleep(0.03)
            if held:
                held()
        finally:
            release()

    def pointer_at(self):
        out = self.x("xdotool", "getmouselocation", "--shell").stdout
        values = dict(line.split("=", 1) for line in out.split())
        return (int(values["X"]), int(values["Y"]))

    def _remote_pointer(self):
        if getattr(self, "pointer", None) is None:
            # Debian's own python3, which python3-dbus belongs to.
            self.pointer = subprocess.Popen(
                ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "remotepointer.py")],
                env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            if self.pointer.stdout.readline().strip() != "ok":
                raise AssertionError("mutter's remote-desktop pointer did not start")
        return self.pointer

    def activate(self, wid, timeout=30):
        """Asks the window manager to activate the window, as a taskbar does, and waits for it
        at most timeout seconds: one that takes its time (Enlightenment, with the pointer over
        another window) is asked again by a caller that polls."""
        try:
            self.x("xdotool", "windowactivate", "--sync", wid, check=False, timeout=timeout)
        except subprocess.TimeoutExpired:
            pass

    # --- what the screen shows -----------------------------------------------------------
    def screenshot(self, path=None):
        path = path or os.path.join(self.tmp, f"shot-{time.time():.3f}.png")
        self.x("import", "-window", "root", path)
        return path

    def mean(self, wid, x, y, w, h, shot=None):
        """Mean red, green and blue (0..255) of a rectangle in pixels of the window's client area."""
        shot = shot or self.screenshot()
        wx, wy, _, _ = self.geometry(wid)
        out = self.x("convert", shot, "-crop", f"{w}x{h}+{wx + x}+{wy + y}", "+repage",
                     "-format", "%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]", "info:").stdout
        return tuple(float(v) for v in out.split())

    def brightness(self, wid, x, y, w, h, shot=None):
        return sum(self.mean(wid, x, y, w, h, shot)) / 3

    def player_area_colour(self):
        """Mean colour of the middle of the screen's player area."""
        return self.mean(self.screen, 40 + 60, 50 + 50, 309 - 120, 229 - 100)

    # --- files ---------------------------------------------------------------------------
    @property
    def playlist_path(self):
        """Where the program keeps its playlist: beside itself, or in the user's data folder
        when it may not write its own."""
        if self.app_writable:
            return os.path.join(self.appdir, "playlist.hpl")
        return os.path.join(self.data, "Quillmere", "playlist.hpl")

    def write_playlist(self, entries):
        os.makedirs(os.path.dirname(self.playlist_path), exist_ok=True)
        with open(self.playlist_path, "wb") as f:
            f.write(playlist.playlist_bytes(entries))
        if self.user is not None:
            for path in (os.path.dirname(self.playlist_path), self.playlist_path):
                if self.app_writable or not path.startswith(self.appdir):
                    os.chown(path, self.user, self.user)

    def playlist_bytes(self):
        try:
            with open(self.playlist_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def clip(self, name, **kwargs):
        return make_clip(os.path.join(self.media, name), **kwargs)

    # --- the settings store --------------------------------------------------------------
    def _sql(self, statement, check=True):
        # As the program's user, so that the database and its journal stay theirs.
        folder = os.path.dirname(self.store_path)
        if not os.path.isdir(folder):
            os.makedirs(folder)
            if self.user is not None:
                os.chown(folder, self.user, self.user)
        return self.x(*self.as_user, "sqlite3", "-cmd", ".timeout 2000", self.store_path, statement,
                      check=check).stdout

    def _ensure_table(self):
        self._sql(store.SCHEMA + ";")

    def store_set(self, key, value):
        self._ensure_table()
        v = str(value).replace("'", "''")
        self._sql(f"INSERT OR REPLACE INTO settings VALUES('{APP}','{SECTION}','{key}','{v}');")

    def store_get(self, key):
        if not os.path.exists(self.store_path):
            return None
        out = self._sql(f"SELECT value FROM settings WHERE application='{APP}' AND section='{SECTION}' AND key='{key}';",
                        check=False)
        return out.rstrip("\n") if out else None


class E2ETest(unittest.TestCase):
    """Base for end-to-end tests: the program binary is the first command-line argument."""

    binary = None

    def session(self, **kwargs):
        s = Session(self.binary, **kwargs)
        self.addCleanup(s.close)
        return s


def main():
    E2ETest.binary = sys.argv.pop(1)
    unittest.main(verbosity=2)
