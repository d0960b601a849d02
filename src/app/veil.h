// A satellite veiled from its map until it stands docked. Window managers place a window they
// are given to map where they see fit (awesome by its rules, fvwm3 in steps, i3 inside its
// decoration) whatever place the window asks for, and only then can the set move it. A veiled
// window is mapped and managed like any other, but its shape is empty: nothing of it is seen and
// it takes no input until it is unveiled.
#pragma once

#include <QtGlobal>

class QWidget;

namespace veil {

// Makes the window's native window if it has none yet. A window veiled already is taken as
// veiled from now.
void cover(QWidget *w);
void uncover(QWidget *w);
bool covered(const QWidget *w);
// Milliseconds since the window was veiled.
qint64 coveredFor(const QWidget *w);

// Whether the X server maps the window now (its window manager has managed it).
bool mapped(const QWidget *w);

} // namespace veil
