// The screen saver inhibition. The calls to the service never block the set: a service that
// is slow to answer only delays the inhibition, and an answer that comes after the set was
// switched off again is released at once.
#include "app/screensaverinhibitor.h"
#include "app/xwindow.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");

// Where the X screen saver would blank after some minutes of no input at the least, a reset
// twice a minute keeps it from ever reaching its time.
constexpr int xResetMs = 30 * 1000;

// Only a bus the session has: without one libdbus would launch a bus of its own, on which
// no screen saver can be listening.
bool sessionBusExpected()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(service, path, service, method);
}


} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject *parent) : QObject(parent)
{
    m_xReset.setInterval(xResetMs);
    connect(&m_xReset, &QTimer::timeout, this, &ScreenSaverInhibitor::resetXScreenSaver);
}

// The service also drops the inhibitions of a program whose connection closes; this says so
// in time when the set is ended while on.
ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    m_active = false;
    release();
}

ScreenSaverInhibitor::Means ScreenSaverInhibitor::means() const
{
    if (m_cookie)
        return Means::Service;
    return m_xReset.isActive() ? Means::XReset : Means::None;
}

void ScreenSaverInhibitor::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        release();
        return;
    }
    if (!m_asking && !m_cookie)
        askService();
}

void ScreenSaverInhibitor::askService()
{
    if (!sessionBusExpected()) {
        startXReset();
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        startXReset();
        return;
    }
    QDBusMessage inhibit = call(QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("Velmora") << QStringLiteral("電視開著");
    m_asking = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(inhibit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_asking = false;
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError()) {
            // No such service on this desktop (or it failed): the X fallback, while still on.
            if (m_active)
                startXReset();
            return;
        }
        m_cookie = reply.value();
        if (!m_active)
            release();
    });
}

void ScreenSaverInhibitor::release()
{
    m_xReset.stop();
    if (!m_cookie)
        return;
    QDBusMessage uninhibit = call(QStringLiteral("UnInhibit"));
    uninhibit << *m_cookie;
    m_cookie.reset();
    QDBusConnection::sessionBus().send(uninhibit);
}

void ScreenSaverInhibitor::startXReset()
{
    if (!xwindow::connection())
        return;
    resetXScreenSaver();
    m_xReset.start();
}

void ScreenSaverInhibitor::resetXScreenSaver()
{
    if (xcb_connection_t *x = xwindow::connection()) {
        xcb_force_screen_saver(x, XCB_SCREEN_SAVER_RESET);
        xcb_flush(x);
    }
}
