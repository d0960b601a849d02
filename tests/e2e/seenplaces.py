"""Every place at which the set's windows could be seen, from before the program starts, as the
test tool maprecord prints it: each window and the window manager's frame around it, with only
what its shape lets through (a veiled window, and a frame shaped after it, shows nothing)."""

import os
import subprocess

SATELLITES = ("控制器", "螢幕")


class Record:
    """Every place the set's windows could be seen at, as maprecord prints it."""

    def __init__(self, session):
        self.proc = subprocess.Popen([*session.as_user, os.environ["KADRIX_MAPRECORD"],
                                      "Velmora", *SATELLITES],
                                     env=session.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise AssertionError("the map record did not start")
        self.lines = None

    def stop(self):
        self.proc.stdin.close()
        out = self.proc.stdout.read()
        self.proc.stdout.close()
        self.proc.wait(5)
        self.lines = []
        for line in out.splitlines():
            ms, name, viewable, *box = line.split()
            self.lines.append((int(ms), name, viewable == "1", tuple(int(v) for v in box)))
        return self

    def seen(self, name, since=0):
        return [(ms, box) for ms, n, viewable, box in self.lines
                if n == name and viewable and ms >= since]

    def names(self, name):
        return [line for line in self.lines if line[1] == name]

    def last(self, name):
        return [box for _, n, _, box in self.lines if n == name][-1]

    def text(self):
        return "\n".join(f"{ms:6d} ms {n} {'seen' if v else 'hidden'} at {b}"
                         for ms, n, v, b in self.lines)

    def away(self, part):
        """Where the window (or its frame) was seen other than where it ended. A frame of one
        pixel, made before the window manager sized it around the window (KWin's on Xwayland,
        at the corner of the screen), shows nothing of the window."""
        final = self.last(part)
        return [(ms, box) for ms, box in self.seen(part)
                if box[:2] != final[:2] and box[2:] != (1, 1)]
