// The launcher's startup notification for a start that hands its files to the running set:
// that start shows no window of its own, so nothing would tell the launcher that it is done,
// and the program would show as starting until the launcher gives up on it.
#pragma once

#include <QByteArray>

namespace startupnotice {

// The id the launcher gave this start: DESKTOP_STARTUP_ID, else XDG_ACTIVATION_TOKEN (launchers
// that set both give them one value); empty when it was started otherwise.
QByteArray idOfThisStart();

// The "remove" message of the startup-notification protocol for id, its value quoted where it
// holds a space, a quote or a backslash.
QByteArray removeMessage(const QByteArray &id);

// Ends the notification of id on the X display of the environment, where the launcher and the
// window manager watch for it; false where there is no display to tell.
bool end(const QByteArray &id);

} // namespace startupnotice
