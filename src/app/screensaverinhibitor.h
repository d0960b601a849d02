// Keeps the desktop from blanking the screen while the set is switched on: it asks the
// session's screen saver (org.freedesktop.ScreenSaver, which GNOME, KDE and XFCE provide) to
// hold off, and where no such service answers on X11, resets the X screen saver's idle time
// every little while instead.
#pragma once

#include <QObject>
#include <QTimer>
#include <optional>

class ScreenSaverInhibitor : public QObject
{
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(QObject *parent = nullptr);
    ~ScreenSaverInhibitor() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }

    enum class Means { None, Service, XReset };
    // How the screen is being kept on just now.
    Means means() const;

private:
    void askService();
    void release();
    void startXReset();
    static void resetXScreenSaver();

    bool m_active = false;
    bool m_asking = false;           // an Inhibit call has gone out and not come back
    std::optional<quint32> m_cookie; // what the service gave for the Inhibit in force
    QTimer m_xReset;
};
