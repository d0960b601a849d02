"""Splits an X screen into monitors, as `xrandr --setmonitor` does, and holds them: the X server
drops the monitors a client made when that client disconnects, so they live as long as this
process. Commands, one a line on standard input, each answered "ok" or "error" once the server
has taken it:
    set NAME WIDTH HEIGHT X Y [OUTPUT]   (one naming an output stands in for that output's own)
    delete NAME
    replace OLD NAME WIDTH HEIGHT X Y    (the old one deleted and the new one set at once: the
                                          server takes no new size for a monitor it has)
It ends, and its monitors go, when its standard input closes. libXrandr through ctypes, as the
xrandr tool calls it."""

import ctypes
import ctypes.util
import sys

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xrandr = ctypes.CDLL(ctypes.util.find_library("Xrandr"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class MonitorInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_ulong), ("primary", ctypes.c_int), ("automatic", ctypes.c_int),
                ("noutput", ctypes.c_int), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_int), ("height", ctypes.c_int), ("mwidth", ctypes.c_int),
                ("mheight", ctypes.c_int), ("outputs", ctypes.POINTER(ctypes.c_ulong))]


class OutputInfo(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("crtc", ctypes.c_ulong), ("name", ctypes.c_char_p),
                ("nameLen", ctypes.c_int)]


class ScreenResources(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong),
                ("ncrtc", ctypes.c_int), ("crtcs", ctypes.POINTER(ctypes.c_ulong)),
                ("noutput", ctypes.c_int), ("outputs", ctypes.POINTER(ctypes.c_ulong))]


xrandr.XRRSetMonitor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(MonitorInfo)]
xrandr.XRRDeleteMonitor.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
xrandr.XRRGetScreenResourcesCurrent.restype = ctypes.POINTER(ScreenResources)
xrandr.XRRGetScreenResourcesCurrent.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xrandr.XRRGetOutputInfo.restype = ctypes.POINTER(OutputInfo)
xrandr.XRRGetOutputInfo.argtypes = [ctypes.c_void_p, ctypes.POINTER(ScreenResources),
                                    ctypes.c_ulong]


def output_named(display, root, name):
    res = xrandr.XRRGetScreenResourcesCurrent(display, root)
    for i in range(res.contents.noutput):
        info = xrandr.XRRGetOutputInfo(display, res, res.contents.outputs[i])
        if info.contents.name.decode() == name:
            return res.contents.outputs[i]
    return None


def main():
    display = x11.XOpenDisplay(None)
    if not display:
        print("monitorhold: cannot open the display", file=sys.stderr)
        return 1
    root = x11.XDefaultRootWindow(display)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "replace":
            xrandr.XRRDeleteMonitor(display, root, x11.XInternAtom(display, words[1].encode(), 0))
            words = ["set"] + words[2:]
        name = x11.XInternAtom(display, words[1].encode(), 0)
        if words[0] == "set":
            w, h, x, y = (int(v) for v in words[2:6])
            m = MonitorInfo(name=name, x=x, y=y, width=w, height=h,
                            mwidth=w * 254 // 960, mheight=h * 254 // 960)
            outputs = (ctypes.c_ulong * 1)()
            if len(words) > 6:
                outputs[0] = output_named(display, root, words[6]) or 0
                m.noutput, m.outputs = (1, outputs) if outputs[0] else (0, None)
            xrandr.XRRSetMonitor(display, root, ctypes.byref(m))
        elif words[0] == "delete":
            xrandr.XRRDeleteMonitor(display, root, name)
        else:
            print("error", flush=True)
            continue
        x11.XSync(display, 0)
        print("ok", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
