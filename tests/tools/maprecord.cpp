// Test only: records, from before the program starts, every place at which each of the set's
// windows could be seen. It follows every window made on the display (and the frames window
// managers put them in) and, after each burst of map, unmap, configure and reparent events, asks
// the server where each window named on the command line stands and whether it is viewable,
// printing a line whenever that changed (of a shaped window only what its shape lets through,
// and one whose shape is empty shows nothing and counts as not viewable):
//     <ms since start> <name> <viewable 0|1> <x> <y> <width> <height>
// the area in root coordinates, and as <name>/frame the window manager's frame around it.
// "ready" is printed once it listens. It ends when its standard input closes.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

template <class T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

struct Seen
{
    bool viewable = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Seen &o) const
    {
        return std::tie(viewable, x, y, w, h) == std::tie(o.viewable, o.x, o.y, o.w, o.h);
    }
};

xcb_connection_t *c = nullptr;
xcb_window_t root = 0;
xcb_atom_t netWmName = 0, utf8 = 0;
std::set<xcb_window_t> followed;
std::map<xcb_window_t, std::string> names; // the set's windows found so far
std::map<xcb_window_t, Seen> last;
std::vector<std::string> wanted;
const auto started = std::chrono::steady_clock::now();

xcb_atom_t atom(const char *name)
{
    Owned<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr), &std::free);
    return r ? r->atom : 0;
}

void learnName(xcb_window_t w);

void follow(xcb_window_t w)
{
    if (!followed.insert(w).second)
        return;
    learnName(w);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY
                          | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    xcb_shape_select_input(c, w, 1); // a veil lifted is seen too
    // Children made before the selection took effect.
    Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr),
                                       &std::free);
    if (!tree)
        return;
    const xcb_window_t *kids = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        follow(kids[i]);
}

void learnName(xcb_window_t w)
{
    if (names.count(w))
        return;
    Owned<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, netWmName, utf8, 0, 256), nullptr),
        &std::free);
    if (!r || r->value_len == 0)
        return;
    const std::string name(static_cast<const char *>(xcb_get_property_value(r.get())),
                           r->value_len);
    for (const std::string &want : wanted)
        if (name == want)
            names[w] = name;
}

// Where a window stands and whether anything of it can be seen.
Seen look(xcb_window_t w, bool *ok)
{
    Owned<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
    Owned<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr),
                                      &std::free);
    Owned<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr),
        &std::free);
    Owned<xcb_shape_query_extents_reply_t> shape(
        xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, w), nullptr), &std::free);
    *ok = a && g && t;
    if (!*ok)
        return {};
    const bool viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
    if (shape && shape->bounding_shaped) {
        // Only what the shape lets through can be seen.
        const bool empty =
            shape->bounding_shape_extents_width == 0 || shape->bounding_shape_extents_height == 0;
        return {viewable && !empty, t->dst_x + shape->bounding_shape_extents_x,
                t->dst_y + shape->bounding_shape_extents_y, shape->bounding_shape_extents_width,
                shape->bounding_shape_extents_height};
    }
    return {viewable, t->dst_x, t->dst_y, g->width, g->height};
}

// The window manager's frame around a window: its ancestor just below the root.
xcb_window_t frameOf(xcb_window_t w)
{
    for (int depth = 0; depth < 8; ++depth) {
        Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr),
                                           &std::free);
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return w;
        w = tree->parent;
    }
    return w;
}

void print(long ms, xcb_window_t w, const std::string &name)
{
    bool ok = false;
    const Seen now = look(w, &ok);
    if (!ok)
        return;
    const auto before = last.find(w);
    if (before != last.end() && before->second == now)
        return;
    last[w] = now;
    std::printf("%ld %s %d %d %d %d %d\n", ms, name.c_str(), now.viewable ? 1 : 0, now.x, now.y,
                now.w, now.h);
}

// Each window, and apart from it the frame it is in where a window manager framed it (a frame
// with decorations can be seen while the window in it is veiled).
void report()
{
    const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
    for (const auto &[w, name] : names) {
        print(ms, w, name);
        const xcb_window_t frame = frameOf(w);
        if (frame != w)
            print(ms, frame, name + "/frame");
    }
    std::fflush(stdout);
}

void handle(xcb_generic_event_t *e)
{
    switch (e->response_type & ~0x80) {
    case XCB_CREATE_NOTIFY:
        follow(reinterpret_cast<xcb_create_notify_event_t *>(e)->window);
        break;
    case XCB_REPARENT_NOTIFY: {
        const auto *r = reinterpret_cast<xcb_reparent_notify_event_t *>(e);
        follow(r->parent);
        follow(r->window);
        break;
    }
    case XCB_PROPERTY_NOTIFY:
        learnName(reinterpret_cast<xcb_property_notify_event_t *>(e)->window);
        break;
    case XCB_DESTROY_NOTIFY: {
        const xcb_window_t w = reinterpret_cast<xcb_destroy_notify_event_t *>(e)->window;
        followed.erase(w);
        names.erase(w);
        last.erase(w);
        break;
    }
    default:
        break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        wanted.emplace_back(argv[i]);
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "maprecord: cannot open the display\n");
        return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    netWmName = atom("_NET_WM_NAME");
    utf8 = atom("UTF8_STRING");
    follow(root);
    xcb_flush(c);
    std::puts("ready");
    std::fflush(stdout);
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        xcb_flush(c);
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents) {
            char buf[64];
            if (read(STDIN_FILENO, buf, sizeof buf) <= 0)
                return 0;
        }
        bool any = false;
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            handle(e);
            std::free(e);
            any = true;
        }
        if (xcb_connection_has_error(c))
            return 0;
        if (any)
            report();
    }
}
