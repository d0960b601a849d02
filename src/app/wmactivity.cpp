// A native event filter on Qt's X connection; it only notes times and lets every event through.
#include "app/wmactivity.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

class Changes : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        xcb_window_t window = XCB_WINDOW_NONE;
        // The top bit marks an event sent by another client rather than made by the server;
        // without it both kinds count alike: 0x9c becomes 0x1c, a property change.
        switch (event->response_type & ~0x80) {
        case XCB_PROPERTY_NOTIFY:
            window = reinterpret_cast<const xcb_property_notify_event_t *>(event)->window;
            break;
        case XCB_MAP_NOTIFY:
            window = reinterpret_cast<const xcb_map_notify_event_t *>(event)->window;
            break;
        case XCB_UNMAP_NOTIFY:
            window = reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window;
            break;
        default:
            return false;
        }
        // A change of a window not followed leaves the time running; one of a followed window
        // starts it again from zero.
        if (m_windows.contains(window))
            m_last.start();
        return false;
    }

    QSet<xcb_window_t> m_windows;
    QElapsedTimer m_last;
};

Changes *changes()
{
    static Changes *filter = [] {
        auto *made = new Changes;
        // Started here so that elapsed() has a valid start before the first event comes.
        made->m_last.start();
        QCoreApplication::instance()->installNativeEventFilter(made);
        return made;
    }();
    return filter;
}

} // namespace

namespace wmactivity {

void follow(const QWidget &w)
{
    // Asking for the id would create the native window, so a call made too early records nothing
    // and has to be repeated once the window exists.
    if (!QCoreApplication::instance() || !w.testAttribute(Qt::WA_WState_Created)
        || !w.windowHandle())
        return;
    // The set holds ids, not widgets: a native window created anew has to be followed again.
    changes()->m_windows.insert(static_cast<xcb_window_t>(w.windowHandle()->winId()));
}

qint64 quietFor()
{
    return changes()->m_last.elapsed();
}

} // namespace wmactivity
