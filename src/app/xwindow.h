// What the set asks of the X server directly, below Qt: where a window's frame really stands,
// in device pixels, and window states Qt has no words for. Where the program does not run on
// X (the unit tests' offscreen platform) each call falls back to what Qt knows.
#pragma once

#include <QMargins>
#include <QRect>

#include <cstdint>
#include <vector>

class QWidget;

struct xcb_connection_t;

namespace xwindow {

// Qt's own connection to the X server, or none where the program does not run on X.
xcb_connection_t *connection();

// The atom of that name on the connection's server, made where it has none yet; none where the
// server does not answer.
std::uint32_t atom(xcb_connection_t *x, const char *name);

// The window's ancestor that is a child of the root: the frame a reparenting window manager put
// it in, or the window itself; none where the server does not answer.
std::uint32_t belowRoot(xcb_connection_t *x, std::uint32_t window);

// The window's outer frame, title bar and borders included, in device pixels of the screen.
// Read from the server: a window manager may move a window without telling the program until
// it is done (openbox during a drag), and Qt's device-independent places are rounded at
// scales above one.
QRect frame(const QWidget *w);
// The widths of the frame's left, top, right and bottom parts, in device pixels.
QMargins frameExtents(const QWidget *w);

// Puts a borderless top-level window's top-left corner at a device pixel of the screen.
void moveTo(QWidget *w, QPoint devicePixel);

// Keeps a top-level window out of the taskbar, the pager and the window switcher. Called
// before every map: a window manager drops the states of a window it withdraws.
void keepOffTaskbar(QWidget *w);

// Adds the utility type after the types Qt gave a borderless window, for the window managers
// that take the highest type of the list rather than the first they know: awesome's default
// rules give a title bar to every normal window, none to a utility one. Every other window
// manager takes the first type it knows, as EWMH asks, and keeps the normal type, which KWin
// does not hide while another program is active. Called before every map: a window manager
// reads the type when it takes the window on.
void preferUntitled(QWidget *w);
// Asks, as ICCCM lets a client, for no border around a mapped window: awesome's default rules
// put one around every window it takes on and honour the client's request for another width;
// a reparenting window manager gives the client itself no border anyway.
void askNoBorder(const QWidget *w);

// Asks the window manager again, as for a mapped window, to keep it off the taskbar and the
// pager where it has dropped those states since the map (icewm does, for a satellite mapped
// while it restores the main window), and takes back a wish for attention that a window
// manager put on it: KWin flags a window mapped without the focus, icewm one raised while the
// program was not active, and a satellite never wants more attention than the strip.
void keepStates(const QWidget *w);

// Asks the window manager to raise the window as a pager does: window managers that keep a
// program's own requests from lifting a window over the active program's (mutter does, by the
// time of the user's last action in that window) follow a pager's.
void raise(const QWidget *w);

// The window manager's stacking order of its clients, bottom first (one round trip); empty
// where the program does not run on X or the window manager keeps no such list.
std::vector<std::uint32_t> stacking();
// Whether the window is mapped on the X server now (an iconified window is not).
bool mapped(const QWidget *w);
// Whether the window manager has iconified the window, as its WM_STATE on the X server says
// now: Qt hears of it only when it gets round to the property's change.
bool iconic(const QWidget *w);
// The window's id on the X server, 0 where it has none yet.
std::uint32_t id(const QWidget *w);

// Holds the X server for the program's own requests while it lives, so that a window manager
// reads a map and the requests that follow it together: a window manager that shows the frame
// of a window it takes on as soon as it has handled the events it has (awesome) would otherwise
// show its own border around the frame until it reads the request for none.
class ServerHeld
{
public:
    ServerHeld();
    ~ServerHeld();
    ServerHeld(const ServerHeld &) = delete;
    ServerHeld &operator=(const ServerHeld &) = delete;

private:
    xcb_connection_t *m_x = nullptr;
};

// Makes a satellite transient for the main window: window managers keep a transient window
// above its owner and raise it with the owner, whatever raised the owner. Called after every
// map, as Qt clears the hint when it maps a plain window.
void keepAbove(QWidget *w, const QWidget *owner);

// Asks the window manager, as a pager does, to stack the window right above the sibling: it
// then comes no higher than the sibling stands, and takes the focus from no one.
void restackAbove(const QWidget *w, const QWidget *sibling);

} // namespace xwindow
