// The set's entry in the desktop's autostart folder: with it there, the desktop starts the set
// when the user logs in, as a bus's set comes on with the bus.
#pragma once

#include <QByteArray>
#include <QString>

namespace autostart {

// $XDG_CONFIG_HOME/autostart/<desktop id>.desktop; ~/.config stands for XDG_CONFIG_HOME when it
// is unset or not an absolute path, as the desktops read it.
QString path();
// The program the entry starts: the installed one by its name, as the menu entry starts it;
// any other copy by the path it runs from.
QString program();
// One argument of an Exec key, as it stands in the file: quoted where it needs to be, so that
// a launcher hands the program exactly this text (spaces, quotes, "$", "%", backslashes).
QString execValue(const QString &argument);
// The Exec key's whole value for the program. GLib's launcher (GNOME's session starts the
// autostart entries through it) looks for the program before it turns "%%" into "%", and so
// finds none in a folder whose name holds "%": such a path goes to env, which GLib finds.
QString execLine(const QString &program);
// The whole entry that starts the given program.
QByteArray entry(const QString &program);

// Whether the entry is there and the desktop would start it: a desktop's own autostart settings
// switch an entry off with Hidden=true or X-GNOME-Autostart-enabled=false.
bool enabled(const QString &file = path());
// Writes the entry (whole, so that a failed write leaves none half written) or removes it; on
// failure *error (when given) says why, in words for the user.
bool setEnabled(bool on, QString *error = nullptr, const QString &file = path());

} // namespace autostart
