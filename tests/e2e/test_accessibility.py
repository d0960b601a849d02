"""The set as a screen reader meets it: the real program on an accessibility bus of its own, its
tree read and driven through AT-SPI the way a screen reader does. The switch and the knob tell
their state and each change of it, the screen tells what it says, the menu's commands answer
while their dialogs stay open, the dialog's list has its caption as name, and the About window's
labels are named by their texts and its link is reached by Tab and pressed."""

import importlib.util
import os
import signal
import subprocess
import sys
import time

# AT-SPI's Python binding belongs to Debian's own python3.
if importlib.util.find_spec("pyatspi") is None and os.path.exists("/usr/bin/python3") \
        and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
    os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

HOME_PAGE = "https://quillmere.example/velmora"
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def end_group(proc):
    if proc.poll() is None:
        os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait(timeout=5)


class Accessibility(harness.E2ETest):
    def start_buses(self, s):
        """A session bus of the test's own and the accessibility bus on it, both ended with the
        test; the program and this process then find the same bus."""
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=s.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True, start_new_session=True)
        self.addCleanup(end_group, bus)
        address = bus.stdout.readline().strip()
        bus.stdout.close()
        s.env.update(DBUS_SESSION_BUS_ADDRESS=address, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=s.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
        self.addCleanup(end_group, launcher)
        names = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"]
        s.wait_for(lambda: "org.a11y.Bus" in s.x(*names, check=False).stdout, 20,
                   "the accessibility bus")
        os.environ.update(DBUS_SESSION_BUS_ADDRESS=address, DISPLAY=s.display)

    # --- reading the tree, as a screen reader does ----------------------------------------
    def pump(self):
        while self.GLib.MainContext.default().iteration(False):
            pass

    def wait(self, predicate, timeout, what):
        def pumped():
            self.pump()
            return predicate()
        return harness.waiting.wait_for(pumped, timeout, what)

    def app(self):
        desktop = self.at.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name == "kadrix":
                return child
        return None

    def find(self, root, role, name=None, showing=True):
        """The first accessible under root of that role (and name), depth first."""
        if root is None:
            return None
        stack = [root]
        while stack:
            acc = stack.pop(0)
            try:
                if acc.getRole() == role and (name is None or acc.name == name) \
                        and (not showing or acc.getState().contains(self.at.STATE_SHOWING)):
                    return acc
                stack[0:0] = [acc.getChildAtIndex(i) for i in range(acc.childCount)]
            except Exception:  # gone while being read (a window closing)
                continue
        return None

    def all(self, root, role):
        found, stack = [], [root]
        while stack:
            acc = stack.pop()
            if acc.getRole() == role:
                found.append(acc)
            stack.extend(acc.getChildAtIndex(i) for i in range(acc.childCount))
        return found

    def window(self, name):
        return self.wait(lambda: self.find(self.app(), self.at.ROLE_FRAME, name)
                         or self.find(self.app(), self.at.ROLE_DIALOG, name), 10, f"the window {name}")

    def checked(self, acc):
        return acc.getState().contains(self.at.STATE_CHECKED)

    def press(self, acc):
        """Presses through the action interface; returns how long the call took to answer."""
        action = acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        started = time.monotonic()
        action.doAction(names.index("Press"))
        return time.monotonic() - started

    def test_a_screen_reader_tells_and_changes_everything(self):
        s = self.session()
        self.start_buses(s)
        import pyatspi
        from gi.repository import GLib
        self.at, self.GLib = pyatspi, GLib
        # What the set announces: a notification coming up (Qt 6.4), an announcement (Qt 6.8).
        told = []

        def listener(e):
            if e.type.startswith("object:announcement"):
                told.append(str(e.any_data))
            elif e.detail1 and e.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                told.append(e.source.name)
        for kind in ("object:state-changed:showing", "object:announcement"):
            pyatspi.Registry.registerEventListener(listener, kind)
            self.addCleanup(pyatspi.Registry.deregisterEventListener, listener, kind)

        # The desktop's URL opener, recording what it is handed.
        bin_dir = os.path.join(s.tmp, "bin")
        os.makedirs(bin_dir)
        record = os.path.join(s.tmp, "xdg-open.args")
        with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{record}.part"\nmv "{record}.part" "{record}"\n')
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
        s.env["PATH"] = bin_dir + os.pathsep + s.env.get("PATH", "")
        missing = os.path.join(s.media, "不在這裡.mp4")
        s.write_playlist([missing])
        s.start()
        self.wait(self.app, 20, "the program on the accessibility bus")

        panel = self.window("控制器")
        screen = self.window("螢幕")
        rocker = self.find(panel, pyatspi.ROLE_CHECK_BOX, "電源")
        self.assertIsNotNone(rocker, "the switch is one control")
        self.assertFalse(self.checked(rocker))
        # The knob is one control of three steps, 2 the loudest; the rocker's halves and the
        # knob's positions are no controls of their own.
        knob = self.find(panel, pyatspi.ROLE_SLIDER, "音量")
        self.assertEqual(knob.queryValue().currentValue, 2)
        self.assertIsNone(self.find(panel, pyatspi.ROLE_RADIO_BUTTON))
        self.assertTrue(rocker.getState().contains(pyatspi.STATE_FOCUSABLE))
        self.assertTrue(knob.getState().contains(pyatspi.STATE_FOCUSABLE))

        # Switched on by its action: checked, and told so.
        self.press(rocker)
        self.wait(lambda: self.checked(rocker), 5, "the switch to read on")
        self.wait(lambda: "電源 開" in told, 5, "the switch's change to be told")
        # The knob set by its value, then turned by a key on the screen; each change told.
        knob.queryValue().currentValue = 0
        self.wait(lambda: knob.queryValue().currentValue == 0, 5, "the knob to read low")
        self.wait(lambda: "音量 低" in told, 5, "the knob's change to be told")
        s.activate(s.screen)
        s.key("Up")
        self.wait(lambda: "音量 中" in told, 5, "the key's change to be told")
        self.assertEqual(knob.queryValue().currentValue, 1)

        # On, with a list of a file that is not there: the screen says 無訊號 and why.
        words = self.wait(lambda: self.find(screen, pyatspi.ROLE_LABEL, "無訊號"), 15, "無訊號")
        self.assertIn("找不到播放清單中的檔案", words.description)
        self.assertIn(missing, words.description)

        # The menu's commands answer at once; their dialogs open after.
        menu = self.window("Velmora")
        settings = self.find(menu, pyatspi.ROLE_MENU_ITEM, "檔案設定(F)...", showing=False)
        took = self.press(settings)
        self.assertLess(took, 1.0, "the File settings command kept its caller waiting")
        dialog = self.window("檔案設定")
        files = self.find(dialog, pyatspi.ROLE_LIST)
        self.assertEqual(files.name, "每次均重播這些檔案")
        self.assertFalse(self.checked(rocker), "the set is switched off for the dialog")
        self.press(self.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "取消"))
        self.wait(lambda: self.find(self.app(), pyatspi.ROLE_DIALOG, "檔案設定") is None, 5,
                  "the dialog to close")

        about_item = self.find(menu, pyatspi.ROLE_MENU_ITEM, "關於(A)...", showing=False)
        took = self.press(about_item)
        self.assertLess(took, 1.0, "the About command kept its caller waiting")
        about = self.window("關於")
        labels = [label for label in self.all(about, pyatspi.ROLE_LABEL)
                  if label.getState().contains(pyatspi.STATE_SHOWING)]
        # Each label is named by its text, and none is an empty one.
        names = [label.name for label in labels]
        self.assertTrue(all(names), names)
        for text in ("Velmora", "版本 1.0 Build 10", "Copyright © 2026 Quillmere."):
            self.assertTrue(any(name.startswith(text) for name in names), (text, names))
        link = self.find(about, pyatspi.ROLE_LINK)
        self.assertTrue(link.name.startswith("Quillmere "), link.name)
        # Tab from OK reaches the link; Space on it opens the home page and the window stays.
        about_window = s.window("關於")
        s.activate(about_window)
        s.key("Tab")
        self.wait(lambda: link.getState().contains(pyatspi.STATE_FOCUSED), 5, "the link's focus")
        s.key("space")
        s.wait_for(lambda: os.path.exists(record), 5, "the URL opener from the key")
        os.remove(record)
        self.press(link)
        s.wait_for(lambda: os.path.exists(record), 5, "the URL opener from the action")
        with open(record) as f:
            self.assertEqual(f.read().splitlines(), [HOME_PAGE])
        self.assertTrue(s.is_viewable(about_window))


if __name__ == "__main__":
    harness.main()
