// A minimised modal dialog is put back at once. Window flags without a minimise button do not
// help: window managers offer it all the same (openbox in its window menu and title bar), so
// the state change itself is what is answered.
#include "app/modalguard.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

ModalGuard::ModalGuard(QObject *parent) : QObject(parent)
{}

void ModalGuard::install()
{
    static ModalGuard *guard = nullptr;
    if (!guard) {
        guard = new ModalGuard(qApp);
        qApp->installEventFilter(guard);
    }
}

bool ModalGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->isModal() && widget->isMinimized()) {
            // Restored once the window system has finished the minimising it reported.
            QTimer::singleShot(0, widget, [widget] {
                if (!widget->isVisible() || !widget->isMinimized())
                    return;
                widget->setWindowState((widget->windowState() & ~Qt::WindowMinimized)
                                       | Qt::WindowActive);
                widget->raise();
                widget->activateWindow();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
