// What the start-up waits for: pending events run until the window system has done what the
// next step needs, never longer than a bound. And the start-up's debug lines.
#pragma once

#include <QLoggingCategory>
#include <functional>

class QWidget;

// Debug lines that time the start-up from outside; off unless QT_LOGGING_RULES turns them on.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace startup {

// Runs pending events until the condition holds, for at most `limit` milliseconds.
bool waitUntil(const std::function<bool()> &condition, int limit);

// Window managers map a new window's frame and place it after (KWin and openbox map it at the
// screen's corner first): the window is taken as placed once its frame has stood still for a
// moment, a longer one where it still stands where it was made.
void waitUntilPlaced(const QWidget &window);

} // namespace startup
