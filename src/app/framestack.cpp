// The X calls behind framestack.h, on Qt's own connection to the server; every question of a
// step goes out before the first answer is awaited.
#include "app/framestack.h"

#include "app/xwindow.h"

#include <QWidget>
#include <array>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace {

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

constexpr int deepestFrame = 8; // levels of a window manager's frames, nested

// Each window's ancestor that is a child of the root, none where the server does not answer.
std::array<xcb_window_t, 3> framesOf(xcb_connection_t *x, xcb_window_t root,
                                     std::array<xcb_window_t, 3> windows)
{
    std::array<xcb_window_t, 3> frames = windows;
    std::array<bool, 3> done{};
    for (int level = 0; level < deepestFrame; ++level) {
        std::array<xcb_query_tree_cookie_t, 3> asked{};
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (!done[i])
                asked[i] = xcb_query_tree(x, frames[i]);
        bool all = true;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (done[i])
                continue;
            Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, asked[i], nullptr),
                                               &std::free);
            if (!tree) {
                frames[i] = XCB_WINDOW_NONE;
                done[i] = true;
            } else if (tree->parent == root) {
                done[i] = true;
            } else {
                frames[i] = tree->parent;
                all = false;
            }
        }
        if (all)
            return frames;
    }
    return {XCB_WINDOW_NONE, XCB_WINDOW_NONE, XCB_WINDOW_NONE};
}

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
    const std::array<xcb_window_t, 3> frames = framesOf(x, root, windows);
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, treeAsked, nullptr), &std::free);
    Owned<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(x, focusAsked, nullptr),
                                             &std::free);
    if (!tree || frames[0] == XCB_WINDOW_NONE || frames[1] == XCB_WINDOW_NONE
        || frames[2] == XCB_WINDOW_NONE)
        return {};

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
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        view.order.push_back(children[i]);
        for (std::size_t w = 0; w < frames.size(); ++w)
            if (children[i] == frames[w] && frames[w] != windows[w]
                && attributes->override_redirect)
                ++unmanaged;
    }
    view.unmanaged = unmanaged == 3;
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
    for (const docking::Restack &r : restacks) {
        const uint32_t values[] = {r.sibling, r.above ? uint32_t(XCB_STACK_MODE_ABOVE)
                                                      : uint32_t(XCB_STACK_MODE_BELOW)};
        xcb_configure_window(x, r.window,
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(x);
}

} // namespace framestack
