// What the test tools share of X: the look-up of an atom by name, and the screen the display
// names.
#pragma once

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

inline xcb_atom_t atom(xcb_connection_t *x, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The screen of the display's own number, as xcb_connect gave it.
inline xcb_screen_t *screenNumbered(xcb_connection_t *x, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < number; ++i)
        xcb_screen_next(&screens);
    return screens.data;
}
