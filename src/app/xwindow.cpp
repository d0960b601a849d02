// The X calls behind xwindow.h, on Qt's own connection to the server.
#include "app/xwindow.h"

#include <QGuiApplication>
#include <QList>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include <xcb/xcb.h>

namespace {


// The native window, only where it exists already: asking for it would create it.
xcb_window_t nativeWindow(const QWidget *w)
{
    if (!w->testAttribute(Qt::WA_WState_Created) || !w->windowHandle())
        return XCB_WINDOW_NONE;
    return static_cast<xcb_window_t>(w->windowHandle()->winId());
}

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter; a
// null reply is never passed to it.
template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// A window's property that holds a list of atoms (its states, its types); none where the window
// has no such property.
std::optional<QList<xcb_atom_t>> atoms(xcb_connection_t *x, xcb_window_t window,
                                       xcb_atom_t property)
{
    const auto cookie = xcb_get_property(x, 0, window, property, XCB_ATOM_ATOM, 0, 64);
    Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(x, cookie, nullptr), &std::free);
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return std::nullopt;
    const auto *v = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    return QList<xcb_atom_t>(v, v + reply->value_len);
}

// Each of the four numbers is rounded by itself: at a ratio of 1.5, a width of 101 becomes 152.
QRect scaled(const QRect &r, qreal ratio)
{
    return QRect(qRound(r.x() * ratio), qRound(r.y() * ratio), qRound(r.width() * ratio),
                 qRound(r.height() * ratio));
}

} // namespace

