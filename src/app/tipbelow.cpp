// Tooltips under a window.
#include "app/tipbelow.h"

#include <QToolTip>
#include <QWidget>

namespace tipbelow {

void show(QWidget *window, const QString &text, const QRect &area)
{
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // Qt puts a tooltip a little below and right of the point it is given.
    const QPoint under = window->mapToGlobal(QPoint(area.left(), window->height()));
    QToolTip::showText(under, text, window, area);
}

} // namespace tipbelow
