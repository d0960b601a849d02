// Counts the warnings the settings store gives while a test runs, passing every message on to
// Qt's own handler, so that a test can tell one message from one at every tick.
#pragma once

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

namespace storewarnings {

inline int count = 0;
inline QtMessageHandler previous = nullptr;

inline void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("settings store")))
        ++count;
    previous(type, context, message);
}

inline void install()
{
    previous = qInstallMessageHandler(handler);
}

} // namespace storewarnings
