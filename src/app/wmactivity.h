// How long the window manager has left the set's windows alone: the time since the last change
// of a property of one of them (WM_STATE, _NET_WM_STATE and the rest) or a map or unmap of one,
// as the X server tells Qt's connection. A window manager that minimises or restores the set
// changes its windows one after another; the docking tick waits for it to be done before it
// reads a step on the way for the end.
#pragma once

#include <QtGlobal>

class QWidget;

namespace wmactivity {

// Follows the window's changes from now on, once its native window exists; called again for
// the same window, it does nothing.
void follow(const QWidget &w);

// Milliseconds since the last change of a followed window; that long since the first call of
// follow() where none came yet.
qint64 quietFor();

} // namespace wmactivity
