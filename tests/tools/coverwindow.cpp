// Test only: another program's magenta window over the set. With "nofocus" it is mapped as
// notices and programs started in the background are, with a user time of 0, so that the
// window manager never gives it the focus. Prints its window id once mapped; then each line
// "raise" on stdin raises it the way a program raises its own window (and puts it back where it
// was asked to stand), "lower" lowers it, and
// the end of stdin ends it.
//   coverwindow WIDTHxHEIGHT+X+Y focus|nofocus
#include "xatom.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {


void setText(xcb_connection_t *x, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
             const char *text, size_t length)
{
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, property, type, 8, uint32_t(length), text);
}

// Whether the window, or its frame, stands where it was asked to.
bool standsAsked(xcb_connection_t *x, xcb_window_t w, xcb_window_t root, int left, int top)
{
    xcb_translate_coordinates_reply_t *at =
        xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, w, root, 0, 0), nullptr);
    xcb_get_property_reply_t *extents = xcb_get_property_reply(
        x, xcb_get_property(x, 0, w, atom(x, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    bool asked = false;
    if (at) {
        int frameLeft = at->dst_x, frameTop = at->dst_y;
        if (extents && extents->format == 32 && extents->value_len == 4) {
            const auto *e = static_cast<const uint32_t *>(xcb_get_property_value(extents));
            frameLeft -= int(e[0]);
            frameTop -= int(e[2]);
        }
        asked = (at->dst_x == left && at->dst_y == top) || (frameLeft == left && frameTop == top);
    }
    std::free(at);
    std::free(extents);
    return asked;
}

// Where it was asked to stand, too, when a window manager placed it elsewhere (awesome places a
// new window clear of the others). One that stands there is only restacked: Enlightenment
// puts the frame where a new window asks and the client where a move asks, and the window
// would climb by its title bar.
void stack(xcb_connection_t *x, xcb_window_t w, xcb_window_t root, int left, int top,
           uint32_t mode)
{
    if (standsAsked(x, w, root, left, top)) {
        xcb_configure_window(x, w, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    } else {
        const uint32_t values[] = {uint32_t(left), uint32_t(top), mode};
        xcb_configure_window(
            x, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE,
            values);
    }
    xcb_flush(x);
}

} // namespace

int main(int argc, char **argv)
{
    unsigned width = 0, height = 0;
    int left = 0, top = 0;
    if (argc != 3 || std::sscanf(argv[1], "%ux%u%d%d", &width, &height, &left, &top) != 4) {
        std::fprintf(stderr, "usage: coverwindow WIDTHxHEIGHT+X+Y focus|nofocus\n");
        return 2;
    }
    const bool takesFocus = std::strcmp(argv[2], "nofocus") != 0;
    int screenNumber = 0;
    xcb_connection_t *x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x))
        return 1;
    xcb_screen_t *screen = screenNumbered(x, screenNumber);

    const xcb_window_t w = xcb_generate_id(x);
    // Magenta in a 24-bit TrueColor visual, which is what Xvfb and Xwayland give.
    const uint32_t values[] = {0xff00ff, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(left), int16_t(top),
                      uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char name[] = "cover";
    setText(x, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, name, sizeof name - 1);
    setText(x, w, atom(x, "_NET_WM_NAME"), atom(x, "UTF8_STRING"), name, sizeof name - 1);
    const char wmClass[] = "cover\0Cover";
    setText(x, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass, sizeof wmClass);
    // The place is the program's own, as a user's geometry.
    uint32_t hints[18] = {};
    // USPosition, USSize, PSize, and a fixed size, which makes a tiling window manager float it.
    hints[0] = 1 | 2 | 8 | 16 | 32;
    hints[1] = uint32_t(left);
    hints[2] = uint32_t(top);
    hints[3] = hints[5] = hints[7] = width;
    hints[4] = hints[6] = hints[8] = height;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    // Input hint: takes the focus when the window manager gives it.
    const uint32_t wmHints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        wmHints);
    if (!takesFocus) {
        const uint32_t never = 0;
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, atom(x, "_NET_WM_USER_TIME"),
                            XCB_ATOM_CARDINAL, 32, 1, &never);
    }
    xcb_map_window(x, w);
    xcb_flush(x);
    std::printf("0x%x\n", unsigned(w));
    std::fflush(stdout);

    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        const std::string command(line);
        if (command.rfind("raise", 0) == 0) {
            stack(x, w, screen->root, left, top, XCB_STACK_MODE_ABOVE);
            // And as a pager would, for window managers that keep programs from raising.
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = w;
            message.type = atom(x, "_NET_RESTACK_WINDOW");
            message.data.data32[0] = 2;
            message.data.data32[2] = XCB_STACK_MODE_ABOVE;
            xcb_send_event(x, 0, screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT
                               | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&message));
            xcb_flush(x);
        }
        else if (command.rfind("lower", 0) == 0)
            stack(x, w, screen->root, left, top, XCB_STACK_MODE_BELOW);
        std::printf("ok\n");
        std::fflush(stdout);
    }
    xcb_disconnect(x);
    return 0;
}
