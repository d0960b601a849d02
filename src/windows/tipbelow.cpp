// Tooltips under a window.
#include "windows/tipbelow.h"

#include <QToolTip>
#include <QWidget>

namespace tipbelow {

void show(QWidget *window, const QString &text, const QRect &area, const QPoint &at)
{
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // Qt puts a tooltip a little below and right of the point it is given.
    QToolTip::showText(window->mapToGlobal(at), text, window, area);
}

} // namespace tipbelow
