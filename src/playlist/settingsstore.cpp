// The settings store on SQLite: WAL journal with synchronous=NORMAL, each write its own
// statement, and a checkpoint at most once a second, so that even a power cut loses at most
// about a second while a killed process loses nothing that was written. The checkpoint runs
// on a thread of its own: it waits for the disk, and the writes come from the GUI thread.
#include "playlist/settingsstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QtDebug>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr char schema[] =
    "CREATE TABLE IF NOT EXISTS settings(application TEXT NOT NULL, section TEXT NOT NULL, "
    "key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(application, section, key)) "
    "WITHOUT ROWID";

bool bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

bool isCorrupt(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

} // namespace

// A checkpoint syncs the journal to the disk and copies it into the database, which takes
// milliseconds on a fast disk and far more on a slow one: no tick of the position watch waits
// for it. It comes a second after the first write that follows the last one, so that a second's
// writes go to the disk together, on a connection of its own opened by path each time, which
// follows the store when it is moved aside and made anew.
class Checkpointer
{
public:
    explicit Checkpointer(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread(&Checkpointer::run, this);
    }
    ~Checkpointer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

    void written()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_due)
                return;
            m_due = true;
        }
        m_wake.notify_one();
    }

private:
    // What is still due at the end is folded in by the store's own connection as it closes.
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_due || m_stop; });
            if (m_stop || m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; }))
                return;
            m_due = false;
            lock.unlock();
            checkpoint();
            lock.lock();
        }
    }

    // A fresh connection knows the journal is a WAL only once it has read the database.
    void checkpoint() const
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(m_path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
                == SQLITE_OK
            && sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) == SQLITE_OK)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close_v2(db);
    }

    const QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stop = false;
    std::thread m_thread;
};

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

SettingsStore::SettingsStore(const QString &databasePath) : m_path(databasePath) {}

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
    m_select = m_upsert = nullptr;
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_writable = false;
}

// A store we cannot read is kept for whoever wants to look into it, never overwritten.
void SettingsStore::moveAside(const char *reason)
{
    close();
    const QString aside = m_path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (QFile::rename(m_path, aside)) {
        QFile::remove(m_path + QStringLiteral("-wal"));
        QFile::remove(m_path + QStringLiteral("-shm"));
        qWarning("kadrix: the settings store could not be read (%s); it was moved to %s and "
                 "the program starts with default settings",
                 reason, qPrintable(aside));
    }
}

// Opens lazily and again after a failure, so a store that became writable (space freed, a
// folder's rights restored) is used again without a restart. A store that can only be read
// (a read-only file or folder, a full disk that has no room for its journal) is opened for
// reading, so that the set still resumes where it was and keeps its auto-play.
bool SettingsStore::open()
{
    if (m_db)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());

    for (int attempt = 0; attempt < 2; ++attempt) {
        const int rc = openWith(QFile::encodeName(m_path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (rc == SQLITE_OK) {
            m_writable = !sqlite3_db_readonly(m_db, "main");
            if (m_writable) {
                m_warned = false;
                return true;
            }
            break;
        }
        const QByteArray message = m_db ? QByteArray(sqlite3_errmsg(m_db)) : QByteArray(sqlite3_errstr(rc));
        if (attempt == 0 && isCorrupt(rc)) {
            moveAside(message.constData());
            continue;
        }
        close();
        if (!m_warned)
            qWarning("kadrix: the settings store %s cannot be opened: %s", qPrintable(m_path),
                     message.constData());
        m_warned = true;
        return openForReading();
    }
    if (m_db) {
        if (!m_warned)
            qWarning("kadrix: the settings store %s can only be read; the place that is playing "
                     "is not kept until it can be written again", qPrintable(m_path));
        m_warned = true;
        return true;
    }
    return false;
}

// The steps of opening that every way of opening shares; a connection that cannot write
// leaves the journal mode and the table as the file has them.
int SettingsStore::openWith(const QByteArray &name, int flags)
{
    int rc = sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    const bool writable = rc == SQLITE_OK && !sqlite3_db_readonly(m_db, "main");
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 200);
        if (writable)
            rc = sqlite3_exec(m_db,
                              "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                              "PRAGMA wal_autocheckpoint=0;",
                              nullptr, nullptr, nullptr);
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
bool SettingsStore::openForReading()
{
    const QByteArray uri = QUrl::fromLocalFile(m_path).toEncoded();
    for (const char *options : {"?mode=ro", "?mode=ro&immutable=1"}) {
        if (openWith(uri + options, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI) == SQLITE_OK) {
            m_writable = false;
            return true;
        }
        close();
    }
    return false;
}

QString SettingsStore::read(const QString &application, const QString &section,
                            const QString &key, const QString &defaultText)
{
    if (!open())
        return defaultText;
    QString result = defaultText;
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

bool SettingsStore::write(const QString &application, const QString &section,
                          const QString &key, const QString &text)
{
    // A store that cannot be written is tried again once a second, not at every tick.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now < m_writeRetryAtMs)
        return false;
    if (m_db && !m_writable)
        close();
    if (!open() || !m_writable) {
        m_writeRetryAtMs = now + 1000;
        return false;
    }
    int rc = SQLITE_ERROR;
    if (bindText(m_upsert, 1, application) && bindText(m_upsert, 2, section)
        && bindText(m_upsert, 3, key) && bindText(m_upsert, 4, text))
        rc = sqlite3_step(m_upsert);
    sqlite3_reset(m_upsert);
    sqlite3_clear_bindings(m_upsert);
    if (rc != SQLITE_DONE) {
        if (isCorrupt(rc))
            moveAside(sqlite3_errstr(rc));
        else if ((rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_READONLY
                 || (rc & 0xff) == SQLITE_CANTOPEN) {
            close(); // reopen a second later, which may find the fault gone
            m_writeRetryAtMs = now + 1000;
        }
        return false;
    }
    if (!m_checkpointer)
        m_checkpointer = std::make_unique<Checkpointer>(m_path);
    m_checkpointer->written();
    return true;
}