namespace xwindow {

std::uint32_t atom(xcb_connection_t *x, const char *name)
{
    const auto cookie = xcb_intern_atom(x, 0, static_cast<uint16_t>(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::uint32_t belowRoot(xcb_connection_t *x, std::uint32_t window)
{
    constexpr int deepestFrame = 8; // levels of a window manager's frames, nested
    xcb_window_t top = window;
    for (int depth = 0; depth < deepestFrame; ++depth) {
        Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, xcb_query_tree(x, top), nullptr),
                                           &std::free);
        if (!tree || tree->parent == XCB_WINDOW_NONE)
            return XCB_WINDOW_NONE;
        if (tree->parent == tree->root)
            return top;
        top = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

// Talks to the X server over the connection Qt already holds; without a GUI application on X11
// there is none, and null sends the callers to Qt's own figures or straight back. Questions wait
// for their reply, which is owned by a pointer that frees it. Changes are only queued by xcb, so
// each function that makes one flushes before it returns. Places and sizes are in device pixels
// here, and Qt's device-independent values are multiplied by the window's ratio on the way.
xcb_connection_t *connection()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

namespace {

// Left, right, top, bottom, as the window manager tells them; Qt's idea of them where it does
// not, none for a borderless window.
std::array<int, 4> extentsFrom(const QWidget *w, xcb_get_property_reply_t *border)
{
    std::array<int, 4> e{};
    // A window without the property still gets a reply, with no type and no values, so the
    // contents are checked and not just the pointer.
    if (border && border->type == XCB_ATOM_CARDINAL && border->format == 32
        && border->value_len == 4) {
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(border));
        for (int i = 0; i < 4; ++i)
            e[i] = static_cast<int>(v[i]);
    } else if (!(w->windowFlags() & Qt::FramelessWindowHint) && w->windowHandle()) {
        // Qt's margins are device-independent: a title bar of 30 at a ratio of 2 counts as 60.
        const qreal ratio = w->devicePixelRatioF();
        const QMargins m = w->windowHandle()->frameMargins();
        e = {qRound(m.left() * ratio), qRound(m.right() * ratio), qRound(m.top() * ratio),
             qRound(m.bottom() * ratio)};
    }
    return e;
}

// An atom keeps its number as long as the server runs, so one lookup serves all windows.
xcb_atom_t extentsAtom(xcb_connection_t *x)
{
    static const xcb_atom_t extents = atom(x, "_NET_FRAME_EXTENTS");
    return extents;
}

// Whether the window manager tells the frames' extents. Asked again until it says so: the program
// may start before the window manager does (at a login).
bool extentsSupported(xcb_connection_t *x)
{
    static bool told = false;
    if (!told) {
        static const xcb_atom_t list = atom(x, "_NET_SUPPORTED");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        told = atoms(x, root, list).value_or(QList<xcb_atom_t>()).contains(extentsAtom(x));
    }
    return told;
}

// The window the window manager put the window in, right below the root, and where it stands;
// none where the window is not reparented.
std::optional<QRect> reparentingFrame(xcb_connection_t *x, xcb_window_t window)
{
    const xcb_window_t top = belowRoot(x, window);
    if (top == XCB_WINDOW_NONE || top == window)
        return std::nullopt;
    Owned<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(x, xcb_get_geometry(x, top), nullptr),
                                      &std::free);
    if (!g)
        return std::nullopt;
    return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
}

} // namespace

// A window manager that tells the frame's extents reparents a window it takes on a moment before
// it tells them (fvwm3 sends the window its place inside the new frame first): until then the
// frame is the window it put the window in. Taken for the window's own place, the frame would
// seem to stand by the title bar's height too low, and the set would ask for a move it does not
// need, which fvwm3 reads, for a shaped window it has just taken on, as the place of the window
// inside the frame: the title bar would be seen above the set for a moment.
QRect frame(const QWidget *w)
{
    xcb_connection_t *x = connection();
    const xcb_window_t window = nativeWindow(w);
    if (!x || window == XCB_WINDOW_NONE)
        return scaled(w->frameGeometry(), w->devicePixelRatioF());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    // All three questions go out before the first answer is awaited: one round trip.
    const auto where = xcb_translate_coordinates(x, window, root, 0, 0);
    const auto size = xcb_get_geometry(x, window);
    const auto extents = xcb_get_property(x, 0, window, extentsAtom(x), XCB_ATOM_CARDINAL, 0, 4);
    Owned<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(x, where, nullptr),
                                                &std::free);
    Owned<xcb_get_geometry_reply_t> client(xcb_get_geometry_reply(x, size, nullptr), &std::free);
    Owned<xcb_get_property_reply_t> border(xcb_get_property_reply(x, extents, nullptr), &std::free);
    if (!at || !client)
        return scaled(w->frameGeometry(), w->devicePixelRatioF());
    const bool told = border && border->type == XCB_ATOM_CARDINAL && border->value_len == 4;
    if (!told && extentsSupported(x))
        if (const std::optional<QRect> reparented = reparentingFrame(x, window))
            return *reparented;
    const std::array<int, 4> e = extentsFrom(w, border.get());
    return QRect(at->dst_x - e[0], at->dst_y - e[2], client->width + e[0] + e[1],
                 client->height + e[2] + e[3]);
}

QMargins frameExtents(const QWidget *w)
{
    xcb_connection_t *x = connection();
    const xcb_window_t window = nativeWindow(w);
    std::array<int, 4> e{};
    if (!x || window == XCB_WINDOW_NONE) {
        e = extentsFrom(w, nullptr);
    } else {
        const auto cookie = xcb_get_property(x, 0, window, extentsAtom(x), XCB_ATOM_CARDINAL, 0, 4);
        Owned<xcb_get_property_reply_t> border(xcb_get_property_reply(x, cookie, nullptr),
                                               &std::free);
        e = extentsFrom(w, border.get());
    }
    // The property's order is left, right, top, bottom, but QMargins takes left, top, right,
    // bottom; hence the crossed indices.
    return QMargins(e[0], e[2], e[1], e[3]);
}

void moveTo(QWidget *w, QPoint devicePixel)
{
    xcb_connection_t *x = connection();
    const xcb_window_t window = nativeWindow(w);
    if (!x || window == XCB_WINDOW_NONE) {
        const qreal ratio = w->devicePixelRatioF();
        w->move(qRound(devicePixel.x() / ratio), qRound(devicePixel.y() / ratio));
        return;
    }
    // The values must stand in the order of the mask's bits, x before y. A negative place survives
    // the cast, as the server reads it back as signed.
    const uint32_t values[] = {static_cast<uint32_t>(devicePixel.x()),
                               static_cast<uint32_t>(devicePixel.y())};
    xcb_configure_window(x, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(x);
}

namespace {

// Adds to a window's list of atoms, in order, those of the wanted that it lacks, merged into what
// is there: Qt merges its own states and types into these lists when it maps the window.
void appendAtoms(xcb_connection_t *x, xcb_window_t window, xcb_atom_t property,
                 std::span<const xcb_atom_t> wanted)
{
    QList<xcb_atom_t> list = atoms(x, window, property).value_or(QList<xcb_atom_t>());
    const qsizetype had = list.size();
    for (const xcb_atom_t a : wanted)
        if (a != XCB_ATOM_NONE && !list.contains(a))
            list.append(a);
    if (list.size() == had)
        return;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(list.size()), list.constData());
    xcb_flush(x);
}

} // namespace

void keepOffTaskbar(QWidget *w)
{
    xcb_connection_t *x = connection();
    if (!x)
        return;
    static const xcb_atom_t state = atom(x, "_NET_WM_STATE");
    // KWin lists a window in its switcher unless it says so in KWin's own words.
    static const std::array<xcb_atom_t, 3> skip{atom(x, "_NET_WM_STATE_SKIP_TASKBAR"),
                                                atom(x, "_NET_WM_STATE_SKIP_PAGER"),
                                                atom(x, "_KDE_NET_WM_STATE_SKIP_SWITCHER")};
    appendAtoms(x, static_cast<xcb_window_t>(w->winId()), state, skip);
}

void preferUntitled(QWidget *w)
{
    xcb_connection_t *x = connection();
    if (!x)
        return;
    static const xcb_atom_t type = atom(x, "_NET_WM_WINDOW_TYPE");
    static const xcb_atom_t normal = atom(x, "_NET_WM_WINDOW_TYPE_NORMAL");
    static const xcb_atom_t utility = atom(x, "_NET_WM_WINDOW_TYPE_UTILITY");
    // Qt leaves the property out for a plain normal window; the normal type must still come
    // before the utility one.
    appendAtoms(x, static_cast<xcb_window_t>(w->winId()), type, std::array{normal, utility});
}

void askNoBorder(const QWidget *w)
{
    xcb_connection_t *x = connection();
    const xcb_window_t window = nativeWindow(w);
    if (!x || window == XCB_WINDOW_NONE)
        return;
    const uint32_t width = 0;
    xcb_configure_window(x, window, XCB_CONFIG_WINDOW_BORDER_WIDTH, &width);
    xcb_flush(x);
}

namespace {

// A request to the window manager about one of our windows, sent to the root window as EWMH
// asks for it.
void askWindowManager(xcb_connection_t *x, xcb_window_t window, xcb_atom_t type,
                      std::array<uint32_t, 5> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_send_event(x, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

void changeState(xcb_connection_t *x, xcb_window_t window, uint32_t action, xcb_atom_t first,
                 xcb_atom_t second)
{
    static const xcb_atom_t state = atom(x, "_NET_WM_STATE");
    askWindowManager(x, window, state, {action, first, second, 2 /* from a pager */, 0});
}

} // namespace

void keepStates(const QWidget *w)
{
    xcb_connection_t *x = connection();
    const xcb_window_t window = nativeWindow(w);
    if (!x || window == XCB_WINDOW_NONE)
        return;
    static const xcb_atom_t state = atom(x, "_NET_WM_STATE");
    static const xcb_atom_t taskbar = atom(x, "_NET_WM_STATE_SKIP_TASKBAR");
    static const xcb_atom_t pager = atom(x, "_NET_WM_STATE_SKIP_PAGER");
    static const xcb_atom_t attention = atom(x, "_NET_WM_STATE_DEMANDS_ATTENTION");
    const std::optional<QList<xcb_atom_t>> states = atoms(x, window, state);
    if (!states)
        return;
    if (!states->contains(taskbar))
        changeState(x, window, 1, taskbar, pager); // add
    if (states->contains(attention))
        changeState(x, window, 0, attention, XCB_ATOM_NONE); // remove
    xcb_flush(x);
}

namespace {

void sendRestack(xcb_connection_t *x, xcb_window_t window, xcb_window_t sibling)
{
    static const xcb_atom_t restack = atom(x, "_NET_RESTACK_WINDOW");
    askWindowManager(x, window, restack,
                     {2 /* from a pager */, sibling, XCB_STACK_MODE_ABOVE, 0, 0});
    xcb_flush(x);
}

} // namespace

void raise(const QWidget *w)
{
    xcb_connection_t *x = connection();
    const xcb_window_t window = nativeWindow(w);
    if (!x || window == XCB_WINDOW_NONE)
        return;
    // No sibling: on top, which is just above the active window. KWin would stack the window
    // under a sibling named here.
    sendRestack(x, window, XCB_WINDOW_NONE);
}

std::vector<std::uint32_t> stacking()
{
    xcb_connection_t *x = connection();
    if (!x)
        return {};
    static const xcb_atom_t list = atom(x, "_NET_CLIENT_LIST_STACKING");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const auto cookie = xcb_get_property(x, 0, root, list, XCB_ATOM_WINDOW, 0, 4096);
    Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(x, cookie, nullptr), &std::free);
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32)
        return {};
    const auto *v = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(v, v + reply->value_len);
}

bool mapped(const QWidget *w)
{
    xcb_connection_t *x = connection();
    const xcb_window_t window = nativeWindow(w);
    if (!x || window == XCB_WINDOW_NONE)
        return w->isVisible();
    const auto cookie = xcb_get_window_attributes(x, window);
    Owned<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(x, cookie, nullptr), &std::free);
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

bool iconic(const QWidget *w)
{
    xcb_connection_t *x = connection();
    const xcb_window_t window = nativeWindow(w);
    if (!x || window == XCB_WINDOW_NONE)
        return w->isMinimized();
    static const xcb_atom_t wmState = atom(x, "WM_STATE");
    constexpr uint32_t iconicState = 3; // ICCCM's IconicState
    const auto cookie = xcb_get_property(x, 0, window, wmState, wmState, 0, 1);
    Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(x, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32 || reply->value_len < 1)
        return false;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get())) == iconicState;
}

std::uint32_t id(const QWidget *w)
{
    return nativeWindow(w);
}

ServerHeld::ServerHeld() : m_x(connection())
{
    if (m_x)
        xcb_grab_server(m_x);
}

ServerHeld::~ServerHeld()
{
    if (!m_x)
        return;
    xcb_ungrab_server(m_x);
    xcb_flush(m_x);
}

void keepAbove(QWidget *w, const QWidget *owner)
{
    xcb_connection_t *x = connection();
    const xcb_window_t window = nativeWindow(w), ownerWindow = nativeWindow(owner);
    if (!x || window == XCB_WINDOW_NONE || ownerWindow == XCB_WINDOW_NONE)
        return;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerWindow);
    xcb_flush(x);
}

void restackAbove(const QWidget *w, const QWidget *sibling)
{
    xcb_connection_t *x = connection();
    const xcb_window_t window = nativeWindow(w), below = nativeWindow(sibling);
    if (!x || window == XCB_WINDOW_NONE || below == XCB_WINDOW_NONE)
        return;
    sendRestack(x, window, below);
}

} // namespace xwindow
