// The settings store's recovery: a database that cannot be used moved aside with what rows
// could still be read carried into the new one, anything but a plain file at its path moved
// aside, and a store made anew when its file was deleted or replaced underneath.
#include "store/settingsstore.h"

#include "store/storefiles.h"
#include "store/storerows.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <sqlite3.h>

namespace {

// Where a file of the store that cannot be used is kept, beside it.
QString asideName(const QString &path)
{
    return path + QStringLiteral(".unreadable-")
           + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
}

using storerows::bindText;
using storerows::sameKey;

} // namespace

// A store we cannot read is kept for whoever wants to look into it, never overwritten; what
// it still gave up (salvaged) goes into the store made in its place.
void SettingsStore::moveAside(const char *reason, bool salvaged)
{
    close();
    ++m_generation;
    const QString aside = asideName(m_path);
    if (QFile::rename(m_path, aside)) {
        QFile::remove(m_path + QStringLiteral("-wal"));
        QFile::remove(m_path + QStringLiteral("-shm"));
        if (salvaged)
            qWarning("kadrix: the settings store could not be used (%s); it was moved to %s and "
                     "made anew with the %lld values that could still be read from it",
                     reason, qPrintable(aside), static_cast<long long>(m_carried.size()));
        else
            qWarning("kadrix: the settings store could not be read (%s); it was moved to %s and "
                     "the program starts with default settings",
                     reason, qPrintable(aside));
    }
}

// The open connection still reads the files that were removed, so what they held is taken
// into the store made at the path. Closing it must not remove the journal at the path, which
// now belongs to whatever took the store's place.
void SettingsStore::remake()
{
    carry(storeshape::rowsOf(m_db));
    int persist = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    close();
    ++m_generation;
    m_warned = false;
    if (!QFileInfo(m_path).isDir())
        qWarning("kadrix: the settings store %s was deleted or replaced while the program ran; "
                 "it is made again there",
                 qPrintable(m_path));
}

// A later row of a key (a table without its primary key may hold several) wins.
void SettingsStore::carry(const QList<storeshape::Row> &rows)
{
    for (const storeshape::Row &row : rows) {
        m_carried.removeIf([&](const storeshape::Row &old) {
            return sameKey(old, row.application, row.section, row.key);
        });
        m_carried.append(row);
    }
}

// Values already in the store (a store put back in place) win over the carried ones.
void SettingsStore::putCarried()
{
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "INSERT INTO settings(application, section, key, value) "
                           "VALUES(?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING",
                           -1, &insert, nullptr)
        != SQLITE_OK)
        return;
    bool allIn = true;
    for (const storeshape::Row &row : std::as_const(m_carried)) {
        if (bindText(insert, 1, row.application) && bindText(insert, 2, row.section)
            && bindText(insert, 3, row.key) && bindText(insert, 4, row.value))
            allIn = sqlite3_step(insert) == SQLITE_DONE && allIn;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (allIn)
        m_carried.clear();
}

// A FIFO in the place of the store or its journal would hold the program before its windows
// show: SQLite opens a store it cannot write again for reading only, which waits for a writer
// that never comes. Whatever such a thing is, it holds no settings; it is moved aside like a
// store that cannot be read, and the store is made anew. False while one cannot be moved.
bool SettingsStore::moveSpecialAside()
{
    for (const char *suffix : storefiles::suffixes) {
        const QString file = m_path + QLatin1String(suffix);
        const char *kind = storefiles::specialKind(file);
        if (!kind)
            continue;
        const QString aside = asideName(file);
        if (!QFile::rename(file, aside)) {
            if (!m_warned)
                qWarning("kadrix: the settings store's file %s is %s, not a file, and cannot be "
                         "moved aside; the settings are not kept while it is there",
                         qPrintable(file), kind);
            m_warned = true;
            return false;
        }
        qWarning("kadrix: the settings store's file %s is %s, not a file; it was moved to %s "
                 "and the store is made anew",
                 qPrintable(file), kind, qPrintable(aside));
        if (*suffix == '\0') {
            // A journal beside it belongs to no store any more.
            QFile::remove(m_path + QStringLiteral("-wal"));
            QFile::remove(m_path + QStringLiteral("-shm"));
            ++m_generation;
        }
    }
    return true;
}
