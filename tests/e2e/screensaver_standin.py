"""A stand-in for the desktop's screen saver service on the session bus: it answers Inhibit
with a cookie and UnInhibit with nothing, and writes each call as one line to the file named
by its first argument ("Inhibit <application> <reason> -> <cookie>", "UnInhibit <cookie>").
It writes "ready" there once it owns its name."""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.record = record
        self.next_cookie = 41

    def log(self, line):
        with open(self.record, "a", encoding="utf-8") as f:
            f.write(line + "\n")

    @dbus.service.method(NAME, in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        self.next_cookie += 1
        self.log(f"Inhibit {application} {reason} -> {self.next_cookie}")
        return self.next_cookie

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        self.log(f"UnInhibit {cookie}")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)  # noqa: F841 (kept for the life of the loop)
    service = ScreenSaver(bus, sys.argv[1])
    service.log("ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
