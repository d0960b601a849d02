// Test only: asks a window whether its program answers, as a window manager does before it
// offers to end a program that hangs: a _NET_WM_PING every 100 ms, the next once the last is
// answered. Prints "answer MS" for each answer and, while one is out, "waiting MS" every 50 ms;
// "gone" and ends when the window is no more.
//     wmping WINDOW
#include "xatom.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>

namespace {


double since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const xcb_window_t window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    int screenNumber = 0;
    xcb_connection_t *x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x))
        return 1;
    const xcb_window_t root = screenNumbered(x, screenNumber)->root;
    const xcb_atom_t protocols = atom(x, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(x, "_NET_WM_PING");
    // Qt sends the answer to the root window for those that listen for its own changes (the
    // window manager's mask is taken by it alone).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);

    uint32_t stamp = 0;
    for (;;) {
        ++stamp;
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = stamp;
        message.data.data32[2] = window;
        const xcb_void_cookie_t sent = xcb_send_event_checked(
            x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        if (xcb_generic_error_t *error = xcb_request_check(x, sent)) {
            std::free(error);
            std::printf("gone\n");
            return 0;
        }
        const auto at = std::chrono::steady_clock::now();
        auto told = at;
        bool answered = false;
        while (!answered) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *reply = reinterpret_cast<xcb_client_message_event_t *>(event);
                    answered = answered
                               || (reply->data.data32[0] == ping && reply->data.data32[1] == stamp);
                }
                std::free(event);
            }
            if (xcb_connection_has_error(x))
                return 1;
            if (answered)
                break;
            if (since(told) >= 50) {
                told = std::chrono::steady_clock::now();
                // Still there? A window that went answers nothing.
                xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                    x, xcb_get_window_attributes(x, window), nullptr);
                if (!attributes) {
                    std::printf("gone\n");
                    return 0;
                }
                std::free(attributes);
                std::printf("waiting %.1f\n", since(at));
                std::fflush(stdout);
            }
            pollfd fd = {xcb_get_file_descriptor(x), POLLIN, 0};
            ::poll(&fd, 1, 10);
        }
        std::printf("answer %.1f\n", since(at));
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
