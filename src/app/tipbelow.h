// A tooltip shown under a window rather than under the pointer: over the set's panel or screen
// it would cover the very labels or picture it tells about.
#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace tipbelow {

// The text under the window, at the left of the area (in the window's coordinates) it tells
// about; it goes when the pointer leaves that area.
void show(QWidget *window, const QString &text, const QRect &area);

} // namespace tipbelow
