// A file replaced as a whole: what readers find is either the old file or the new one, never a
// part of either.
#pragma once

#include <QByteArray>
#include <QString>

namespace wholefile {

// The old file stays intact on every failure; on failure *error (when given) says why, in the
// words Qt has for it.
bool write(const QString &filePath, const QByteArray &bytes, QString *error = nullptr);

} // namespace wholefile
