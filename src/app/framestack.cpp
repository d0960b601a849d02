// The X calls behind framestack.h, on Qt's own connection to the server; the root's children and
// their attributes are each asked for all at once before the first answer is awaited.
#include "app/framestack.h"

#include "app/xwindow.h"

#include <QWidget>
#include <array>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace {

// XCB hands each reply over as malloc'd memory that the caller must free; the deleter does so on
// every return path and skips a null reply.
template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

namespace framestack {

View read(const QWidget &menu, const QWidget &control, const QWidget &screen)
{
    xcb_connection_t *x = xwindow::connection();
    const std::array<xcb_window_t, 3> windows{xwindow::id(&menu), xwindow::id(&control),
                                              xwindow::id(&screen)};
    if (!x || windows[0] == XCB_WINDOW_NONE || windows[1] == XCB_WINDOW_NONE
        || windows[2] == XCB_WINDOW_NONE)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const auto treeAsked = xcb_query_tree(x, root);
    const auto focusAsked = xcb_get_input_focus(x);
    const std::array<xcb_window_t, 3> frames{xwindow::belowRoot(x, windows[0]),
                                             xwindow::belowRoot(x, windows[1]),
                                             xwindow::belowRoot(x, windows[2])};
    // Both replies are collected before the checks below can return, so neither is left queued on
    // the connection that Qt shares.
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, treeAsked, nullptr), &std::free);
    Owned<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(x, focusAsked, nullptr),
                                             &std::free);
    if (!tree || frames[0] == XCB_WINDOW_NONE || frames[1] == XCB_WINDOW_NONE
        || frames[2] == XCB_WINDOW_NONE)
        return {};

    // This points into the tree reply's own memory, so tree has to outlive both loops.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    asked.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        asked.push_back(xcb_get_window_attributes(x, children[i]));
    View view;
    view.menu = frames[0];
    view.control = frames[1];
    view.show = frames[2];
    int unmanaged = 0;
    for (int i = 0; i < count; ++i) {
        Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x, asked[static_cast<std::size_t>(i)], nullptr),
            &std::free);
        // A child destroyed since the tree was read gives a null reply and is passed over like an
        // unmapped one.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        view.order.push_back(children[i]);
        // Counts windows, not children: a frame shared by two of them adds two. A window that is
        // its own frame adds nothing, nor does an unmapped frame, so one hidden frame leaves at
        // most 2 and unmanaged stays false.
        for (std::size_t w = 0; w < frames.size(); ++w)
            if (children[i] == frames[w] && frames[w] != windows[w]
                && attributes->override_redirect)
                ++unmanaged;
    }
    view.unmanaged = unmanaged == 3;
    // The focus may be on the client window or on its frame; either counts. Without a reply,
    // focused stays false.
    if (focus)
        for (std::size_t w = 0; w < frames.size(); ++w)
            view.focused = view.focused || focus->focus == windows[w] || focus->focus == frames[w];
    return view;
}

void apply(const std::vector<docking::Restack> &restacks)
{
    xcb_connection_t *x = xwindow::connection();
    if (!x || restacks.empty())
        return;
    // Order matters, as each restack acts on the stack the previous one left: with A B C bottom
    // first, putting A above C gives B C A.
    for (const docking::Restack &r : restacks) {
        // The server reads the values in the order of the mask's bits, so the sibling must precede
        // the stack mode.
        const uint32_t values[] = {r.sibling, r.above ? uint32_t(XCB_STACK_MODE_ABOVE)
                                                      : uint32_t(XCB_STACK_MODE_BELOW)};
        xcb_configure_window(x, r.window,
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    // XCB only buffers the requests; without the flush they could sit unsent. No reply is awaited,
    // so a refused restack is not noticed here.
    xcb_flush(x);
}

} // namespace framestack
