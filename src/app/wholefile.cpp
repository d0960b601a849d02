// A file replaced as a whole.
#include "app/wholefile.h"

#include <QSaveFile>

namespace wholefile {

bool write(const QString &filePath, const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // On a full disk commit() alone can report success over an emptied file; flush() first
    // makes the write error show while the old file is still in place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace wholefile
