// What the store's reading and writing and its recovery share: binding a text to a statement
// and matching a row to its key.
#pragma once

#include "store/storeshape.h"

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace storerows {

inline bool bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT)
           == SQLITE_OK;
}

inline bool sameKey(const storeshape::Row &row, const QString &application,
                    const QString &section, const QString &key)
{
    return row.application == application && row.section == section && row.key == key;
}

} // namespace storerows
