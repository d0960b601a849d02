// The per-user store of text values addressed by application, section and key. Every write
// is durable against any end of the process once it returns; a failed write keeps the old value.
// A store that cannot be written (a read-only folder, a full disk) is still read. No write
// waits for another program that holds the store: it fails at once and can be tried again.
#pragma once

#include "store/storefiles.h"
#include "store/storekeys.h"
#include "store/storeshape.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
class Checkpointer;

class SettingsStore
{
public:
    // The one store of the program, at $XDG_CONFIG_HOME/Quillmere/settings.sqlite3.
    static SettingsStore &instance();

    explicit SettingsStore(const QString &databasePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The stored text, or the default when the key is absent or the store cannot be read.
    QString read(const QString &application, const QString &section, const QString &key,
                 const QString &defaultText = QStringLiteral("0"));
    bool write(const QString &application, const QString &section, const QString &key,
               const QString &text);
    // Like write(), but a value that cannot be written now is kept and written by a later
    // writeKept(), unless a write of the same key comes first.
    bool writeOrKeep(const QString &application, const QString &section, const QString &key,
                     const QString &text);
    void writeKept();

    // The program's three values by name; the texts are as stored, read with the usual default.
    QString readLastIndex()
    {
        return read(storekeys::application, storekeys::section, storekeys::lastIndex);
    }
    QString readLastPos()
    {
        return read(storekeys::application, storekeys::section, storekeys::lastPos);
    }
    QString readAutoPlay()
    {
        return read(storekeys::application, storekeys::section, storekeys::autoPlay);
    }
    bool writeLastIndex(const QString &text)
    {
        return write(storekeys::application, storekeys::section, storekeys::lastIndex, text);
    }
    bool writeLastPos(const QString &text)
    {
        return write(storekeys::application, storekeys::section, storekeys::lastPos, text);
    }
    // The settings dialog's choice, kept for a later writeKept() when it cannot be written now.
    bool writeAutoPlayOrKeep(const QString &text)
    {
        return writeOrKeep(storekeys::application, storekeys::section, storekeys::autoPlay, text);
    }

    // Counts the times the store may have lost values written through it: it was made anew
    // (moved aside, found deleted or replaced) or another program wrote to it.
    quint64 generation();

    QString path() const { return m_path; }

    static QString defaultPath();

private:
    // waitMs: how long a statement may wait for another connection's lock: reads a little (a
    // writer elsewhere never blocks them in WAL mode), writes not at all.
    bool open(int waitMs);
    int openWith(const QByteArray &name, int flags, int waitMs, QByteArray *otherShape);
    bool openForReading(int waitMs);
    bool pathUsable();
    bool keptReadOnly();
    void close();
    void moveAside(const char *reason, bool salvaged = false);
    bool moveSpecialAside();
    void remake();
    void carry(const QList<storeshape::Row> &rows);
    void putCarried();
    void noteOthersWrites();
    bool writeNow(const QString &application, const QString &section, const QString &key,
                  const QString &text);

    QString m_path;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_select = nullptr;
    sqlite3_stmt *m_upsert = nullptr;
    sqlite3_stmt *m_dataVersion = nullptr;
    qint64 m_lastDataVersion = -1;
    // Makes the writes durable against a power cut, off the writer's thread; made on the
    // first write.
    std::unique_ptr<Checkpointer> m_checkpointer;
    // The open connection takes writes; a store that can only be read is still read.
    bool m_writable = false;
    // After a store could not be opened for writing, writes fail without trying until then, on
    // the monotonic clock.
    qint64 m_writeRetryAtMs = 0;
    // The present fault has been reported once; it is not repeated at every tick.
    bool m_warned = false;
    // The last open failed only because another connection held the store.
    bool m_busy = false;
    static constexpr int readWaitMs = 200;
    // The database, its journal and its shared memory as they were opened; a write that finds
    // any of them gone or replaced makes the store anew.
    storefiles::Ids m_files;
    quint64 m_generation = 0;
    // Rows of a store that was set aside or lost, put into the next one made.
    QList<storeshape::Row> m_carried;
    // Values of writeOrKeep() still to be written.
    QList<storeshape::Row> m_kept;
};
