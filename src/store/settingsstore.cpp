// The settings store on SQLite: WAL journal with synchronous=NORMAL, each write its own
// statement, and a checkpoint at most once a second, so that even a power cut loses at most
// about a second while a killed process loses nothing that was written. The checkpoint runs
// on a thread of its own: it waits for the disk, and the writes come from the GUI thread.
#include "store/settingsstore.h"

#include "store/checkpointer.h"
#include "store/storefiles.h"
#include "store/storerows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtDebug>
#include <sqlite3.h>

#include <chrono>

namespace {

constexpr char schema[] =
    "CREATE TABLE IF NOT EXISTS settings(application TEXT NOT NULL, section TEXT NOT NULL, "
    "key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(application, section, key)) "
    "WITHOUT ROWID";

bool isCorrupt(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isBusy(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

using storerows::bindText;
using storerows::sameKey;

} // namespace

SettingsStore &SettingsStore::instance()
{
    static SettingsStore store(defaultPath());
    return store;
}

QString SettingsStore::defaultPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Quillmere/settings.sqlite3");
}

SettingsStore::SettingsStore(const QString &databasePath) : m_path(databasePath)
{}

// The checkpointer goes first, so that the store's own connection is the last one and folds
// the journal into the database as it closes.
SettingsStore::~SettingsStore()
{
    m_checkpointer.reset();
    close();
}

void SettingsStore::close()
{
    sqlite3_finalize(m_select);
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_dataVersion);
    m_select = m_upsert = m_dataVersion = nullptr;
    m_lastDataVersion = -1;
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_writable = false;
}

// Opens lazily and again after a failure, so a store that became writable (space freed, a
// folder's rights restored) is used again without a restart. A store that can only be read
// (a read-only file or folder, a full disk that has no room for its journal) is opened for
// reading, so that the set still resumes where it was and keeps its auto-play.
bool SettingsStore::open(int waitMs)
{
    m_busy = false;
    if (m_db)
        return true;
    if (!pathUsable())
        return false;

    for (int attempt = 0; attempt < 2; ++attempt) {
        QByteArray otherShape;
        const int rc = openWith(QFile::encodeName(m_path),
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, waitMs, &otherShape);
        if (rc == SQLITE_OK && !otherShape.isEmpty()) {
            if (attempt == 0) {
                carry(storeshape::rowsOf(m_db));
                moveAside(otherShape.constData(), true);
                continue;
            }
            close(); // it could not be moved aside: it is read as it stands
            if (!m_warned)
                qWarning("kadrix: the settings store %s cannot be used (%s) nor moved aside",
                         qPrintable(m_path), otherShape.constData());
            m_warned = true;
            return openForReading(waitMs);
        }
        if (rc == SQLITE_OK) {
            m_writable = !sqlite3_db_readonly(m_db, "main");
            if (m_writable) {
                m_warned = false;
                m_files = storefiles::idsOf(m_path);
                if (!m_carried.isEmpty())
                    putCarried();
                return true;
            }
            break;
        }
        const QByteArray message =
            m_db ? QByteArray(sqlite3_errmsg(m_db)) : QByteArray(sqlite3_errstr(rc));
        if (isBusy(rc)) {
            close(); // another program has the store; the next call tries again
            m_busy = true;
            return false;
        }
        if (attempt == 0 && isCorrupt(rc)) {
            moveAside(message.constData());
            continue;
        }
        close();
        if (!m_warned)
            qWarning("kadrix: the settings store %s cannot be opened: %s", qPrintable(m_path),
                     message.constData());
        m_warned = true;
        return openForReading(waitMs);
    }
    return keptReadOnly();
}

// Nothing but a plain file (or none yet) at the store's path, in a folder that is there.
bool SettingsStore::pathUsable()
{
    if (!moveSpecialAside())
        return false;
    if (QFileInfo(m_path).isDir()) {
        if (!m_warned)
            qWarning("kadrix: the settings store %s is a folder, not a file; the settings are "
                     "not kept while it is there",
                     qPrintable(m_path));
        m_warned = true;
        return false;
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    return true;
}

// A store opened for writing that only reads is used as it is, and said so once.
bool SettingsStore::keptReadOnly()
{
    if (!m_db)
        return false;
    if (!m_warned)
        qWarning("kadrix: the settings store %s can only be read; the place that is playing "
                 "is not kept until it can be written again",
                 qPrintable(m_path));
    m_warned = true;
    return true;
}

// The steps of opening that every way of opening shares; a connection that cannot write
// leaves the journal mode and the table as the file has them. A writable one also looks at
// the table's shape: *otherShape then says what is wrong with it.
int SettingsStore::openWith(const QByteArray &name, int flags, int waitMs, QByteArray *otherShape)
{
    int rc = sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    const bool writable = rc == SQLITE_OK && !sqlite3_db_readonly(m_db, "main");
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, waitMs);
        if (writable)
            rc = sqlite3_exec(m_db,
                              "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                              "PRAGMA wal_autocheckpoint=0;",
                              nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK && writable && otherShape) {
        switch (storeshape::shapeOf(m_db, otherShape)) {
        case storeshape::Shape::Expected:
            otherShape->clear();
            break;
        case storeshape::Shape::Other:
            return SQLITE_OK;
        case storeshape::Shape::Unknown:
            rc = sqlite3_errcode(m_db) == SQLITE_OK ? SQLITE_ERROR : sqlite3_extended_errcode(m_db);
            break;
        }
    }
    if (rc == SQLITE_OK && writable)
        rc = sqlite3_exec(m_db, schema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v3(m_db,
                                "SELECT value FROM settings WHERE application=?1 AND "
                                "section=?2 AND key=?3",
                                -1, SQLITE_PREPARE_PERSISTENT, &m_select, nullptr);
    if (rc == SQLITE_OK && writable)
        rc = sqlite3_prepare_v3(m_db,
                                "INSERT INTO settings(application, section, key, value) "
                                "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(application, section, "
                                "key) DO UPDATE SET value=excluded.value",
                                -1, SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr);
    return rc;
}

// A journal in WAL mode needs its shared-memory file even for reading; where that cannot be
// made (a read-only folder), the file alone is read as it stands.
bool SettingsStore::openForReading(int waitMs)
{
    const QByteArray uri = QUrl::fromLocalFile(m_path).toEncoded();
    for (const char *options : {"?mode=ro", "?mode=ro&immutable=1"}) {
        if (openWith(uri + options, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, waitMs, nullptr)
            == SQLITE_OK) {
            m_writable = false;
            return true;
        }
        close();
    }
    return false;
}

// What the store cannot give while it is missing, a value carried from the one that was lost
// or set aside still gives.
QString SettingsStore::read(const QString &application, const QString &section, const QString &key,
                            const QString &defaultText)
{
    QString result = defaultText;
    for (const storeshape::Row &row : std::as_const(m_carried)) {
        if (sameKey(row, application, section, key))
            result = row.value;
    }
    if (!open(readWaitMs))
        return result;
    sqlite3_busy_timeout(m_db, readWaitMs);
    if (bindText(m_select, 1, application) && bindText(m_select, 2, section)
        && bindText(m_select, 3, key)) {
        const int rc = sqlite3_step(m_select);
        if (rc == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_select, 0));
            result = QString::fromUtf8(text, sqlite3_column_bytes(m_select, 0));
        } else if (isCorrupt(rc)) {
            sqlite3_reset(m_select);
            moveAside(sqlite3_errstr(rc));
            return defaultText;
        }
    }
    sqlite3_reset(m_select);
    sqlite3_clear_bindings(m_select);
    return result;
}

