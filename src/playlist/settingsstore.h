// The per-user store of text values addressed by application, section and key. Every write
// is durable against any end of the process once it returns; a failed write keeps the old value.
// A store that cannot be written (a read-only folder, a full disk) is still read.
#pragma once

#include <QByteArray>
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

    QString path() const { return m_path; }

    static QString defaultPath();

private:
    bool open();
    int openWith(const QByteArray &name, int flags);
    bool openForReading();
    void close();
    void moveAside(const char *reason);

    QString m_path;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_select = nullptr;
    sqlite3_stmt *m_upsert = nullptr;
    // Makes the writes durable against a power cut, off the writer's thread; made on the
    // first write.
    std::unique_ptr<Checkpointer> m_checkpointer;
    // The open connection takes writes; a store that can only be read is still read.
    bool m_writable = false;
    // After a store could not be opened for writing, writes fail without trying until then.
    qint64 m_writeRetryAtMs = 0;
    // The present fault has been reported once; it is not repeated at every tick.
    bool m_warned = false;
};

// The program's own application and section names.
namespace storekeys {
inline const QString application = QStringLiteral("Quillmere");
inline const QString section = QStringLiteral("kadrix.exe");
inline const QString lastIndex = QStringLiteral("LastIndex");
inline const QString lastPos = QStringLiteral("LastPos");
inline const QString autoPlay = QStringLiteral("AutoPlay");
} // namespace storekeys
