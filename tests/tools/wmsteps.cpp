// Test only, never linked into the program: preloaded into a window manager, it makes the
// window manager's changes of window properties reach the X server one at a time, with a pause
// before each, while the file named by KADRIX_WMSTEPS_GATE exists. An X server preempted on a
// loaded machine hands a window manager's requests on in pieces like these: a minimise of the
// set then reaches the program window by window, the satellites (icewm's transient windows)
// before the strip.
//   KADRIX_WMSTEPS_GATE the file whose existence turns the steps on
//   KADRIX_WMSTEPS_MS   the pause before each change, in milliseconds (40 unless given)
// Window managers that talk to the server through xcb alone (KWin, awesome, i3) are not slowed.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Xlib's own types, without its headers: a Display is only passed on, Window and Atom are XIDs.
using Xid = unsigned long;
using ChangeProperty = int (*)(void *, Xid, Xid, Xid, int, int, const unsigned char *, int);
using Flush = int (*)(void *);

bool stepping()
{
    const char *gate = std::getenv("KADRIX_WMSTEPS_GATE");
    return gate && access(gate, F_OK) == 0;
}

useconds_t stepPause()
{
    const char *ms = std::getenv("KADRIX_WMSTEPS_MS");
    return static_cast<useconds_t>((ms ? std::atoi(ms) : 40) * 1000);
}

} // namespace

extern "C" int XChangeProperty(void *display, Xid window, Xid property, Xid type, int format,
                               int mode, const unsigned char *data, int elements)
{
    static const auto real = reinterpret_cast<ChangeProperty>(dlsym(RTLD_NEXT, "XChangeProperty"));
    static const auto flush = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "XFlush"));
    if (stepping() && flush) {
        // What the window manager asked for so far goes out now, the rest after the pause.
        flush(display);
        usleep(stepPause());
    }
    return real(display, window, property, type, format, mode, data, elements);
}
