// Where the program's three values live in the store: its application and section names and
// the keys. Tools and tests read the store by these names, so they never change.
#pragma once

#include <QString>

namespace storekeys {
inline const QString application = QStringLiteral("Quillmere");
inline const QString section = QStringLiteral("kadrix.exe");
inline const QString lastIndex = QStringLiteral("LastIndex");
inline const QString lastPos = QStringLiteral("LastPos");
inline const QString autoPlay = QStringLiteral("AutoPlay");
} // namespace storekeys
