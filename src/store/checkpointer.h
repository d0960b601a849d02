// Folds the settings store's journal into its database at most once a second, on a thread of
// its own, so that no write of the GUI thread waits for the disk.
#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// A checkpoint syncs the journal to the disk and copies it into the database, which takes
// milliseconds on a fast disk and far more on a slow one: no tick of the position watch waits
// for it. It comes a second after the first write that follows the last one, so that a second's
// writes go to the disk together, on a connection of its own opened by path each time, which
// follows the store when it is moved aside and made anew.
class Checkpointer
{
public:
    explicit Checkpointer(const QString &path);
    ~Checkpointer();
    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

    void written();

private:
    void run();
    void checkpoint() const;

    const QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stop = false;
    std::thread m_thread;
};
