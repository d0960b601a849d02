// Test only: prints each startup-notification message sent on the X display ("new: ...",
// "remove: ID=..."), one line each, after a first line "ready" once it listens.
#include "xatom.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {


} // namespace

int main()
{
    int screenNumber = 0;
    xcb_connection_t *x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x))
        return 1;
    const xcb_window_t root = screenNumbered(x, screenNumber)->root;
    const xcb_atom_t begin = atom(x, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(x, "_NET_STARTUP_INFO");
    // The messages are sent to the root window with this mask.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);

    std::map<xcb_window_t, std::string> pieces; // per sending window, until the closing NUL
    while (xcb_generic_event_t *event = xcb_wait_for_event(x)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (message->format == 8 && (message->type == begin || message->type == more)) {
                std::string &text = pieces[message->window];
                if (message->type == begin)
                    text.clear();
                const char *data = reinterpret_cast<const char *>(message->data.data8);
                const size_t length = strnlen(data, 20);
                text.append(data, length);
                if (length < 20) {
                    std::printf("%s\n", text.c_str());
                    std::fflush(stdout);
                    pieces.erase(message->window);
                }
            }
        }
        std::free(event);
    }
    return 0;
}
