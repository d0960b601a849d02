// The checkpoint thread of the settings store.
#include "store/checkpointer.h"

#include <QFile>
#include <sqlite3.h>

#include <chrono>

Checkpointer::Checkpointer(const QString &path) : m_path(QFile::encodeName(path))
{
    m_thread = std::thread(&Checkpointer::run, this);
}

Checkpointer::~Checkpointer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void Checkpointer::written()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_due)
            return;
        m_due = true;
    }
    m_wake.notify_one();
}

// What is still due at the end is folded in by the store's own connection as it closes.
void Checkpointer::run()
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
void Checkpointer::checkpoint() const
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(m_path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
            == SQLITE_OK
        && sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr)
               == SQLITE_OK)
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    sqlite3_close_v2(db);
}
