// The window-system plugin the program runs on.
#include "app/platform.h"

#include <cstdio>

namespace platform {

Choice choose(const Session &session)
{
    Choice choice;
    const bool wayland = !session.waylandDisplay.isEmpty();
    const bool x = !session.xDisplay.isEmpty();
    if (!session.userPlatform.isEmpty()) {
        // The user's choice leaves forceX false. Only the start of the name counts: in a Wayland
        // session "wayland;xcb" sets cannotDock, "xcb;wayland" does not.
        choice.cannotDock = wayland && session.userPlatform.startsWith("wayland");
        return choice;
    }
    // With both displays set only forceX becomes true, with Wayland alone only cannotDock; with X
    // alone or neither, both stay false and Qt's default stands.
    choice.forceX = wayland && x;
    choice.cannotDock = wayland && !x;
    return choice;
}

QList<QByteArray> arguments(int argc, char *argv[])
{
    Session session;
    session.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    session.xDisplay = qgetenv("DISPLAY");
    session.userPlatform = qgetenv("QT_QPA_PLATFORM");
    QList<QByteArray> args;
    for (int i = 0; i < argc; ++i) {
        args.append(argv[i]);
        const QByteArray arg = argv[i];
        // Runs after the environment was read, so an option here overrides it and the last of
        // several wins; the bound keeps a trailing option from taking argv[argc] as its value.
        if (i > 0 && i + 1 < argc && (arg == "-platform" || arg == "--platform"))
            session.userPlatform = argv[i + 1];
    }
    const Choice choice = choose(session);
    if (choice.forceX)
        args << "-platform"
             << "xcb;wayland";
    if (choice.cannotDock)
        std::fputs("kadrix: this is a Wayland session without an X server (Xwayland); the panel "
                   "and the screen cannot be docked under the main window there.\n",
                   stderr);
    return args;
}

} // namespace platform
