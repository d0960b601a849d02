"""The pointer of a headless GNOME Wayland session, through mutter's remote-desktop interface on
the session bus: there XTEST moves only Xwayland's own pointer, which the compositor, the one
that drags a title bar, never sees. Reads lines from stdin, answers each with "ok":
  home        the pointer into the top left corner
  to X Y      the pointer to the point X, Y of the screen
  press       the left button down
  release     the left button up
Needs python3-dbus, so it runs under Debian's python3."""

import sys

import dbus

BTN_LEFT = 0x110
NAME = "org.gnome.Mutter.RemoteDesktop"


def main():
    bus = dbus.SessionBus()
    desktop = dbus.Interface(bus.get_object(NAME, "/org/gnome/Mutter/RemoteDesktop"), NAME)
    session = dbus.Interface(bus.get_object(NAME, desktop.CreateSession()), NAME + ".Session")
    session.Start()
    print("ok", flush=True)
    # Motion is relative only without a screen cast: from the top left corner, then on from
    # where the pointer was sent.
    at = (0.0, 0.0)
    for line in sys.stdin:
        words = line.split()
        if words[0] == "home":
            session.NotifyPointerMotionRelative(-100000.0, -100000.0)
            at = (0.0, 0.0)
        elif words[0] == "to":
            to = (float(words[1]), float(words[2]))
            session.NotifyPointerMotionRelative(to[0] - at[0], to[1] - at[1])
            at = to
        elif words[0] in ("press", "release"):
            session.NotifyPointerButton(BTN_LEFT, words[0] == "press")
        print("ok", flush=True)
    session.Stop()


if __name__ == "__main__":
    main()
