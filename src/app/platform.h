// Which of Qt's window-system plugins the program runs on. The three windows dock by placing
// themselves, which an X server allows and a Wayland compositor does not; a Wayland session
// with an X server beside it (Xwayland) therefore runs the program on X.
#pragma once

#include <QByteArray>
#include <QList>

namespace platform {

// What the choice reads from the environment and the command line.
struct Session
{
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray xDisplay;       // DISPLAY
    // The user's own choice: -platform on the command line, else QT_QPA_PLATFORM.
    QByteArray userPlatform;
};

struct Choice
{
    bool forceX = false;     // run on the X plugin (xcb) instead of Qt's default
    bool cannotDock = false; // the windows end up on Wayland, where they cannot be placed
};

Choice choose(const Session &session);

// Reads the session from the environment and argv; returns the arguments for QApplication,
// with "-platform xcb;wayland" added where the choice asks for X (Wayland still, should the X
// server not answer), and says once on stderr when the windows cannot be docked. The returned
// list must outlive the QApplication.
QList<QByteArray> arguments(int argc, char *argv[]);

} // namespace platform
