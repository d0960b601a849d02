// The start-up's waits.
#include "app/startup.h"

#include "app/xwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QTimer>

// Runs the event loop by hand until a condition holds or the time is up; the wait for a window's
// placing is that same loop, with a condition that samples the frame and times how long it has
// stood still.
Q_LOGGING_CATEGORY(lcStartup, "kadrix.startup", QtInfoMsg)

namespace startup {

bool waitUntil(const std::function<bool()> &condition, int limit)
{
    QElapsedTimer waited;
    waited.start();
    QTimer wake; // so that waiting for events never outlasts the limit
    wake.start(5);
    while (!condition()) {
        // Tested after the condition, so a limit of 0 still succeeds where the condition already
        // holds.
        if (waited.elapsed() >= limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void waitUntilPlaced(const QWidget &window)
{
    QElapsedTimer stood;
    stood.start();
    QRect last = xwindow::frame(&window);
    waitUntil(
        [&] {
            const QRect now = xwindow::frame(&window);
            if (now != last) {
                last = now;
                stood.restart();
            }
            // A frame at 0,0 must stand for 200 ms, any other for 60.
            return stood.elapsed() >= (now.topLeft() == QPoint(0, 0) ? 200 : 60);
        },
        500);
}

} // namespace startup
