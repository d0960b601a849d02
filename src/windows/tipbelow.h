// A tooltip shown under a window rather than under the pointer: over the set's panel or screen
// it would cover the very labels or picture it tells about.
#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace tipbelow {

// The text at a point of the window (its foot, in the window's coordinates), for as long as the
// pointer stays in the area it tells about.
void show(QWidget *window, const QString &text, const QRect &area, const QPoint &at);

} // namespace tipbelow
