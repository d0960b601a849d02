// The root window's property notices, which Qt asks the X server for on its own.
#include "app/stackingwatch.h"

#include "app/xwindow.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

StackingWatch::StackingWatch(QObject *parent)
    : QObject(parent)
{
    xcb_connection_t *x = xwindow::connection();
    if (!x)
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    m_stacking = xwindow::atom(x, "_NET_CLIENT_LIST_STACKING");
    // m_stacking is then 0, which tells the destructor that no filter was installed.
    if (m_stacking == XCB_ATOM_NONE)
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

StackingWatch::~StackingWatch()
{
    // The application object may already be gone when this is destroyed.
    if (m_stacking && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool StackingWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // The message may be read as an xcb event only under this type name.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client; masking it lets 156 count as 28,
    // PropertyNotify.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *notice = static_cast<const xcb_property_notify_event_t *>(message);
    if (notice->window == m_root && notice->atom == m_stacking)
        Q_EMIT changed();
    // False even after a match, so that Qt still handles the notice itself.
    return false;
}
