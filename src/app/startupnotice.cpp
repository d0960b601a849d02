// Ending a startup notification: the protocol's message, sent in pieces of 20 bytes as client
// messages to the root window.
#include "app/startupnotice.h"

#include "app/xwindow.h"

#include <QtGlobal>

#include <cstdlib>
#include <xcb/xcb.h>

namespace startupnotice {

QByteArray idOfThisStart()
{
    QByteArray id = qgetenv("DESKTOP_STARTUP_ID");
    if (id.isEmpty())
        id = qgetenv("XDG_ACTIVATION_TOKEN");
    return id;
}

QByteArray removeMessage(const QByteArray &id)
{
    QByteArray value = id;
    if (value.contains(' ') || value.contains('"') || value.contains('\\')) {
        value.replace('\\', "\\\\").replace('"', "\\\"");
        value = '"' + value + '"';
    }
    return "remove: ID=" + value;
}

bool end(const QByteArray &id)
{
    if (id.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    int screenNumber = 0;
    xcb_connection_t *x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_atom_t begin = xwindow::atom(x, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = xwindow::atom(x, "_NET_STARTUP_INFO");
    const bool ok = screens.rem > 0 && begin != XCB_ATOM_NONE && more != XCB_ATOM_NONE;
    if (ok) {
        const xcb_window_t root = screens.data->root;
        // The messages name a window of the sender's own, which lives until all are sent; one
        // that is never shown will do.
        const xcb_window_t sender = xcb_generate_id(x);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(x, XCB_COPY_FROM_PARENT, sender, root, -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        const QByteArray message = removeMessage(id);
        const char *bytes = message.constData();
        const int length = int(message.size()) + 1; // the closing NUL is part of the message
        for (int sent = 0; sent < length; sent += 20) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 8;
            event.window = sender;
            event.type = sent == 0 ? begin : more;
            std::memcpy(event.data.data8, bytes + sent, size_t(qMin(20, length - sent)));
            xcb_send_event(x, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                           reinterpret_cast<const char *>(&event));
        }
        xcb_destroy_window(x, sender);
        // Waits until the server has had every message.
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    }
    xcb_disconnect(x);
    return ok;
}

} // namespace startupnotice