bool SettingsStore::write(const QString &application, const QString &section, const QString &key,
                          const QString &text)
{
    const bool written = writeNow(application, section, key, text);
    if (written)
        m_kept.removeIf(
            [&](const storeshape::Row &row) { return sameKey(row, application, section, key); });
    return written;
}

bool SettingsStore::writeOrKeep(const QString &application, const QString &section,
                                const QString &key, const QString &text)
{
    if (write(application, section, key, text))
        return true;
    m_kept.removeIf(
        [&](const storeshape::Row &row) { return sameKey(row, application, section, key); });
    m_kept.append({application, section, key, text});
    return false;
}

void SettingsStore::writeKept()
{
    if (m_kept.isEmpty())
        return;
    const QList<storeshape::Row> kept = m_kept;
    for (const storeshape::Row &row : kept) {
        if (!write(row.application, row.section, row.key, row.value))
            return;
    }
}

quint64 SettingsStore::generation()
{
    if (m_db && m_writable) {
        sqlite3_busy_timeout(m_db, 0);
        noteOthersWrites();
    }
    return m_generation;
}

// A commit by another connection (a tool that edited or removed a key) may have taken away
// what was written through this one, so it counts like a store made anew.
void SettingsStore::noteOthersWrites()
{
    if (!m_dataVersion
        && sqlite3_prepare_v3(m_db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT,
                              &m_dataVersion, nullptr)
               != SQLITE_OK)
        return;
    if (sqlite3_step(m_dataVersion) == SQLITE_ROW) {
        const qint64 version = sqlite3_column_int64(m_dataVersion, 0);
        if (m_lastDataVersion >= 0 && version != m_lastDataVersion)
            ++m_generation;
        m_lastDataVersion = version;
    }
    sqlite3_reset(m_dataVersion);
}

// Another program holding the store (a backup, an sqlite3 shell left open) makes the write
// fail at once instead of waiting for it: the position watch writes again at its next tick.
bool SettingsStore::writeNow(const QString &application, const QString &section, const QString &key,
                             const QString &text)
{
    // A store that cannot be written is tried again once a second, not at every tick.
    // On the monotonic clock: a wall clock stepped back would hold every write until it caught
    // up again.
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    if (now < m_writeRetryAtMs)
        return false;
    if (m_db && !m_writable)
        close();
    // A few microseconds a write: what someone did to the files is found at the next tick.
    if (m_db && !storefiles::stillAt(m_path, m_files))
        remake();
    if (!open(0) || !m_writable) {
        if (!m_busy)
            m_writeRetryAtMs = now + 1000;
        return false;
    }
    sqlite3_busy_timeout(m_db, 0);
    noteOthersWrites();
    int rc = SQLITE_ERROR;
    if (bindText(m_upsert, 1, application) && bindText(m_upsert, 2, section)
        && bindText(m_upsert, 3, key) && bindText(m_upsert, 4, text))
        rc = sqlite3_step(m_upsert);
    sqlite3_reset(m_upsert);
    sqlite3_clear_bindings(m_upsert);
    if (rc != SQLITE_DONE) {
        const int primary = rc & 0xff;
        if (isCorrupt(rc)) {
            moveAside(sqlite3_errstr(rc));
        } else if (primary == SQLITE_IOERR || primary == SQLITE_READONLY
                   || primary == SQLITE_CANTOPEN || primary == SQLITE_CONSTRAINT
                   || primary == SQLITE_ERROR || primary == SQLITE_SCHEMA) {
            // Reopen a second later, which may find the fault gone, or the table altered
            // meanwhile and so set it aside.
            close();
            m_writeRetryAtMs = now + 1000;
        }
        return false;
    }
    if (!m_checkpointer)
        m_checkpointer = std::make_unique<Checkpointer>(m_path);
    m_checkpointer->written();
    return true;
}
