// The veil is the X shape extension's bounding shape, on Qt's own connection; where the program
// does not run on X, or the server lacks the extension, nothing is veiled.
#include "app/veil.h"

#include "app/xwindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace {

const char *const veiledProperty = "kadrixVeiled";
const char *const sinceProperty = "kadrixVeiledSince";

qint64 now()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}


bool hasShape(xcb_connection_t *x)
{
    static const bool has = [x] {
        const xcb_query_extension_reply_t *e = xcb_get_extension_data(x, &xcb_shape_id);
        return e && e->present;
    }();
    return has;
}

} // namespace

namespace veil {

void cover(QWidget *w)
{
    xcb_connection_t *x = xwindow::connection();
    if (!x || !hasShape(x))
        return;
    if (!covered(w)) {
        const auto window = static_cast<xcb_window_t>(w->winId());
        // No rectangle at all: an empty bounding shape, and so an empty input shape too.
        xcb_shape_rectangles(x, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0, nullptr);
        xcb_flush(x);
        w->setProperty(veiledProperty, true);
    }
    w->setProperty(sinceProperty, now());
}

void uncover(QWidget *w)
{
    xcb_connection_t *x = xwindow::connection();
    if (!x || !covered(w))
        return;
    xcb_shape_mask(x, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                   static_cast<xcb_window_t>(w->winId()), 0, 0, XCB_PIXMAP_NONE);
    xcb_flush(x);
    w->setProperty(veiledProperty, false);
}

bool covered(const QWidget *w)
{
    return w->property(veiledProperty).toBool();
}

qint64 coveredFor(const QWidget *w)
{
    return covered(w) ? now() - w->property(sinceProperty).toLongLong() : 0;
}

bool mapped(const QWidget *w)
{
    xcb_connection_t *x = xwindow::connection();
    if (!x || !w->testAttribute(Qt::WA_WState_Created) || !w->windowHandle())
        return w->isVisible();
    const auto cookie =
        xcb_get_window_attributes(x, static_cast<xcb_window_t>(w->windowHandle()->winId()));
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(x, cookie, nullptr), &std::free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace veil
